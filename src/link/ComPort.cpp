#include "link/ComPort.h"

#ifdef Q_OS_UNIX
#include <poll.h>
#include <unistd.h>
#include <cerrno>
#endif
#include <QFile>

#include "core/ComPorts.h"
#include "core/Error.h"
#include "core/Platform.h"

namespace kvr {

QString openFailureReason(QSerialPort::SerialPortError error, bool accessDenied, const QString& errorString)
{
    switch (error) {
        case QSerialPort::DeviceNotFoundError: return QStringLiteral("the port does not exist");
        case QSerialPort::PermissionError:
            if (accessDenied) return QStringLiteral("access is denied. ") + dialoutAdvice();
            return QStringLiteral("the port is in use by another program or access is denied");
        default: return errorString;
    }
}

ComPort::ComPort(QObject* parent) : QObject(parent)
{
    connect(&port_, &QSerialPort::readyRead, this, &ComPort::readyRead);
    port_.setReadBufferSize(ReadBufferSize);
    connect(&port_, &QSerialPort::errorOccurred, this, &ComPort::onError);
}

ComPort::~ComPort() { DonePort(); }

void ComPort::setComNumber(int n)
{
    comNumber_ = n;
    device_.clear();
}

void ComPort::setDeviceName(const QString& name)
{
    const int n = comNumber(name);
    if (n > 0) {
        setComNumber(n);
    } else {
        device_ = name;
    }
}

QString ComPort::deviceName() const { return device_.isEmpty() ? comDevice(comNumber_) : device_; }

QString ComPort::displayName() const
{
    if (!device_.isEmpty()) return device_;
    return QStringLiteral("COM%1 (%2)").arg(comNumber_).arg(deviceName());
}

void ComPort::open()
{
    if (port_.isOpen()) DonePort();
    const QString device = deviceName();
    if (device.isEmpty()) throw Error(QStringLiteral("COM%1 is not a serial port of this computer.").arg(comNumber_));
    port_.setPortName(device);
    if (!port_.open(QIODevice::ReadWrite)) {
        // The serial port reports a busy device and a forbidden one alike; only the second
        // is mended by the operator's group membership.
        const QString reason = openFailureReason(port_.error(), platform::accessDenied(device), port_.errorString());
        port_.clearError();
        throw Error(QStringLiteral("Cannot open serial port %1: %2.").arg(displayName(), reason));
    }
    const bool set = port_.setBaudRate(baud_) && port_.setDataBits(QSerialPort::Data8) &&
                     port_.setParity(QSerialPort::NoParity) && port_.setStopBits(QSerialPort::OneStop) &&
                     port_.setFlowControl(QSerialPort::NoFlowControl);
    if (!set) {
        const QString reason = port_.errorString();
        DonePort();
        throw Error(
            QStringLiteral("Cannot set up serial port %1 for %2 baud: %3.").arg(displayName()).arg(baud_).arg(reason));
    }
    // Pseudo-terminals and some adapters have no modem lines; the unit does not need them there.
    port_.setDataTerminalReady(true);
    port_.setRequestToSend(true);
    port_.clearError();
}

void ComPort::PutChar(char c)
{
    if (!port_.isOpen()) throw Error(QStringLiteral("The serial port is not open."));
    port_.write(&c, 1);
    port_.flush();
}

void ComPort::FlushInBuffer()
{
    if (port_.isOpen()) port_.clear(QSerialPort::Input);
}

void ComPort::FlushOutBuffer()
{
    if (port_.isOpen()) port_.clear(QSerialPort::Output);
}

void ComPort::readPending()
{
    // Each round emits readyRead for what arrived; a unit that never stops must not keep us here.
    for (int i = 0; i < 64 && port_.isOpen() && port_.waitForReadyRead(0); ++i) {
    }
    // A round that found nothing leaves a time-out error behind.
    if (port_.isOpen()) port_.clearError();
}

void ComPort::DonePort()
{
    if (port_.isOpen()) port_.close();
    port_.clearError();
}

QByteArray ComPort::read(qint64 max) { return port_.isOpen() && max > 0 ? port_.read(max) : QByteArray(); }

bool ComPort::hungUp() const
{
#ifdef Q_OS_UNIX
    // A terminal whose other end went away reads as end of file, which the serial port reports
    // as a plain read error, again and again.
    pollfd p{int(port_.handle()), POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
#else
    return false;
#endif
}

void ComPort::onError(QSerialPort::SerialPortError error)
{
    if (!port_.isOpen() || error == QSerialPort::NoError || error == QSerialPort::TimeoutError) return;
    if (error != QSerialPort::ResourceError && !hungUp()) return;
    const QString reason = port_.errorString();
    port_.close();
    Q_EMIT lost(QStringLiteral("The serial port %1 was lost: %2.").arg(displayName(), reason));
}

}  // namespace kvr
