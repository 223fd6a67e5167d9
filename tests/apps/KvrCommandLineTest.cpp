/*
 * Runs the built kvr program as a child process from each test's home folder and checks its exit
 * status and both output streams. The fixture's kvr helper collects these and counts a crash as
 * -1. helpOptions and commands read the help text, so the option test follows whatever the help
 * lists. The tests cover refused command lines, --help after a command, every listed option, and
 * qc with its limits file and a flags file.
 */
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include "support/TestSupport.h"

namespace kvr {
namespace {

struct KvrRun {
    // Stays -1 unless the process exited normally, so a crash never matches an expected status.
    int exitCode = -1;
    QString out;
    QString err;
};

class KvrCommandLine : public test::HomeTest {
protected:
    void SetUp() override
    {
        HomeTest::SetUp();
        // A missing build fails each test here with the expected path, not as mismatched output
        // later.
        ASSERT_TRUE(QFileInfo::exists(kvr_)) << "kvr is not built: " << kvr_.toStdString();
    }
    KvrRun kvr(const QStringList& args) const
    {
        QProcess p;
        // Relative paths resolve against home, which is why the read --zz case expects the home
        // path in its message.
        p.setWorkingDirectory(home());
        p.start(kvr_, args);
        // On timeout only this expectation fails; the output gathered so far is still returned.
        EXPECT_TRUE(p.waitForFinished(60000)) << args.join(QLatin1Char(' ')).toStdString();
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromLocal8Bit(p.readAllStandardOutput()), QString::fromLocal8Bit(p.readAllStandardError())};
    }
    // The options `kvr help COMMAND` lists: the first word of each line of its options.
    QStringList helpOptions(const QString& command) const
    {
        const QString help = kvr({QStringLiteral("help"), command}).out;
        QStringList out;
        // Only text after the "options:" heading is scanned; help without that heading yields no
        // options.
        const qsizetype start = help.indexOf(QStringLiteral("\noptions:\n"));
        if (start < 0) return out;
        // Two spaces of indent, then a dash and lowercase letters or dashes: "  --lat DEG" yields
        // "--lat".
        static const QRegularExpression line(QStringLiteral("^  (-[-a-z]*)"), QRegularExpression::MultilineOption);
        for (auto m = line.globalMatch(help.mid(start)); m.hasNext();) out.append(m.next().captured(1));
        return out;
    }
    QStringList commands() const
    {
        QStringList out;
        // Command lines are indented by two spaces and start with a lowercase letter; option lines
        // start with a dash and do not match.
        static const QRegularExpression line(QStringLiteral("^  ([a-z]+)"), QRegularExpression::MultilineOption);
        for (auto m = line.globalMatch(kvr({QStringLiteral("help")}).out); m.hasNext();) {
            const QString name = m.next().captured(1);
            // help itself is left out; its own help has no options to test.
            if (name != QLatin1String("help")) out.append(name);
        }
        return out;
    }

