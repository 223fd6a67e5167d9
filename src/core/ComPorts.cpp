#include "core/ComPorts.h"

#include <QFileInfo>
#include <QSerialPort>

#include "core/Host.h"
#include "core/IniFile.h"
#include "core/Paths.h"
#include "core/Platform.h"

namespace kvr {

namespace {
QString deviceFor(int n, const IniFile& map)
{
    const QString mapped = map.readString(QStringLiteral("Ports"), QStringLiteral("COM%1").arg(n), QString());
    if (!mapped.isEmpty()) return mapped;
    return platform::defaultSerialDevice(n);
}
}  // namespace

QString comDevice(int n) { return deviceFor(n, IniFile(paths::comPortsFile())); }

int comNumber(const QString& name)
{
    if (!name.startsWith(QLatin1String("COM"), Qt::CaseInsensitive)) return -1;
    bool ok = false;
    const int n = name.mid(3).toInt(&ok);
    return ok && n > 0 ? n : -1;
}

QString resolvePortName(const QString& name)
{
    const int n = comNumber(name);
    return n > 0 ? comDevice(n) : name;
}

QStringList FindComPorts()
{
    QStringList found;
    const IniFile map(paths::comPortsFile());
    for (int n = 1; n <= MaxComPort; ++n) {
        const QString device = deviceFor(n, map);
#ifndef Q_OS_WIN
        if (!device.isEmpty() && QFileInfo::exists(device))
#endif
        {
            QSerialPort port;
            port.setPortName(device);
            if (port.open(QIODevice::ReadWrite)) {
                if (found.size() < MaxListedPorts) found.append(QStringLiteral("COM%1").arg(n));
                port.close();
            }
        }
        host().processMessages();
    }
    return found;
}

}  // namespace kvr
