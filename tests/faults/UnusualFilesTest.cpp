// Settings files and translation outputs that are symbolic links or FIFOs: the program never
// writes through a link, never waits on a FIFO, and a failed or refused translation leaves the
// operator's folder as it was. `kvr` runs as a child process with a deadline, so a regression
// that waits for ever fails the test instead of hanging the suite.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <functional>

#include "FaultSupport.h"
#include "core/AppState.h"
#include "core/Error.h"
#include "core/IniFile.h"
#include "core/Paths.h"
#include "core/Platform.h"
#include "core/Settings.h"
#include "displays/ColumnSizes.h"
#include "sim/Simulator.h"
#include "support/TestSupport.h"

using namespace kvr;
using test::KvrProcess;
using test::readFile;
using test::writeFile;

namespace {
// Milliseconds: each child run here is waited for at most 30 seconds, so a command that blocks on
// a FIFO fails its check instead of hanging.
constexpr int Deadline = 30000;

// Mode 0600; mkfifo fails when the name already exists, so the caller's ASSERT also catches a
// leftover file.
bool makeFifo(const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }
// lstat looks at the name itself, not at what a link leads to, so this is true only while the FIFO
// is still in place and has not been replaced by a file or a link.
bool isFifo(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// Each test starts from a fresh home with a recording host installed and a victim file outside the
// setup folder. Links made in the tests point at the victim, so any write through them changes its
// text "victim".
class UnusualFilesTest : public test::HomeTest {
protected:
    void SetUp() override
    {
        HomeTest::SetUp();
        setHost(&host_);
        state().ResetOnRead = 0;
        victim_ = home() + "/victim.txt";
        writeFile(victim_, "victim");
    }
    static QString said(const KvrProcess& p) { return p.output(); }

    test::RecordingHost host_;
    QString victim_;
};
}  // namespace

// Both settings files are made links, once to the victim and once to a name that does not exist.
// The save and both column-width calls must throw and name the link. Afterwards the victim, the
// missing target and the links themselves must be as before.
TEST_F(UnusualFilesTest, SettingsFilesThatAreLinksAreNeverWrittenThrough)
{
    const QString gone = home() + "/gone.ini";
    for (const QString& target : {victim_, gone}) {
        SCOPED_TRACE(target.toStdString());
        // QFile::link does not replace an existing file, so the old file or the last round's link
        // is removed first.
        for (const QString& file : {paths::settingsFile(), paths::colSizesFile()}) {
            QFile::remove(file);
            ASSERT_TRUE(QFile::link(target, file));
        }
        try {
            SaveUserDisplay(1);
            ADD_FAILURE() << "the settings were written";
        } catch (const Error& e) {
            // Only the settings file is named here: the save is expected to stop at it.
            EXPECT_EQ(e.text(), "Unable to write to " + QDir::toNativeSeparators(paths::settingsFile()) +
                                    ": it is a symbolic link.");
        }
        EXPECT_EQ(state().UserDisplayRequest, 0);
        // Reading the widths is held to the same refusal as writing them, so not even a read
        // follows the link.
        for (const auto& widths : {std::function<void()>([] {
                                       writeColumnWidths({80, 90});
                                   }),
                                   std::function<void()>([] { readColumnWidths(2); })}) {
            try {
                widths();
                ADD_FAILURE() << "the column widths were written";
            } catch (const Error& e) {
                EXPECT_TRUE(e.text().contains("colsizes.ini")) << e.text().toStdString();
                EXPECT_TRUE(e.text().contains("symbolic link")) << e.text().toStdString();
            }
        }
        EXPECT_EQ(readFile(victim_), "victim");
        EXPECT_FALSE(QFile::exists(gone)) << "a dangling link made its target";
        // The link still leads to the same target, so it was neither replaced by a regular file
        // nor re-pointed.
        EXPECT_EQ(QFileInfo(paths::settingsFile()).symLinkTarget(), target);
        // The two entries are the two links; a third would be a temporary left from a refused
        // write.
        EXPECT_EQ(QDir(paths::setupDir()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2)
            << "no temporary file left";
    }
}

// The reads and writes run in a child process that is killed at the deadline: a read that
// waited on the FIFO fails the test instead of hanging the suite.
TEST_F(UnusualFilesTest, SettingsFilesThatAreFifosAreReportedAndNotWritten)
{
    // For each settings file a FIFO takes its place and a forked child tries it. A call that opens
    // the FIFO and waits for a writer hangs only the child, which the parent kills at the
    // deadline.
    for (const QString& file : {paths::settingsFile(), paths::colSizesFile()}) {
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(makeFifo(file));
        const pid_t child = ::fork();
        // The child installs its own host so its status messages can be checked there. It leaves
        // through _exit, so the parent's test teardown and exit handlers do not run in it.
        if (child == 0) {
            test::RecordingHost h;
            setHost(&h);
            // Bits sent back as the exit status: 1 when a write returned without throwing, 2 when
            // the read left a port other than the default 1, 4 when the refusal was not reported.
            int failed = 0;
            // A call counts as refused only when it throws an Error.
            auto refused = [&](const std::function<void()>& write) {
                try {
                    write();
                    failed |= 1;
                } catch (const Error&) {
                }
            };
            if (file == paths::settingsFile()) {
                // Reading must go on with the defaults rather than wait or fail, so the port stays
                // at 1.
                ReadIniFile();
                if (state().ComPortNumber != 1) failed |= 2;
                refused([] { WriteIniFile(); });
            } else {
                refused([] { readColumnWidths(3); });
                refused([] { writeColumnWidths({80}); });
            }
            // The first message the host recorded must be this notice, with the file in native
            // separators; anything else sets bit 4.
            if (h.statusLog[0].value(0) != QDir::toNativeSeparators(file) + " is not a regular file: it was not read.")
                failed |= 4;
            ::_exit(failed);
        }
        ASSERT_GT(child, 0);
        int status = 0;
        QDeadlineTimer deadline(Deadline);
        while (::waitpid(child, &status, WNOHANG) == 0 && !deadline.hasExpired()) ::usleep(10000);
        // The kill succeeds only while the child still exists. It is then reaped so no zombie is
        // left, and the run counts as having waited on the FIFO.
        if (deadline.hasExpired() && ::kill(child, SIGKILL) == 0) {
            ::waitpid(child, &status, 0);
            ADD_FAILURE() << "waited on the FIFO";
        } else {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 0) << "1: written, 2: read something, 4: not reported";
        }
        // Whatever the child did, the FIFO must still be there, not replaced by a regular file.
        EXPECT_TRUE(isFifo(file)) << "replaced";
    }
}

// The kvr program itself, with both the settings file and comports.ini as FIFOs, must finish each
// command, say it skipped the file and leave both FIFOs in place.
TEST_F(UnusualFilesTest, KvrReadAndPortsDoNotWaitOnFifoSettings)
{
    ASSERT_TRUE(makeFifo(paths::settingsFile()));
    ASSERT_TRUE(makeFifo(paths::comPortsFile()));
    const QString data = home() + "/KVR_0936_one.TXT";
    // One tab-separated record. read must print its date, time and value, which shows the FIFO
    // settings did not stop the data from being read.
    writeFile(data, "#\ta\tb\tc\td\t01/02/2023\t12:00:00\te\t0.5\t\r\n");

    KvrProcess read({"read", data});
    ASSERT_TRUE(read.waitForExit(Deadline)) << "kvr read waits on the FIFO";
    EXPECT_EQ(read.exitCode(), 0) << said(read).toStdString();
    // Only the file name is looked for, so the check holds whatever folder the setup path has.
    EXPECT_TRUE(read.output().contains("KVRSTUDIO.INI is not a regular file: it was not read."))
        << said(read).toStdString();
    EXPECT_TRUE(read.output().contains("01/02/2023\t12:00:00\t0.5")) << said(read).toStdString();

    KvrProcess ports({"ports"});
    ASSERT_TRUE(ports.waitForExit(Deadline)) << "kvr ports waits on the FIFO";
    EXPECT_EQ(ports.exitCode(), 0) << said(ports).toStdString();
    EXPECT_TRUE(ports.output().contains("comports.ini is not a regular file: it was not read."))
        << said(ports).toStdString();
    EXPECT_TRUE(isFifo(paths::settingsFile()));
    EXPECT_TRUE(isFifo(paths::comPortsFile()));
}

// A user display that claims the largest window count and stores no window ends at once.
TEST_F(UnusualFilesTest, KvrReadWithAHugeWindowCountEnds)
{
    // 2147483647 is the largest value a 32-bit int holds, and the display has no window entries to
    // go with that count.
    QByteArray text = "[Display]\r\nIndex=1\r\n[Display 1]\r\nForm Name=x\r\nForm Screens=2147483647\r\n";
    while (text.size() < 2048) text += "; padding to an operator's file size\r\n";
    writeFile(paths::settingsFile(), text);
    const QString data = home() + "/KVR_0936_one.TXT";
    writeFile(data, "#\ta\tb\tc\td\t01/02/2023\t12:00:00\te\t0.5\t\r\n");
    KvrProcess read({"read", data});
    ASSERT_TRUE(read.waitForExit(Deadline)) << "the restore does not end";
    EXPECT_EQ(read.exitCode(), 0) << said(read).toStdString();
    // The read must not rewrite the settings: the file keeps every byte, padding included.
    EXPECT_EQ(readFile(paths::settingsFile()), text);
}

namespace {
// Each test here starts with one synthetic log in its own folder and runs kvr translate on it.
// files() gives the folder's names sorted and joined by spaces, so whole listings compare as one
// string.
class KvrTranslateFault : public UnusualFilesTest {
protected:
    void SetUp() override
    {
        UnusualFilesTest::SetUp();
        folder_ = home() + "/logs";
        QDir().mkpath(folder_);
        log_ = Simulator::syntheticLog(8, 0, 2);
        writeFile(path("0_KVR_0471_120000.BIN"), log_);
    }
    QString path(const QString& name) const { return folder_ + "/" + name; }
    // Keeps the process in run_, so the pointer stays valid until the next call replaces it;
    // fileSizeLimit is passed on to KvrProcess. The deadline is checked with EXPECT, so a run that
    // did not end still returns its process for the checks that follow.
    KvrProcess* translate(const QStringList& options, qint64 fileSizeLimit = 0)
    {
        run_ = std::make_unique<KvrProcess>(
            QStringList{"translate"} + options + QStringList{path("0_KVR_0471_120000.BIN")}, fileSizeLimit);
        EXPECT_TRUE(run_->waitForExit(Deadline));
        return run_.get();
    }
    // Joined, so that a failure prints the names.
    QString files() const
    {
        return QDir(folder_).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name).join(' ');
    }

