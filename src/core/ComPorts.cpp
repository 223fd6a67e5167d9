/*
 * Maps COM numbers to device paths and probes each port by opening it. It also turns by-id link
 * names into printable adapter descriptions. probeComPorts reads the port map and the by-id folder
 * once, then for each COMn resolves the device, tries to open it, classifies the result and
 * attaches a description. freePortNames and portNamesText then format that probe list.
 */
#include "core/ComPorts.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPort>

#include "core/Host.h"
#include "core/IniFile.h"
#include "core/Paths.h"
#include "core/Platform.h"

namespace kvr {

namespace {
QString deviceFor(int n, const IniFile& map)
{
    // A non-empty entry in the port map wins; a missing or empty value falls back to the platform
    // default.
    const QString mapped = map.readString(QStringLiteral("Ports"), QStringLiteral("COM%1").arg(n), QString());
    if (!mapped.isEmpty()) return mapped;
    return platform::defaultSerialDevice(n);
}
}  // namespace

// Reads the map file on every call, whereas probeComPorts reads it once and calls deviceFor
// directly.
QString comDevice(int n) { return deviceFor(n, IniFile(paths::comPortsFile())); }

int comNumber(const QString& name)
{
    if (!name.startsWith(QLatin1String("COM"), Qt::CaseInsensitive)) return -1;
    bool ok = false;
    // "COM", "COMx" and "COM0" all give -1; the prefix is matched without regard to case, so
    // "com3" gives 3.
    const int n = name.mid(3).toInt(&ok);
    return ok && n > 0 ? n : -1;
}

QString resolvePortName(const QString& name)
{
    const int n = comNumber(name);
    return n > 0 ? comDevice(n) : name;
}

QString serialByIdFolder()
{
    const QString env = qEnvironmentVariable("KVR_SERIAL_BY_ID");
    return env.isEmpty() ? platform::defaultSerialByIdFolder() : env;
}

QString byIdDescription(const QString& linkName)
{
    QString name = linkName;
    static const QRegularExpression bus(QStringLiteral("^(usb|pci|platform)-"));
    static const QRegularExpression iface(QStringLiteral("-if[0-9A-Fa-f]+(-port[0-9]+)?$"));
    name.remove(bus);
    name.remove(iface);
    // For example "usb-Vendor_Model_X_A1B2-if00-port0" loses "usb-" and "-if00-port0" and splits
    // into Vendor, Model, X, A1B2.
    QStringList parts = name.split(QLatin1Char('_'), Qt::SkipEmptyParts);
    // udev names a link vendor_model_serial; a serial number carries digits, a model word
    // seldom does, and a name of two parts has no serial.
    static const QRegularExpression digit(QStringLiteral("[0-9]"));
    // A1B2 contains a digit, so it is dropped and the example gives "Vendor Model X".
    if (parts.size() >= 3 && parts.last().contains(digit)) parts.removeLast();
    return printableText(parts.join(QLatin1Char(' ')));
}

QString printableText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph) {
            const int width = c.unicode() < 0x100 ? 2 : 4;
            out += (width == 2 ? QStringLiteral("\\x") : QStringLiteral("\\u")) +
                   QStringLiteral("%1").arg(c.unicode(), width, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    return out;
}

QHash<QString, QString> readByIdFolder(const QString& folder)
{
    QHash<QString, QString> out;
    if (folder.isEmpty()) return out;
    const QDir dir(folder);
    // Device nodes are system entries rather than files, so System is what lets the links to them
    // through. Name order decides which link wins for a shared target.
    for (const QFileInfo& link : dir.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        if (!link.isSymLink()) continue;
        const QString target = link.canonicalFilePath();
        // A dangling link has no canonical path and is skipped; the first link found for a target
        // keeps it.
        if (!target.isEmpty() && !out.contains(target)) out.insert(target, byIdDescription(link.fileName()));
    }
    return out;
}

QString describeDevice(const QString& device, const QHash<QString, QString>& byId)
{
    // A device that does not exist has no canonical path, so the lookup then uses the name as
    // given.
    const QString canonical = QFileInfo(device).canonicalFilePath();
    return byId.value(canonical.isEmpty() ? device : canonical);
}

QString portLine(const PortInfo& port)
{
    static const QString dash = QStringLiteral(" \u2014 ");
    QString line = port.name() + dash + port.device;
    if (!port.description.isEmpty()) line += dash + port.description;
    return line;
}

QString portNamesText(const QList<PortInfo>& ports)
{
    QStringList parts;
    for (qsizetype i = 0; i < ports.size();) {
        qsizetype j = i;
        // Expects the ports in ascending order. A run grows only while the numbers are consecutive
        // and neither its first port nor the next one has a description. COM1, COM2, COM3 and
        // COM33 with a description give "COM1–COM3, COM33 (…)".
        while (j + 1 < ports.size() && ports[j + 1].number == ports[j].number + 1 &&
               ports[j + 1].description.isEmpty() && ports[i].description.isEmpty())
            ++j;
        QString part = ports[i].name();
        if (j > i) part += QStringLiteral("\u2013") + ports[j].name();
        if (!ports[i].description.isEmpty()) part += QStringLiteral(" (") + ports[i].description + QLatin1Char(')');
        parts.append(part);
        i = j + 1;
    }
    return parts.join(QStringLiteral(", "));
}

QString portStateText(PortState state)
{
    switch (state) {
        case PortState::Free: return QStringLiteral("free");
        case PortState::Busy: return QStringLiteral("in use");
        case PortState::NoAccess: return QStringLiteral("no permission");
    }
    // Reached only for a value outside the three enumerators; it gives an empty string.
    return {};
}

QString dialoutAdvice()
{
    return QStringLiteral(
        "This account needs the \"dialout\" group for serial ports: add it (sudo usermod -aG dialout $USER), then "
        "log out and log in again");
}

QList<PortInfo> probeComPorts(const QString& byIdFolder)
{
    QList<PortInfo> found;
    const IniFile map(paths::comPortsFile());
    const QHash<QString, QString> byId = readByIdFolder(byIdFolder);
    for (int n = 1; n <= MaxComPort; ++n) {
        const QString device = deviceFor(n, map);
#ifndef Q_OS_WIN
        // On Windows this existence check is left out, and the open alone decides.
        if (!device.isEmpty() && QFileInfo::exists(device))
#endif
        {
            PortInfo info;
            info.number = n;
            info.device = device;
            QSerialPort port;
            port.setPortName(device);
            // A port that opens is closed at once, so the probe holds no port afterwards.
            if (port.open(QIODevice::ReadWrite)) {
                port.close();
                info.state = PortState::Free;
            } else if (port.error() == QSerialPort::PermissionError) {
                // A permission error can mean a port held elsewhere or missing rights;
                // accessDenied tells the two apart.
                info.state = platform::accessDenied(device) ? PortState::NoAccess : PortState::Busy;
            } else {
                // No such hardware behind the name (a serial driver's unused slot, say).
                host().processMessages();
                // continue skips the call at the end of the loop, so messages are run here
                // instead.
                continue;
            }
            info.description = describeDevice(device, byId);
            found.append(info);
        }
        host().processMessages();
    }
    return found;
}

QStringList freePortNames(const QList<PortInfo>& ports)
{
    QStringList names;
    for (const PortInfo& p : ports)
        if (p.state == PortState::Free && names.size() < MaxListedPorts) names.append(p.name());
    return names;
}

QStringList FindComPorts() { return freePortNames(probeComPorts()); }

}  // namespace kvr
