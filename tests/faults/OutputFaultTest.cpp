// What `kvr export` and `kvr plot` write, under the ways an output goes wrong: a name that is a
// link, a FIFO or the input itself, two writers at once, a full disk, an interruption. The
// operator's files are kept as they were and nothing is left beside them. `kvr` runs as a child
// process, so a crash or a hang shows as a failed run, not a lost suite.
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>

#include "FaultSupport.h"
#include "support/TestSupport.h"

using namespace kvr;
using test::KvrProcess;
using test::readFile;
using test::runProgram;
using test::writeFile;

namespace {
// Milliseconds, as QDeadlineTimer and the run helpers take it: each child run or wait here gives
// up after 60 seconds, so a hang fails one check instead of stalling the suite.
constexpr int Deadline = 60000;
const QString kvrPath = QStringLiteral(KVR_BINARY_DIR "/apps/kvr");

// Each test gets its own home from HomeTest. SetUp builds in it an output folder, a deployment
// file to read and a victim file for links to point at, so a write through a link shows as a
// changed victim.
class OutputFaults : public test::HomeTest {
protected:
    void SetUp() override
    {
        HomeTest::SetUp();
        out_ = home() + QStringLiteral("/out");
        QDir().mkpath(out_);
        data_ = test::writeDeployment(home(), 2000, 7);
        victim_ = home() + QStringLiteral("/victim.TXT");
        writeFile(victim_, "a data file that must stay");
    }
    // Everything in the output folder, hidden files too.
    QStringList outputFolder() const
    {
        // Hidden entries are included because temporaries start with a dot, and System because a
        // FIFO is listed only with it. The list is sorted by name, so tests compare it with ==
        // against a snapshot or an expected list.
        return QDir(out_).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    // A file size limit in bytes through the shell; with ignoreSignal the write past it fails
    // as on a full disk, otherwise the system's default is to end the process.
    test::ProcessRun limited(qint64 bytes, bool ignoreSignal, const QStringList& args)
    {
        // ulimit -f counts 512-byte blocks, so 4096 bytes become 8 blocks, and a size that is no
        // multiple of 512 is rounded down. trap '' XFSZ makes the child ignore SIGXFSZ, so the
        // write past the limit returns an error instead. exec then replaces the shell with kvr, so
        // the run's exit status is kvr's own.
        const QString script = QStringLiteral("%1ulimit -f %2; exec \"$0\" \"$@\"")
                                   .arg(ignoreSignal ? QStringLiteral("trap '' XFSZ; ") : QString())
                                   .arg(bytes / 512);
        // With sh -c the word after the script becomes $0 and the rest become $@, so kvrPath and
        // args reach exec "$0" "$@" unchanged, quoting included.
        return runProgram(QStringLiteral("/bin/sh"), QStringList{QStringLiteral("-c"), script, kvrPath} + args);
    }
    // The temporary file of a running export appears beside its final name.
    // A file long enough that an export of it is still writing when the test acts.
    QString bigFile()
    {
        // The file goes into its own folder, not into out_, so it never shows in outputFolder()
        // and tests that want that folder empty still see it empty.
        const QString folder = home() + QStringLiteral("/big");
        QDir().mkpath(folder);
        return test::writeDeployment(folder, 400000, 7);
    }
    // Polls the output folder for a name starting ".NAME.", the form a running export's temporary
    // takes. It returns that name, or empty when the process ended without one or the deadline
    // passed, so callers ASSERT on a non-empty result before acting on a process that is
    // mid-write.
    QString waitForTemporary(const QString& finalName, KvrProcess& p)
    {
        // For "both.csv" the prefix is ".both.csv.", which matches ".both.csv.<suffix>" but not
        // "both.csv" itself or ".both.csvx".
        const QString prefix = QStringLiteral(".") + finalName + QStringLiteral(".");
        QDeadlineTimer deadline(Deadline);
        while (!deadline.hasExpired()) {
            for (const QString& name : outputFolder())
                if (name.startsWith(prefix)) return name;
            // Once the process has ended no temporary can appear any more, so the loop stops at
            // once rather than running out the deadline. poll with no descriptors then only sleeps
            // one millisecond.
            p.collect();
            if (!p.running()) return {};
            ::poll(nullptr, 0, 1);
        }
        return {};
    }

    QString out_;
    QString data_;
    QString victim_;
};
}  // namespace

// Each obstacle is made at the output name in a fresh folder and tried with both plot and export,
// twelve runs in all. Every run must fail with the name and the reason, and leave the victim, the
// input, any existing output and the folder's listing as they were.
TEST_F(OutputFaults, NoOutputGoesThroughALinkIntoASpecialFileOrOverItsInput)
{
    const QString name = out_ + QStringLiteral("/chart.png");
    const QString elsewhere = home() + QStringLiteral("/elsewhere");
    QDir().mkpath(elsewhere);
    const QString dangling = elsewhere + QStringLiteral("/made.png");
    // A data file named as a picture, so that plot takes it as its output too.
    const QString input = out_ + QStringLiteral("/0_KVR_0473_000000.png");
    const struct {
        const char* what;
        std::function<void()> make;
        QString output;  // empty: name
        QString said;    // a part of the message
    } cases[] = {
        {"a link to another data file", [&] { ASSERT_TRUE(QFile::link(victim_, name)); }, {}, "symbolic link"},
        {"a dangling link into another folder", [&] { ASSERT_TRUE(QFile::link(dangling, name)); }, {}, "symbolic link"},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkpath(name)); }, {}, "not a regular file"},
        {"a FIFO",
         [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(name).constData(), 0600), 0); },
         {},
         "not a regular file"},
        {"the input itself", [] {}, input, "input file"},
        {"the input by a second name",
         [&] { ASSERT_TRUE(::link(QFile::encodeName(input), QFile::encodeName(name)) == 0); },
         {},
         "input file"},
    };
    for (const auto& c : cases) {
        for (const char* command : {"plot", "export"}) {
            SCOPED_TRACE(std::string(command) + " to " + c.what);
            // The folder is wiped and made again so the link, folder or FIFO of the last case is
            // gone, and QFile::copy, which does not replace an existing file, can put the input
            // back.
            QDir(out_).removeRecursively();
            QDir().mkpath(out_);
            ASSERT_TRUE(QFile::copy(data_, input));
            // An ASSERT failing inside make returns only from that lambda, so the run still goes
            // ahead and its expectations below report as well.
            c.make();
            const QString output = c.output.isEmpty() ? name : c.output;
            // QFileInfo::isFile follows links: for the link to the victim this reads the victim's
            // text, and for the second name of the input it reads the input. A folder, a FIFO or a
            // dangling link gives an empty array, and the FIFO is never opened, which would block.
            const QByteArray before = QFileInfo(output).isFile() ? readFile(output) : QByteArray();
            const QStringList folder = outputFolder();
            QStringList args{QLatin1String(command), QStringLiteral("-o"), output, input};
            // Export gets --overwrite so that it cannot refuse merely because the name exists, and
            // must give the specific reason in said. The option goes right after the command word:
            // "export --overwrite -o OUTPUT INPUT".
            if (QLatin1String(command) == QLatin1String("export")) args.insert(1, QStringLiteral("--overwrite"));
            const test::ProcessRun r = runProgram(kvrPath, args, Deadline);
            EXPECT_EQ(r.exitCode, 1) << r.err.constData();
            // Both the output path and the reason must appear in stderr; a message with only one
            // of them fails.
            EXPECT_TRUE(r.err.contains(output.toLocal8Bit()) && r.err.contains(c.said.toLocal8Bit()))
                << r.err.constData();
            EXPECT_TRUE(r.out.isEmpty()) << r.out.constData();
            EXPECT_EQ(readFile(victim_), "a data file that must stay");
            EXPECT_EQ(readFile(input), readFile(data_)) << "the input is kept";
            if (QFileInfo(output).isFile()) {
                EXPECT_EQ(readFile(output), before);
            }
            EXPECT_FALSE(QFileInfo::exists(dangling));
            // Compared with the snapshot taken before the run, this catches a temporary or a made
            // file left in the folder as well as a removed one.
            EXPECT_EQ(outputFolder(), folder) << "nothing added";
        }
    }
}