    QString folder_;
    QByteArray log_;
    std::unique_ptr<KvrProcess> run_;
};
}  // namespace

// Each of three output names is made a link, to the victim or to a missing file, and translate
// runs with and without --overwrite. Even with --overwrite the link must be refused by name,
// nothing written through it and no other output made.
TEST_F(KvrTranslateFault, OutputsThatAreLinksAreRefusedAndNamed)
{
    const QString gone = home() + "/gone.txt";
    const struct {
        const char* name;
        QString target;
    } links[] = {{"Header.Txt", victim_}, {"0_KVR_0471_120000.000", gone}, {"0_KVR_0471_120000.001", victim_}};
    for (const auto& l : links) {
        for (const QStringList& options :
             {QStringList{"--lines", "200"}, QStringList{"--lines", "200", "--overwrite"}}) {
            SCOPED_TRACE(l.name + (" " + options.join(' ')).toStdString());
            // Every file but the log is removed, so the last round's link and anything a
            // translation wrote are gone. files() always holds the log, so the split list is never
            // empty.
            for (const QString& f : files().split(' '))
                if (f != "0_KVR_0471_120000.BIN") QFile::remove(path(f));
            ASSERT_TRUE(QFile::link(l.target, path(l.name)));
            KvrProcess* p = translate(options);
            EXPECT_EQ(p->exitCode(), 1) << said(*p).toStdString();
            // The message gives the link's bare file name, not its path.
            EXPECT_TRUE(p->output().contains(QString(l.name) + " is a symbolic link")) << said(*p).toStdString();
            EXPECT_EQ(readFile(victim_), "victim");
            EXPECT_FALSE(QFile::exists(gone));
            QStringList expected{"0_KVR_0471_120000.BIN", l.name};
            expected.sort();
            // Only the log and the link may be present: no output of the translation was written
            // beside the refused one.
            EXPECT_EQ(files(), expected.join(' ')) << "nothing else written";
            EXPECT_EQ(readFile(path("0_KVR_0471_120000.BIN")), log_);
        }
    }
}