    const QString kvr_ = QStringLiteral(KVR_BINARY_DIR "/apps/kvr");
};

// What a wrong command line gives: nothing on standard output, the exit status and the one
// message on standard error, before any file or port is touched.
TEST_F(KvrCommandLine, RefusesWrongCommandLinesWithTheirMessages)
{
    // A bare or incomplete command line gets the full usage text and exit status 2; a specific
    // mistake gets a one-line message and status 1.
    const QString exportUsage = QStringLiteral(
        "usage: kvr export [--format netcdf|csv|odv] [-o OUT] [--deployment FILE] [--lat DEG --lon DEG] [--depth M] "
        "[--utc-offset HOURS] [--overwrite] [--qc] [--dataset DIR] FILE...\n");
    const QString plotUsage = QStringLiteral(
        "usage: kvr plot [--channels LIST] [--from T --to T] [--size WxH] [--overlay] -o OUT.png|.pdf|.svg FILE\n");
    struct Case {
        const char* args;  // split at spaces
        int exitCode;
        QString err;
    };
    // The cases also pin down order: with --lat 91 before --bogus the range message wins, with
    // --bogus first the unknown word does, so arguments are judged left to right and the first
    // fault is reported.
    const Case cases[] = {
        // export: numbers with their ranges, words that are no option, FILEs
        {"export", 2, exportUsage},
        {"export --overwrite --overwrite", 2, exportUsage},
        {"export --lat", 1, "kvr: --lat needs a value\n"},
        {"export -o", 1, "kvr: -o needs a value\n"},
        {"export --utc-offset", 1, "kvr: --utc-offset needs a value\n"},
        {"export --lat x f", 1, "kvr: --lat: \"x\" is not a number\n"},
        {"export f --lat 1e400", 1, "kvr: --lat: \"1e400\" is not a number\n"},
        {"export --lat 91 f", 1, "kvr: --lat must lie between -90 and 90\n"},
        {"export --lon 360.5 f", 1, "kvr: --lon must lie between -180 and 360\n"},
        {"export --depth 12001 f", 1, "kvr: --depth must lie between -20 and 12000\n"},
        {"export --utc-offset -14.5 f", 1, "kvr: --utc-offset must lie between -14 and 14\n"},
        {"export --format xml f", 1, "kvr: --format must be netcdf, csv or odv\n"},
        {"export --dataset d -o x f", 1, "kvr: --dataset names a folder; -o is not used with it\n"},
        {"export --dataset d --format csv f", 1, "kvr: --dataset writes NetCDF; --format is not used with it\n"},
        {"export --lat 91 --bogus f", 1, "kvr: --lat must lie between -90 and 90\n"},
        {"export --bogus --lat 91 f", 1, "kvr: export: unexpected argument \"--bogus\"\n"},
        {"export -x", 1, "kvr: export: unexpected argument \"-x\"\n"},
        {"export -- f", 1, "kvr: export: unexpected argument \"--\"\n"},
        // plot
        {"plot", 2, plotUsage},
        {"plot f", 2, plotUsage},
        {"plot -o a.png", 2, plotUsage},
        {"plot --overlay --overlay -o a.svg", 2, plotUsage},
        {"plot --channels", 1, "kvr: --channels needs a value\n"},
        {"plot --size 10x10 f", 1, "kvr: --size: \"10x10\" is not WxH with 100 to 20000 pixels each\n"},
        {"plot --size 100x f", 1, "kvr: --size: \"100x\" is not WxH with 100 to 20000 pixels each\n"},
        {"plot --from nonsense f", 1, "kvr: --from: \"nonsense\" is not a date and time\n"},
        {"plot --to x f", 1, "kvr: --to: \"x\" is not a date and time\n"},
        {"plot -o f.txt f", 1, "kvr: -o: name a .png, .pdf or .svg file\n"},
        {"plot --zzz", 1, "kvr: plot: unexpected argument \"--zzz\"\n"},
        {"plot -o a.png f g", 1, "kvr: plot: unexpected argument \"g\"\n"},
        // translate: only words with "--" are options; its own number messages
        {"translate", 1, "kvr: translate: name the binary log (FILE.BIN)\n"},
        {"translate --lines", 1, "kvr: --lines needs a value\n"},
        {"translate --lines 5 --lines", 1, "kvr: --lines needs a value\n"},
        {"translate --lines 0 f", 1, "kvr: --lines must lie between 1 and 99999\n"},
        {"translate 5_KVR_0471.BIN --lines 100000", 1, "kvr: --lines must lie between 1 and 99999\n"},
        {"translate --lines x f", 1, "kvr: --lines: \"x\" is not a whole number\n"},
        {"translate --family", 1, "kvr: --family needs a value\n"},
        {"translate --family x f", 1, "kvr: --family: \"x\" is not a whole number\n"},
        {"translate --family 3 f", 1, "kvr: --family must be 2 or 7\n"},
        {"translate -x", 1, "kvr: -x does not exist\n"},
        {"translate --foo", 1, "kvr: translate: unexpected argument \"--foo\"\n"},
        {"translate a b", 1, "kvr: translate: unexpected argument \"b\"\n"},
        // upload: no positional words at all
        {"upload", 1, "kvr: upload: --family is required\n"},
        {"upload x", 1, "kvr: upload: unknown option \"x\"\n"},
        {"upload --port", 1, "kvr: --port needs a value\n"},
        {"upload --family 9", 1, "kvr: --family: \"9\" is not a whole number from 1 to 8\n"},
        {"upload --family 1", 1, "kvr: upload: --port is required (COMn or a device path)\n"},
        {"upload --idle 0", 1, "kvr: --idle: \"0\" is not a whole number from 1 to 86400\n"},
        {"upload --baud 49", 1, "kvr: --baud: \"49\" is not a whole number from 50 to 4000000\n"},
        {"upload --lines 100000", 1, "kvr: --lines: \"100000\" is not a whole number from 1 to 99999\n"},
        // simulate
        {"simulate", 1, "kvr: simulate: --family is required\n"},
        {"simulate f", 1, "kvr: simulate: unknown option \"f\"\n"},
        {"simulate --zz", 1, "kvr: simulate: unknown option \"--zz\"\n"},
        {"simulate --family 0", 1, "kvr: --family: \"0\" is not a whole number from 1 to 8\n"},
        {"simulate --family 1 --blocks 0", 1, "kvr: --blocks: \"0\" is not a whole number from 1 to 100000\n"},
        {"simulate --stall -1", 1, "kvr: --stall: \"-1\" is not a whole number from 0 to 3600000\n"},
        {"simulate --announce", 1, "kvr: --announce needs a value\n"},
        {"simulate --log", 1, "kvr: --log needs a value\n"},
        {"simulate --log 3=/nonexistent/log", 1,
         "kvr: simulate: Cannot open /nonexistent/log: No such file or directory\n"},
        {"simulate --cut 1:2,2:3", 1, "kvr: --cut takes one LOG:BLOCK\n"},
        {"simulate --cut 1:2:3", 1, "kvr: --cut: \"1:2:3\" is not LOG:BLOCK\n"},
        {"simulate --bad-checksum x", 1, "kvr: --bad-checksum: \"x\" is not LOG:BLOCK\n"},
        {"simulate --family 3", 1, "kvr: simulate: family 3 streams text: give --capture FILE\n"},
        // ports and read take their words exactly
        {"ports --x", 2, "usage: kvr ports [--long]\n"},
        {"ports a", 2, "usage: kvr ports [--long]\n"},
        {"ports --long --long", 2, "usage: kvr ports [--long]\n"},
        {"read", 2, "usage: kvr read FILE\n"},
        {"read a b", 2, "usage: kvr read FILE\n"},
        {"read --zz", 1, "kvr: Cannot open %H/--zz: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        // Single spaces only, so each case's string maps to an exact argument list.
        const QStringList args = QString::fromLatin1(c.args).split(QLatin1Char(' '));
        const KvrRun r = kvr(args);
        SCOPED_TRACE(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        // %H stands for the canonical home path, because the error names the resolved file path.
        EXPECT_EQ(r.err, QString(c.err).replace(QStringLiteral("%H"), QDir(home()).canonicalPath()));
        // Refusals must write nothing to standard output.
        EXPECT_EQ(r.out, QString());
    }
}

// --help (or -h) anywhere after a command prints that command's help and runs nothing, even
// after words the command would refuse.
TEST_F(KvrCommandLine, HelpAnywhereAfterTheCommand)
{
    // Each line contains something the command would refuse, such as --lines without a value or an
    // extra word, to show that help is checked first.
    for (const char* line : {"export f --help", "upload -h --zz", "translate --lines --help", "read a b -h"}) {
        const QStringList args = QString::fromLatin1(line).split(QLatin1Char(' '));
        const KvrRun r = kvr(args);
        SCOPED_TRACE(line);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, QString());
        // The output must be the same text that kvr help COMMAND prints.
        EXPECT_EQ(r.out, kvr({QStringLiteral("help"), args.first()}).out);
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("usage: kvr ") + args.first())) << r.out.toStdString();
    }
}