// The first export is held while writing its temporary, and a second export to the same name runs
// to the end. Without --overwrite the first must then fail and leave the second's file; with it,
// the first's larger result replaces it. In both rounds only both.csv stays.
TEST_F(OutputFaults, OfTwoExportsToOneNameTheLaterFailsUnlessItMayReplace)
{
    // Long enough that the first is still writing when it is stopped.
    const QString big = bigFile();
    for (const bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "--overwrite" : "without --overwrite");
        const QString out = out_ + QStringLiteral("/both.csv");
        // Without this the second round would start with the first round's both.csv in place.
        QFile::remove(out);
        QStringList args{QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("csv"),
                         QStringLiteral("-o"), out};
        if (overwrite) args.append(QStringLiteral("--overwrite"));
        KvrProcess first(args + QStringList{big});
        // A returned name shows the first export has opened its temporary, so pausing it now holds
        // it mid-write, before its result takes the final name.
        ASSERT_FALSE(waitForTemporary(QStringLiteral("both.csv"), first).isEmpty()) << first.output().toStdString();
        first.pause();
        // The second starts after the first and ends first.
        const test::ProcessRun second = runProgram(kvrPath, args + QStringList{data_}, Deadline);
        ASSERT_EQ(second.exitCode, 0) << second.err.constData();
        const QByteArray secondResult = readFile(out);
        first.resume();
        ASSERT_TRUE(first.waitForExit(Deadline));
        if (overwrite) {
            EXPECT_EQ(first.exitCode(), 0) << first.output().toStdString();
            // The first read the far larger file, so a bigger result shows that its output, not
            // the second's, now lies under the name.
            EXPECT_GT(readFile(out).size(), secondResult.size());
        } else {
            EXPECT_EQ(first.exitCode(), 1);
            EXPECT_TRUE(first.output().contains(QStringLiteral("exists and is not replaced; --overwrite replaces it")))
                << first.output().toStdString();
            EXPECT_EQ(readFile(out), secondResult) << "the result that was reported stays";
        }
        EXPECT_EQ(outputFolder(), QStringList{QStringLiteral("both.csv")});
    }
}