// Not a log at all, and a disk that fills half-way: exit 1 with the reason, and the folder
// holds what it held before, byte for byte.
TEST_F(KvrTranslateFault, AFailedTranslationLeavesTheFolderAsItWas)
{
    // A header and a numbered output already exist under names a translation of the log writes, so
    // --overwrite below has something to replace and must keep it when the translation fails.
    writeFile(path("Header.Txt"), "last translation's header");
    writeFile(path("0_KVR_0471_120000.001"), "an operator's file");
    const QString notALog = path("3_KVR_0471_notes.BIN");
    writeFile(notALog, "These are my notes, not a log.\r\n");
    // Each entry is name=contents in hex, so the comparison is byte for byte and also catches an
    // added, removed or renamed file.
    auto snapshot = [&] {
        QStringList out;
        for (const QString& f : files().split(' ')) out << f + "=" + QString::fromLatin1(readFile(path(f)).toHex());
        return out;
    };
    const QStringList before = snapshot();

    // A file named like a log whose text is not one: translate must fail on its start time and
    // change nothing.
    KvrProcess text({"translate", "--overwrite", notALog});
    ASSERT_TRUE(text.waitForExit(Deadline));
    EXPECT_EQ(text.exitCode(), 1);
    EXPECT_TRUE(text.output().contains("Translation failed: the start time of 3_KVR_0471_notes.BIN"))
        << said(text).toStdString();
    EXPECT_EQ(snapshot(), before);

    // The run gets 3000 as its file size limit together with --overwrite, so it fails part-way
    // through replacing the existing outputs, and the snapshot must still match exactly.
    KvrProcess* full = translate({"--lines", "100", "--overwrite"}, 3000);
    EXPECT_EQ(full->exitCode(), 1);
    // The text stops at ".0", so it matches whichever numbered output the write failed on.
    EXPECT_TRUE(full->output().contains("Translation failed: cannot write 0_KVR_0471_120000.0"))
        << said(*full).toStdString();
    EXPECT_EQ(snapshot(), before);
}