// Every option the help lists is one the command takes: an option with a value asks for it,
// a flag changes nothing about what the command says without it (it is not refused as a word
// the command does not know).
TEST_F(KvrCommandLine, TakesEveryOptionItsHelpLists)
{
    const QStringList all = commands();
    // Guards against the help scraping finding nothing, which would let the loop pass without
    // testing anything.
    ASSERT_TRUE(all.contains(QStringLiteral("export")) && all.contains(QStringLiteral("simulate")))
        << all.join(QLatin1Char(' ')).toStdString();
    for (const QString& command : all) {
        if (command == QLatin1String("ports")) continue;  // its one flag probes the machine's ports
        // The bare command is the baseline: a flag given alone must give the same status and
        // standard error as no arguments.
        const KvrRun bare = kvr({command});
        const QString help = kvr({QStringLiteral("help"), command}).out;
        for (const QString& option : helpOptions(command)) {
            SCOPED_TRACE((command + QLatin1Char(' ') + option).toStdString());
            // An option takes a value when its help line has exactly one space and then more text;
            // a description set off by more spaces counts as a flag.
            const bool takesValue =
                QRegularExpression(QStringLiteral("^  %1 \\S").arg(QRegularExpression::escape(option)),
                                   QRegularExpression::MultilineOption)
                    .match(help)
                    .hasMatch();
            const KvrRun r = kvr({command, option});
            if (takesValue) {
                // A value option given last must be refused as missing its value, not as unknown.
                EXPECT_EQ(r.exitCode, 1);
                EXPECT_EQ(r.err, QStringLiteral("kvr: %1 needs a value\n").arg(option));
            } else {
                EXPECT_EQ(r.exitCode, bare.exitCode);
                EXPECT_EQ(r.err, bare.err);
            }
        }
    }
}