TEST_F(OutputFaults, APictureThatDoesNotFitFailsAndKeepsTheOldOne)
{
    for (const char* ext : {"png", "pdf", "svg"}) {
        for (const bool ignoreSignal : {true, false}) {
            SCOPED_TRACE(std::string(ext) + (ignoreSignal ? ", full disk" : ", file size limit"));
            const QString out = out_ + QStringLiteral("/chart.") + QLatin1String(ext);
            writeFile(out, "the old picture");
            // 4096 bytes gives ulimit -f 8; a 2000x1500 picture is asked for so the output passes
            // that and the write fails part-way.
            const test::ProcessRun r = limited(4096, ignoreSignal,
                                               {QStringLiteral("plot"), QStringLiteral("--size"),
                                                QStringLiteral("2000x1500"), QStringLiteral("-o"), out, data_});
            EXPECT_EQ(r.exitCode, 1) << r.err.constData();
            // "File too large" is the system's text for the error a write past the file size limit
            // gets; the run where the signal is not ignored is held to the same message and exit
            // code.
            EXPECT_TRUE(r.err.contains(out.toLocal8Bit()) && r.err.contains("File too large")) << r.err.constData();
            EXPECT_EQ(readFile(out), "the old picture");
            // Only the old file's own name may be in the folder: no temporary of the failed write
            // is left.
            EXPECT_EQ(outputFolder(), QStringList{QFileInfo(out).fileName()});
            QFile::remove(out);
        }
    }
}