// Without --overwrite every output is checked before the first is written; --lines must make
// at least one record per file.
TEST_F(KvrTranslateFault, ExistingOutputsAndLineCountsAreRefused)
{
    writeFile(path("0_KVR_0471_120000.001"), "mine");
    writeFile(path("0_KVR_0471_120000.002"), "mine");
    writeFile(path("0_KVR_0471_120000.009"), "mine too");
    KvrProcess* p = translate({"--lines", "100"});
    EXPECT_EQ(p->exitCode(), 1);
    // All the clashes are named in one message before anything is written, not only the first one
    // found.
    EXPECT_TRUE(p->output().contains(
        "kvr: 0_KVR_0471_120000.001 and 0_KVR_0471_120000.002 exist and were not overwritten; nothing written"))
        << said(*p).toStdString();
    EXPECT_EQ(files(), "0_KVR_0471_120000.001 0_KVR_0471_120000.002 0_KVR_0471_120000.009 0_KVR_0471_120000.BIN");
    EXPECT_EQ(readFile(path("0_KVR_0471_120000.001")), "mine");

    // 0 and -3 lie outside the range and are refused even with --overwrite, before any existing
    // output is touched.
    for (const char* lines : {"0", "-3"}) {
        p = translate({"--overwrite", "--lines", lines});
        EXPECT_EQ(p->exitCode(), 1);
        EXPECT_TRUE(p->output().contains("--lines must lie between 1 and 99999")) << said(*p).toStdString();
        EXPECT_EQ(files(), "0_KVR_0471_120000.001 0_KVR_0471_120000.002 0_KVR_0471_120000.009 0_KVR_0471_120000.BIN");
    }

    // With --overwrite and a valid count the existing .001 is replaced by translated output whose
    // first line names the .000 file, while .009 keeps "mine too".
    p = translate({"--overwrite", "--lines", "100"});
    EXPECT_EQ(p->exitCode(), 0) << said(*p).toStdString();
    EXPECT_TRUE(readFile(path("0_KVR_0471_120000.001")).startsWith("DOS file : 0_KVR_0471_120000.000\r\n"));
    EXPECT_EQ(readFile(path("0_KVR_0471_120000.009")), "mine too") << "not an output of this log";
}