// kvr qc on a small file: a temperature that is beyond what sea water can be and one that is
// only rare; the limits file is written at the first run, and a refused section is named.
TEST_F(KvrCommandLine, QcCountsTheFlagsPerChannelAndTest)
{
    // Six temperature values, with the times and limits the expected lines below name.
    const QString file = QStringLiteral(KVR_TEST_DATA "/apps/data/KVR_0915_qc.TXT");
    // The first run uses the default limits and must create Setup/qc.ini.
    const KvrRun first = kvr({QStringLiteral("qc"), file});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_EQ(first.err, QString());
    EXPECT_TRUE(QFileInfo::exists(home() + QStringLiteral("/Setup/qc.ini")));
    const QStringList lines = first.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    // Columns: counts of pass, not evaluated, suspect, fail and missing, then the times of the
    // first failures.
    EXPECT_EQ(lines[0], QStringLiteral("channel\ttest\tpass\tnot_evaluated\tsuspect\tfail\tmissing\tfirst_failures"));
    // One header line and five lines per channel.
    EXPECT_EQ(lines.size(), 1 + 6 * 5) << "six channels, four tests and the aggregate each";
    // 4 pass, 1 suspect and 1 fail make the six values; the fail is listed at its UTC time.
    EXPECT_TRUE(lines.contains(QStringLiteral("TEMPERATURE;C\tgross range\t4\t0\t1\t1\t0\t2023-02-01T12:00:02Z")))
        << first.out.toStdString();
    // With the default limits, every value is not evaluated by the spike test.
    EXPECT_TRUE(lines.contains(QStringLiteral("TEMPERATURE;C\tspike\t0\t6\t0\t0\t0\t")));
    EXPECT_TRUE(lines.contains(QStringLiteral("TEMPERATURE;C\taggregate\t4\t0\t1\t1\t0\t2023-02-01T12:00:02Z")));
    EXPECT_TRUE(lines.contains(QStringLiteral("PRESSURE;DBAR\taggregate\t6\t0\t0\t0\t0\t")));

    // The operator's limits: spikes on, pressure's ranges the wrong way round, the clock two
    // hours ahead of UTC.
    test::writeFile(home() + QStringLiteral("/Setup/qc.ini"),
                    "[TEMPERATURE]\r\nspike_suspect=5\r\nspike_fail=20\r\n"
                    "[PRESSURE]\r\ngross_range_fail_min=0\r\ngross_range_fail_max=5\r\n"
                    "gross_range_suspect_min=-1\r\ngross_range_suspect_max=100\r\n");
    // The second run reads the rewritten limits; --utc-offset 2 moves the listed failure times
    // from 12:00 to 10:00 UTC.
    const KvrRun second = kvr({QStringLiteral("qc"), QStringLiteral("--utc-offset"), QStringLiteral("2"), file});
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    // A contradictory section is reported with the file and section name, yet the run still exits
    // 0 and only that channel is skipped.
    EXPECT_EQ(second.err,
              home() + QStringLiteral("/Setup/qc.ini [PRESSURE]: the fail range lies inside the suspect range: "
                                      "the fail limits must lie outside the suspect limits; the channel is "
                                      "not evaluated\n"));
    const QStringList after = second.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // 45, 15.4 and 36 lie more than 20 from the mean of their neighbours, the 15.3 before 45 more than 5.
    EXPECT_TRUE(after.contains(QStringLiteral(
        "TEMPERATURE;C\tspike\t0\t2\t1\t3\t0\t2023-02-01T10:00:02Z,2023-02-01T10:00:03Z,2023-02-01T10:00:04Z")))
        << second.out.toStdString();
    // The new file gives temperature no gross range limits, so that test now evaluates nothing.
    EXPECT_TRUE(after.contains(QStringLiteral("TEMPERATURE;C\tgross range\t0\t6\t0\t0\t0\t")));
    EXPECT_TRUE(after.contains(QStringLiteral("PRESSURE;DBAR\taggregate\t0\t6\t0\t0\t0\t")));

    // The operator judged the three spikes real (a front passing): the aggregate follows the
    // judgement, the spike test still says what it found, and a damaged line is named.
    const QString copy = home() + QStringLiteral("/KVR_0915_qc.TXT");
    // The flags file must sit next to the data file, so the data is copied into home.
    ASSERT_TRUE(QFile::copy(file, copy));
    // A header and two entries: the first judges the three spikes good, the second has only 5
    // fields.
    test::writeFile(copy + QStringLiteral(".flags.txt"),
                    "who\twhen (UTC)\tfrom\tto\tchannels\tflag\treason\n"
                    "jsmith\t2026-12-13T22:40:05Z\t2023-02-01 12:00:02.000\t2023-02-01 12:00:04.000\t"
                    "TEMPERATURE\tgood\ta front passed the mooring\n"
                    "jsmith\t2026-12-13T22:41:00Z\t2023-02-01 12:00:02.000\tTEMPERATURE\tbad\n");
    const KvrRun third = kvr({QStringLiteral("qc"), copy});
    ASSERT_EQ(third.exitCode, 0) << third.err.toStdString();
    EXPECT_TRUE(third.err.contains(copy + QStringLiteral(".flags.txt: line 3: 5 fields where 7 belong; the line is "
                                                         "left out\n")))
        << third.err.toStdString();
    const QStringList judged = third.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // With the spikes judged good, the aggregate has no fails left: 3 pass, 2 not evaluated and 1
    // suspect.
    EXPECT_TRUE(judged.contains(QStringLiteral("TEMPERATURE;C\taggregate\t3\t2\t1\t0\t0\t")))
        << third.out.toStdString();
    // The spike test's own counts are unchanged; without an offset the times read 12:00 again.
    EXPECT_TRUE(judged.contains(QStringLiteral(
        "TEMPERATURE;C\tspike\t0\t2\t1\t3\t0\t2023-02-01T12:00:02Z,2023-02-01T12:00:03Z,2023-02-01T12:00:04Z")));
}

}  // namespace
}  // namespace kvr
