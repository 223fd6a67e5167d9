/*
 * Runs a simulated instrument on a pseudo-terminal for testing. The options build a
 * SimulatorConfig, and the family's defaults fill in what was not given. Block-upload families
 * play binary logs, read from --log files or generated synthetically, while text families need a
 * --capture file. Fault options mark blocks for bad checksums, duplicates or a cut, or set delays,
 * stalls, silence and a byte cut. The Simulator runs in Qt's event loop, and its finished signal
 * only records the result, which becomes the exit code when the peer closes or a stop signal
 * arrives.
 */
#include <QCoreApplication>
#include <QFile>
#include <cstdio>

#include "CommandLine.h"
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
    // The open failure becomes an Error prefixed with "simulate: ", which main prints before
    // exiting with 1.
    if (!opened.ok()) throw kvr::Error(QStringLiteral("simulate: ") + opened.message);
    return f.readAll();
}

// "L:B,L:B" -> (log, block) pairs.
QSet<QPair<int, int>> blockList(const OptionValue& v)
{
    QSet<QPair<int, int>> out;
    // Splits on commas, skipping empty items, then each item on ':'. For example "2:5,,0:1" gives
    // the pairs (2,5) and (0,1), while "2:5:1", "a:1" or "-1:3" throws an Error naming the option.
    for (const QString& item : v.text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(QLatin1Char(':'));
        bool ok1 = false, ok2 = false;
        const int log = parts.size() == 2 ? parts[0].toInt(&ok1) : 0;
        const int block = parts.size() == 2 ? parts[1].toInt(&ok2) : 0;
        if (!ok1 || !ok2 || log < 0 || block < 0)
            throw kvr::Error(QStringLiteral("%1: \"%2\" is not LOG:BLOCK").arg(v.option, item));
        // A repeated pair is kept once by the set.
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
    // Family 0 and baud -1 mark these as not given. The family must then be set, and the baud
    // falls back to the family default, while an explicit --baud 0 is kept.
    config.family = 0;
    config.baud = -1;
    int syntheticBlocks = 4;
    CommandLine("simulate")
        .value("--family", [&](const OptionValue& v) { config.family = v.wholeNumber(1, kvr::FamilyCount); })
        .value("--baud", [&](const OptionValue& v) { config.baud = v.wholeNumber(0, 4000000); })
        .value("--log",
               [&](const OptionValue& v) {
                   // FILE, or N=FILE to announce it as file N.
                   const qsizetype eq = v.text.indexOf(QLatin1Char('='));
                   bool ok = false;
                   // Only a prefix that parses as an integer counts as N. With '=' first or a
                   // non-numeric prefix, the whole text is the path.
                   const int number = eq > 0 ? v.text.left(eq).toInt(&ok) : 0;
                   kvr::SimulatedLog log;
                   // Without N, the number is the log's place in the list, so a first plain
                   // "a.bin" is log 0 and "3=a.bin" is log 3.
                   log.number = ok ? number : int(config.logs.size());
                   log.bytes = readAll(ok ? v.text.mid(eq + 1) : v.text);
                   config.logs.append(log);
               })
        .value("--blocks", [&](const OptionValue& v) { syntheticBlocks = v.wholeNumber(1, 100000); })
        .value("--capture", [&](const OptionValue& v) { config.capture = readAll(v.text); })
        .value("--bad-checksum", [&](const OptionValue& v) { config.badChecksum = blockList(v); })
        .value("--duplicate", [&](const OptionValue& v) { config.duplicate = blockList(v); })
        .value("--cut",
               [&](const OptionValue& v) {
                   const auto at = blockList(v);
                   // Exactly one distinct pair is needed, so "1:2,1:2" collapses to one and is
                   // accepted.
                   if (at.size() != 1) throw kvr::Error(QStringLiteral("--cut takes one LOG:BLOCK"));
                   config.cutLog = at.begin()->first;
                   config.cutBlock = at.begin()->second;
               })
        .value("--silence-after", [&](const OptionValue& v) { config.silenceAfterBlocks = v.wholeNumber(0, 1000000); })
        .flag("--etx", [&] { config.sendEtx = true; })
        .value("--announce", [&](const OptionValue& v) { config.announcement = v.text.toLatin1(); })
        .value("--start-delay", [&](const OptionValue& v) { config.startDelayMs = v.wholeNumber(0, 600000); })
        .value("--stall-after-line", [&](const OptionValue& v) { config.stallAfterLine = v.wholeNumber(0, 100000000); })
        .value("--stall", [&](const OptionValue& v) { config.stallMs = v.wholeNumber(0, 3600000); })
        .value("--cut-after-bytes", [&](const OptionValue& v) { config.cutAfterBytes = v.wholeNumber(0, 2000000000); })
        .read(args);
    if (config.family == 0) throw kvr::Error(QStringLiteral("simulate: --family is required"));
    const kvr::FamilyInfo& info = kvr::familyInfo(config.family);
    if (config.baud < 0) config.baud = info.defaultBaud;
    // The synthetic log, numbered 0 with --blocks blocks (4 by default), is made only when no
    // --log was given.
    if (info.blockUpload && config.logs.isEmpty())
        config.logs.append({0, kvr::Simulator::syntheticLog(syntheticBlocks, 0, config.family)});
    if (!info.blockUpload && config.capture.isEmpty())
        throw kvr::Error(QStringLiteral("simulate: family %1 streams text: give --capture FILE").arg(config.family));

    kvr::Simulator sim(config);
    const QString device = sim.open();
    // The path is printed and flushed before anything plays, so a caller reading the first line
    // can open the device.
    std::printf("%s\n", device.toLocal8Bit().constData());
    std::fflush(stdout);

    bool played = false;
    bool ok = false;
    auto say = [](const QString& text) {
        std::fprintf(stderr, "simulate: %s\n", text.toLocal8Bit().constData());
        std::fflush(stderr);
    };
    QObject::connect(&sim, &kvr::Simulator::message, say);
    // Only records the result. The process keeps running until the other side closes the port.
    QObject::connect(&sim, &kvr::Simulator::finished, [&](bool success, const QString&) {
        played = true;
        ok = success;
        say(QStringLiteral("done; waiting for the other side to close the port"));
    });
    // The exit code is 0 only if the play finished with success before the peer closed. A close
    // before the end gives 1.
    QObject::connect(&sim, &kvr::Simulator::peerClosed, [&] { QCoreApplication::exit(played && ok ? 0 : 1); });
    StopSignals stop;
    // A stop before a successful finish also exits with 1.
    QObject::connect(&stop, &StopSignals::stopRequested, [&] { QCoreApplication::exit(played && ok ? 0 : 1); });
    // Every handler is connected before start, so no early signal is missed.
    sim.start();
    return QCoreApplication::exec();
}