// A FIFO or a link to /dev/zero named as a data file or a log: every command that reads one
// refuses it at once, naming it, and writes nothing.
TEST_F(UnusualFilesTest, DataFilesThatAreNoRegularFilesAreRefusedByEveryCommand)
{
    // Two FIFOs and two links to /dev/zero, each named as a data file and as a log. A FIFO with no
    // writer blocks an open for reading and /dev/zero never ends, so a command that reads either
    // would wait or spin.
    const QString fifo = home() + "/KVR_0936_fifo.TXT";
    const QString zero = home() + "/KVR_0936_zero.TXT";
    const QString fifoLog = home() + "/0_KVR_0471_fifo.BIN";
    const QString zeroLog = home() + "/0_KVR_0471_zero.BIN";
    ASSERT_TRUE(makeFifo(fifo));
    ASSERT_TRUE(makeFifo(fifoLog));
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    ASSERT_TRUE(QFile::link("/dev/zero", zeroLog));
    const QString out = home() + "/out";
    // Four commands on each of the two data names, eight runs, each of which must end within the
    // deadline, exit 1 and name the file. The two logs follow with translate alone.
    for (const QString& file : {fifo, zero}) {
        for (const QStringList& command :
             {QStringList{"read"}, QStringList{"plot", "-o", out + ".png"}, QStringList{"export", "-o", out + ".nc"},
              QStringList{"export", "--format", "csv", "-o", out + ".csv"}}) {
            SCOPED_TRACE((command.join(' ') + " " + file).toStdString());
            KvrProcess p(command + QStringList{file});
            ASSERT_TRUE(p.waitForExit(Deadline)) << "waits or spins on the file";
            EXPECT_EQ(p.exitCode(), 1) << said(p).toStdString();
            EXPECT_TRUE(p.output().contains(file + " is not a regular file: it was not read."))
                << said(p).toStdString();
        }
    }
    for (const QString& log : {fifoLog, zeroLog}) {
        SCOPED_TRACE(log.toStdString());
        KvrProcess p({"translate", "--lines", "100", log});
        ASSERT_TRUE(p.waitForExit(Deadline)) << "waits or spins on the log";
        EXPECT_EQ(p.exitCode(), 1) << said(p).toStdString();
        // Only the notice is matched, not the path before it.
        EXPECT_TRUE(p.output().contains(" is not a regular file: it was not read.")) << said(p).toStdString();
    }
    EXPECT_TRUE(isFifo(fifo));
    // No output of any command, and no hidden temporary of one, may exist under home.
    EXPECT_EQ(QDir(home()).entryList({"out*", ".out*"}, QDir::Files | QDir::Hidden | QDir::System), QStringList())
        << "nothing written";
}

