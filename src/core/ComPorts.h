#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace kvr {

constexpr int MaxComPort = 50;
constexpr int MaxListedPorts = 10;

// The device behind COMn: the value of key "COMn" in section [Ports] of Setup/comports.ini,
// else the platform default (Linux: COM1-32 /dev/ttyS0-31, COM33-40 /dev/ttyUSB0-7,
// COM41-50 /dev/ttyACM0-9; Windows: \\.\COMn).
QString comDevice(int n);
// "COMn" (any case) maps through comDevice; anything else is taken as a device path.
QString resolvePortName(const QString& name);
// n of "COMn", or -1.
int comNumber(const QString& name);

// What a probe found at a port whose device exists.
enum class PortState {
    Free,     // opened and closed again
    Busy,     // another program holds it, or the system refused it for another reason
    NoAccess  // this account may not open it (group membership)
};

struct PortInfo {
    int number = 0;       // n of COMn
    QString device;       // as the port map names it
    QString description;  // the adapter's own name, empty when the system gives none
    PortState state = PortState::Free;
    QString name() const { return QStringLiteral("COM%1").arg(number); }
};

// The folder of links named after USB serial adapters: KVR_SERIAL_BY_ID when set, else the
// system's (Linux: /dev/serial/by-id).
QString serialByIdFolder();
// The adapter's name in a by-id link name: "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"
// gives "FTDI FT232R USB UART" (bus prefix, interface suffix and serial number dropped).
// Control characters come out as printableText gives them.
QString byIdDescription(const QString& linkName);
// text with each control character (C0, DEL, C1, line and paragraph separators) as "\xHH" or
// "\uHHHH": a name from outside cannot break a line or a field or drive a terminal.
QString printableText(const QString& text);
// Every link of folder as the canonical device it points to -> byIdDescription of its name.
QHash<QString, QString> readByIdFolder(const QString& folder);
// The description of device from such a map (device resolved through links first).
QString describeDevice(const QString& device, const QHash<QString, QString>& byId);

// "COM33 — /dev/ttyUSB0 — FTDI FT232R USB UART" (the description part only when there is one).
QString portLine(const PortInfo& port);
// The names of ports in ascending order, runs of numbers as ranges: "COM1–COM4, COM33 (FTDI
// FT232R USB UART)"; a port with a description stands alone with it.
QString portNamesText(const QList<PortInfo>& ports);
// "free", "in use", "no permission".
QString portStateText(PortState state);
// How the operator gets access to the serial ports.
QString dialoutAdvice();

// Probes COM1..COM50 through the port map: every port whose device exists, in ascending
// order, with its state and description. Every device opened is closed again; messages run
// after each probe.
QList<PortInfo> probeComPorts(const QString& byIdFolder = serialByIdFolder());
// The names of the first ten free ports of a probe.
QStringList freePortNames(const QList<PortInfo>& ports);
// freePortNames(probeComPorts()).
QStringList FindComPorts();

}  // namespace kvr
