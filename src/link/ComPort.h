#pragma once
#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>

namespace kvr {

// Why a port did not open, as the operator reads it after "Cannot open serial port NAME: ".
// accessDenied: the account may not read and write the device.
QString openFailureReason(QSerialPort::SerialPortError error, bool accessDenied, const QString& errorString);

// The serial port ApdComPort1: port number (COMn through the setup folder's port map) or a
// device path, baud rate, 8 data bits, no parity, 1 stop bit, no flow control, DTR and RTS on.
class ComPort : public QObject {
    Q_OBJECT
public:
    explicit ComPort(QObject* parent = nullptr);
    ~ComPort() override;

    void setComNumber(int n);
    int ComNumber() const { return comNumber_; }
    // A device path (or "COMn") instead of the port number.
    void setDeviceName(const QString& name);
    void setBaud(int baud) { baud_ = baud; }
    int Baud() const { return baud_; }
    // "COM3 (/dev/ttyS2)" or the device path.
    QString displayName() const;
    QString deviceName() const;

    // Throws kvr::Error with the reason when the port cannot be opened.
    void open();
    bool isOpen() const { return port_.isOpen(); }
    void PutChar(char c);
    void FlushInBuffer();
    void FlushOutBuffer();
    // Up to `max` of the bytes received. The port holds at most ReadBufferSize bytes that were
    // not read; beyond them the device waits (or, for a real line, its driver drops them).
    QByteArray read(qint64 max);
    static constexpr qint64 ReadBufferSize = 64 * 1024;
    // Takes in at once (readyRead) what the device holds, without waiting for the event loop:
    // "Finished" must not drop bytes that came in just before it.
    void readPending();
    // Closes the port; it can be opened again.
    void DonePort();

Q_SIGNALS:
    void readyRead();
    // The device went away (unplugged adapter, the other end of a pseudo-terminal closed).
    void lost(const QString& reason);

private:
    void onError(QSerialPort::SerialPortError error);
    bool hungUp() const;

    QSerialPort port_;
    int comNumber_ = 1;
    QString device_;  // set: used instead of the port number
    int baud_ = 19200;
};

}  // namespace kvr