// A name written in Latin-1 ("café" with the single byte E9), which is no UTF-8: every command
// and the program's own command line open the file by the name it has.
TEST_F(UnusualFilesTest, AFileNameThatIsNotUtf8IsOpenedByEveryCommand)
{
    const QString folder = home() + "/data";
    QDir().mkpath(folder);
    // The name is built from bytes, with E9 as a single byte, so it is no valid UTF-8.
    const QByteArray rawName = QFile::encodeName(folder) + "/KVR_0936_caf\xE9.TXT";
    const QString name = platform::fileNameFromBytes(rawName);
    // The round trip from bytes to QString and back must give the very same bytes, or every later
    // check would open a different name.
    ASSERT_EQ(platform::fileNameBytes(name), rawName);
    writeFile(name,
              "#\ta\tb\tc\td\t01/02/2023\t12:00:00\te\t0.5\t\r\n#\ta\tb\tc\td\t01/02/2023\t12:00:01\te\t0.7\t\r\n");
    ASSERT_EQ(QDir(folder).entryList(QDir::Files).size(), 0) << "Qt lists the name only when it is UTF-8";

    KvrProcess read({"read", name});
    ASSERT_TRUE(read.waitForExit(Deadline));
    EXPECT_EQ(read.exitCode(), 0) << said(read).toStdString();
    EXPECT_TRUE(read.output().contains("01/02/2023\t12:00:01\t0.7")) << said(read).toStdString();

    for (const QStringList& command :
         {QStringList{"plot", "-o", home() + "/p.png"}, QStringList{"export", "-o", home() + "/p.nc"},
          QStringList{"export", "--format", "csv", "-o", home() + "/p.csv"}}) {
        SCOPED_TRACE(command.join(' ').toStdString());
        KvrProcess p(command + QStringList{name});
        ASSERT_TRUE(p.waitForExit(Deadline));
        EXPECT_EQ(p.exitCode(), 0) << said(p).toStdString();
        // The path after -o is each command's output; more than 50 bytes shows that a real file
        // was written.
        EXPECT_GT(QFileInfo(command[command.indexOf("-o") + 1]).size(), 50);
    }
    // The second record's 01/02/2023 12:00:01 comes out as 2023-02-01T12:00:01Z with the value
    // 0.7, so the CSV holds the whole file read under its raw name.
    EXPECT_TRUE(readFile(home() + "/p.csv").endsWith("2023-02-01T12:00:01Z,0.7\n"));

    // `kvrstudio FILE`: the read puts the name, byte for byte, at the head of the recent files.
    qputenv("KVR_STUDIO_QUIT_AFTER_MS", "4000");
    KvrProcess studio({name}, 0, QStringLiteral(KVR_BINARY_DIR "/apps/kvrstudio"));
    qunsetenv("KVR_STUDIO_QUIT_AFTER_MS");
    ASSERT_TRUE(studio.waitForExit(Deadline)) << said(studio).toStdString();
    EXPECT_EQ(studio.exitCode(), 0) << said(studio).toStdString();
    // The recent files list must hold the raw bytes, E9 included, as its first entry.
    EXPECT_TRUE(readFile(paths::setupDir() + "/recent.ini").contains("File1=" + rawName + "\r\n"))
        << readFile(paths::setupDir() + "/recent.ini").toStdString();
}

