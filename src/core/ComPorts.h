#pragma once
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

// Probes COM1..COM50 with an exclusive open, lists at most ten in ascending order and closes
// every device it opened. Lets messages run after each probe.
QStringList FindComPorts();

}  // namespace kvr
