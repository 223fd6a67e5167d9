#include <cstdio>

#include "Commands.h"
#include "ConsoleHost.h"
#include "core/ComPorts.h"

int cmdPorts(const QStringList&)
{
    ConsoleHost console;
    kvr::setHost(&console);
    for (const QString& name : kvr::FindComPorts())
        std::printf("%s\t%s\n", qPrintable(name), kvr::resolvePortName(name).toLocal8Bit().constData());
    kvr::setHost(nullptr);
    return 0;
}