// The outputs of every command and the settings file, named in Latin-1 ("café" with the single
// byte E9) or put in a folder so named: each gets its name byte for byte, whole, and no
// temporary is left beside it.
TEST_F(UnusualFilesTest, AnOutputWhoseNameIsNotUtf8IsWrittenUnderThatName)
{
    // The folder is made by mkdir from raw bytes, so its name on disk is the Latin-1 one, not a
    // UTF-8 encoding of it.
    const QByteArray rawFolder = QFile::encodeName(home()) + "/caf\xE9";
    ASSERT_EQ(::mkdir(rawFolder.constData(), 0700), 0);
    const QString folder = platform::fileNameFromBytes(rawFolder);
    // cafe is a path inside that folder whose last part is Latin-1 as well; each output adds its
    // own extension to it.
    const QString cafe = folder + "/" + platform::fileNameFromBytes("caf\xE9");
    const QString data = home() + "/KVR_0936_a.TXT";
    writeFile(data,
              "#\ta\tb\tc\td\t01/02/2023\t12:00:00\te\t0.5\t\r\n#\ta\tb\tc\td\t01/02/2023\t12:00:01\te\t0.7\t\r\n");
    // The log sits in the Latin-1 folder, so translate writes its outputs there.
    const QString log = folder + "/0_KVR_0471_120000.BIN";
    writeFile(log, Simulator::syntheticLog(4, 0, 2));
    // Home is listed through platform::folderEntries, since QDir leaves out a non-UTF-8 name such
    // as this folder's.
    QStringList before = platform::folderEntries(home());
    before.sort();

    // Each case's write runs a kvr command and returns empty on exit 0 within the deadline, or
    // else the process output as the failure text.
    auto command = [](const QStringList& args) {
        return [args] {
            KvrProcess p(args);
            return p.waitForExit(Deadline) && p.exitCode() == 0 ? QString() : said(p);
        };
    };
    // Each case holds a writer, the path it must create and bytes its contents must contain.
    // "\x89HDF" opens an HDF5 file, the form NetCDF-4 files take, and "\x89PNG" opens a PNG file.
    const struct {
        const char* what;
        std::function<QString()> write;  // what went wrong, empty when nothing did
        QString output;
        QByteArray holds;
    } cases[] = {
        {"export CSV", command({"export", "--format", "csv", "-o", cafe + ".csv", data}), cafe + ".csv",
         "2023-02-01T12:00:01Z,0.7\n"},
        {"export NetCDF", command({"export", "-o", cafe + ".nc", data}), cafe + ".nc", "\x89HDF"},
        {"plot PNG", command({"plot", "-o", cafe + ".png", data}), cafe + ".png", "\x89PNG"},
        {"translation into the folder", command({"translate", "--lines", "100", log}),
         folder + "/0_KVR_0471_120000.000", "0_KVR_0471_120000.000"},
        {"settings file",
         [&] {
             try {
                 // The settings case uses IniFile directly on a Latin-1 name; an Error becomes the
                 // failure text.
                 IniFile(cafe + ".ini").writeString("Display 1", "Form Name", "Mooring");
                 return QString();
             } catch (const Error& e) {
                 return e.text();
             }
         },
         cafe + ".ini", "[Display 1]\r\nForm Name=Mooring\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString failure = c.write();
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        // The output is read by its raw name, so a file written under any other encoding of the
        // name does not count here.
        EXPECT_TRUE(readFile(c.output).contains(c.holds)) << readFile(c.output).left(200).toStdString();
        const QStringList names = platform::folderEntries(folder);
        EXPECT_TRUE(names.contains(QFileInfo(c.output).fileName())) << names.join(' ').toStdString();
        // No entry in the folder may start with a dot, so no temporary of any case is left; the
        // test itself writes no dotted name there.
        for (const QString& name : names) EXPECT_FALSE(name.startsWith('.')) << "left behind: " << name.toStdString();
    }
    QStringList after = platform::folderEntries(home());
    after.sort();
    // Home must list what it did before: every output went into the Latin-1 folder, so a file or
    // folder under a re-encoded name would show here as a new entry.
    EXPECT_EQ(after, before) << "no file or folder of another name";
}
