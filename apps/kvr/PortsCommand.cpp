/*
 * Lists serial ports for the ports command and prints tab-separated lines to standard output. It
 * reads the optional --long flag, then installs a console host only for the probe. The default
 * form prints each free port's name and device path. --long prints every probed port with its
 * description and state.
 */
#include <algorithm>
#include <cstdio>

#include "CommandLine.h"
#include "Commands.h"
#include "ConsoleHost.h"
#include "core/ComPorts.h"

int cmdPorts(const QStringList& args)
{
    bool longForm = false;
    CommandLine("ports").flag("--long", [&] { longForm = true; }).read(args);
    ConsoleHost console;
    kvr::setHost(&console);
    const QList<kvr::PortInfo> ports = kvr::probeComPorts();
    if (longForm) {
        // Every port that exists, so that one the account may not open shows up with its state.
        for (const kvr::PortInfo& p : ports)
            std::printf("%s\t%s\t%s\t%s\n", qPrintable(p.name()),
                        kvr::printableText(p.device).toLocal8Bit().constData(), p.description.toLocal8Bit().constData(),
                        qPrintable(kvr::portStateText(p.state)));
        // The advice is printed to stderr once, however many ports have no access.
        if (std::any_of(ports.begin(), ports.end(),
                        [](const kvr::PortInfo& p) { return p.state == kvr::PortState::NoAccess; }))
            std::fprintf(stderr, "%s.\n", qPrintable(kvr::dialoutAdvice()));
    } else {
        // Only the names freePortNames picks are printed, each with the device path that
        // resolvePortName gives for it.
        for (const QString& name : kvr::freePortNames(ports))
            std::printf("%s\t%s\n", qPrintable(name),
                        kvr::printableText(kvr::resolvePortName(name)).toLocal8Bit().constData());
    }
    // Clears the host, so later calls no longer write through the local console object.
    kvr::setHost(nullptr);
    return 0;
}