TEST_F(OutputFaults, AFailedNetCdfWriteSaysOneLineAndEndsCleanly)
{
    const QString big = bigFile();
    const QString out = out_ + QStringLiteral("/full.nc");
    for (const bool ignoreSignal : {true, false}) {
        SCOPED_TRACE(ignoreSignal ? "full disk" : "file size limit");
        const test::ProcessRun r =
            limited(400 * 1024, ignoreSignal, {QStringLiteral("export"), QStringLiteral("-o"), out, big});
        EXPECT_EQ(r.exitCode, 1) << r.err.constData();
        // The whole of stderr must be this one line, the NetCDF library's message included, so any
        // extra output fails the check.
        EXPECT_EQ(r.err, "kvr: Cannot write the NetCDF file \"" + out.toLocal8Bit() +
                             "\": NetCDF: HDF error (File too large).\n");
        // out was never created here, so after the failure the folder must hold neither it nor a
        // temporary.
        EXPECT_EQ(outputFolder(), QStringList());
    }
}

TEST_F(OutputFaults, AnInterruptedExportLeavesNoTemporaryFile)
{
    const QString big = bigFile();
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        for (const char* format : {"netcdf", "csv"}) {
            SCOPED_TRACE(std::string(strsignal(sig)) + ", " + format);
            const QString out = out_ + QStringLiteral("/cut.") + QLatin1String(format);
            KvrProcess p({QStringLiteral("export"), QStringLiteral("--format"), QLatin1String(format),
                          QStringLiteral("-o"), out, big});
            ASSERT_FALSE(waitForTemporary(QFileInfo(out).fileName(), p).isEmpty()) << p.output().toStdString();
            // The signal is sent while the process is held and takes effect on resume, so it lands
            // while the export is still writing.
            p.pause();
            p.signal(sig);
            p.resume();
            ASSERT_TRUE(p.waitForExit(Deadline));
            EXPECT_EQ(p.exitCode(), -1) << "ended by the signal";
            // Neither the temporary nor a final file may remain after an ending by signal.
            EXPECT_EQ(outputFolder(), QStringList());
        }
    }
}

TEST_F(OutputFaults, ATemporaryLeftByAKilledExportGoesAtTheNextOne)
{
    const QString out = out_ + QStringLiteral("/again.csv");
    KvrProcess killed({QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("csv"),
                       QStringLiteral("-o"), out, bigFile()});
    const QString left = waitForTemporary(QStringLiteral("again.csv"), killed);
    ASSERT_FALSE(left.isEmpty());
    // SIGKILL can be neither caught nor ignored, so no clean-up runs in the child and its
    // temporary stays for the next export to deal with.
    killed.signal(SIGKILL);
    ASSERT_TRUE(killed.waitForExit(Deadline));
    // The killed export's temporary is the only entry; the final name never appeared.
    ASSERT_EQ(outputFolder(), QStringList{left});

    // A temporary of a process that still runs, and files that only look alike, stay.
    const QStringList kept{QStringLiteral(".again.csv.1-abc"), QStringLiteral(".again.csv.txt"),
                           QStringLiteral(".other.csv.99999999-abc")};
    for (const QString& name : kept) writeFile(out_ + QLatin1Char('/') + name, "keep");
    const test::ProcessRun r = runProgram(
        kvrPath,
        {QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("csv"), QStringLiteral("-o"), out, data_},
        Deadline);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    // Sorted to match outputFolder's name order. left is not in the list because the second export
    // must have removed it while keeping every other dotted name.
    QStringList expected = kept + QStringList{QStringLiteral("again.csv")};
    expected.sort();
    EXPECT_EQ(outputFolder(), expected);
}
