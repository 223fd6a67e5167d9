#pragma once
#include "ShellTest.h"
#include "core/Paths.h"

// Ports COMn mapped to pseudo-terminals; every other COM number to a device that does not exist.
class PortTest : public ShellTest {
protected:
    void mapPorts(const QMap<int, QString>& map)
    {
        QByteArray text = "[Ports]\r\n";
        for (int n = 1; n <= 50; ++n)
            text += QStringLiteral("COM%1=%2\r\n").arg(n).arg(map.value(n, home() + "/no-such-tty")).toUtf8();
        kvr::test::writeFile(kvr::paths::comPortsFile(), text);
    }
};
