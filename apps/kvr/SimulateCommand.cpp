#include <QCoreApplication>
#include <QFile>
#include <cstdio>

#include "Commands.h"
#include "LinkSupport.h"
#include "core/Error.h"
#include "core/Families.h"
#include "core/SafeFile.h"
#include "sim/Simulator.h"

namespace {
QByteArray readAll(const QString& path)
{
    QFile f;
    const kvr::FileResult opened = kvr::openForRead(f, path);
    if (!opened.ok()) throw kvr::Error(QStringLiteral("simulate: ") + opened.message);
    return f.readAll();
}

// "L:B,L:B" -> (log, block) pairs.
QSet<QPair<int, int>> blockList(const QString& option, const QString& text)
{
    QSet<QPair<int, int>> out;
    for (const QString& item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(QLatin1Char(':'));
        bool ok1 = false, ok2 = false;
        const int log = parts.size() == 2 ? parts[0].toInt(&ok1) : 0;
        const int block = parts.size() == 2 ? parts[1].toInt(&ok2) : 0;
        if (!ok1 || !ok2 || log < 0 || block < 0)
            throw kvr::Error(QStringLiteral("%1: \"%2\" is not LOG:BLOCK").arg(option, item));
        out.insert({log, block});
    }
    return out;
}
}  // namespace

// An instrument unit on a pseudo-terminal. The device path is the first line of standard
// output; the unit plays once the device is opened and the command ends when the other side
// has closed it again (or on SIGINT / SIGTERM).
int cmdSimulate(const QStringList& args)
{
    kvr::SimulatorConfig config;
    config.family = 0;
    config.baud = -1;
    int syntheticBlocks = 4;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--family")) {
            config.family = intArgument(args, i, 1, kvr::FamilyCount);
        } else if (a == QLatin1String("--baud")) {
            config.baud = intArgument(args, i, 0, 4000000);
        } else if (a == QLatin1String("--log")) {
            // FILE, or N=FILE to announce it as file N.
            const QString value = textArgument(args, i);
            const qsizetype eq = value.indexOf(QLatin1Char('='));
            bool ok = false;
            const int number = eq > 0 ? value.left(eq).toInt(&ok) : 0;
            kvr::SimulatedLog log;
            log.number = ok ? number : int(config.logs.size());
            log.bytes = readAll(ok ? value.mid(eq + 1) : value);
            config.logs.append(log);
        } else if (a == QLatin1String("--blocks")) {
            syntheticBlocks = intArgument(args, i, 1, 100000);
        } else if (a == QLatin1String("--capture")) {
            config.capture = readAll(textArgument(args, i));
        } else if (a == QLatin1String("--bad-checksum")) {
            config.badChecksum = blockList(a, textArgument(args, i));
        } else if (a == QLatin1String("--duplicate")) {
            config.duplicate = blockList(a, textArgument(args, i));
        } else if (a == QLatin1String("--cut")) {
            const auto at = blockList(a, textArgument(args, i));
            if (at.size() != 1) throw kvr::Error(QStringLiteral("--cut takes one LOG:BLOCK"));
            config.cutLog = at.begin()->first;
            config.cutBlock = at.begin()->second;
        } else if (a == QLatin1String("--silence-after")) {
            config.silenceAfterBlocks = intArgument(args, i, 0, 1000000);
        } else if (a == QLatin1String("--etx")) {
            config.sendEtx = true;
        } else if (a == QLatin1String("--announce")) {
            config.announcement = textArgument(args, i).toLatin1();
        } else if (a == QLatin1String("--start-delay")) {
            config.startDelayMs = intArgument(args, i, 0, 600000);
        } else if (a == QLatin1String("--stall-after-line")) {
            config.stallAfterLine = intArgument(args, i, 0, 100000000);
        } else if (a == QLatin1String("--stall")) {
            config.stallMs = intArgument(args, i, 0, 3600000);
        } else if (a == QLatin1String("--cut-after-bytes")) {
            config.cutAfterBytes = intArgument(args, i, 0, 2000000000);
        } else {
            throw kvr::Error(QStringLiteral("simulate: unknown option \"%1\"").arg(a));
        }
    }
    if (config.family == 0) throw kvr::Error(QStringLiteral("simulate: --family is required"));
    const kvr::FamilyInfo& info = kvr::familyInfo(config.family);
    if (config.baud < 0) config.baud = info.defaultBaud;
    if (info.blockUpload && config.logs.isEmpty())
        config.logs.append({0, kvr::Simulator::syntheticLog(syntheticBlocks, 0, config.family)});
    if (!info.blockUpload && config.capture.isEmpty())
        throw kvr::Error(QStringLiteral("simulate: family %1 streams text: give --capture FILE").arg(config.family));

    kvr::Simulator sim(config);
    const QString device = sim.open();
    std::printf("%s\n", device.toLocal8Bit().constData());
    std::fflush(stdout);

    bool played = false;
    bool ok = false;
    auto say = [](const QString& text) {
        std::fprintf(stderr, "simulate: %s\n", text.toLocal8Bit().constData());
        std::fflush(stderr);
    };
    QObject::connect(&sim, &kvr::Simulator::message, say);
    QObject::connect(&sim, &kvr::Simulator::finished, [&](bool success, const QString&) {
        played = true;
        ok = success;
        say(QStringLiteral("done; waiting for the other side to close the port"));
    });
    QObject::connect(&sim, &kvr::Simulator::peerClosed, [&] { QCoreApplication::exit(played && ok ? 0 : 1); });
    StopSignals stop;
    QObject::connect(&stop, &StopSignals::stopRequested, [&] { QCoreApplication::exit(played && ok ? 0 : 1); });
    sim.start();
    return QCoreApplication::exec();
}
