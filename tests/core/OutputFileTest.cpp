// Every output goes to a temporary file beside its name and takes the name only when whole:
// never through a link, into a FIFO or over one of its inputs, never over a name another
// writer took meanwhile unless it may replace, never with a hole a failed write left.
#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include "core/OutputFile.h"
#include "core/Platform.h"
#include "support/TestSupport.h"

using namespace kvr;
using kvr::test::readFile;
using kvr::test::writeFile;

namespace {

// Each test gets a fresh home from HomeTest. SetUp places the output name inside its own folder,
// and the input and victim files outside it, so folder() sees only what an open or commit leaves
// behind. The victim is what links point at, and every case checks that its text stays "victim".
class OutputFileTest : public kvr::test::HomeTest {
protected:
    void SetUp() override
    {
        HomeTest::SetUp();
        folder_ = home() + "/out";
        QDir().mkpath(folder_);
        name_ = folder_ + "/out.txt";
        input_ = home() + "/input.txt";
        writeFile(input_, "input");
        victim_ = home() + "/victim.txt";
        writeFile(victim_, "victim");
    }
    // Hidden and system entries are listed too, sorted by name, so a leftover hidden temporary
    // changes the list and fails any comparison with it.
    QStringList folder() const
    {
        return QDir(folder_).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                       QDir::Name);
    }

    QString folder_, name_, input_, victim_;
};

// Input makes the output name the input's own path. InputByAnotherName is a hard link to the input
// under the output name, so only a check of file identity, not of path text, can tell that it is
// the input.
enum Obstacle { Free, Regular, LinkToFile, DanglingLink, Folder, Fifo, Input, InputByAnotherName };

}  // namespace

TEST_F(OutputFileTest, TheNameGetsACompleteFileOrNothing)
{
    // This path is never created. The dangling link points at it, and the last check of each case
    // fails if an open wrote through the link and made it.
    const QString gone = home() + "/gone.txt";
    // Only Regular depends on overwrite: Exists without it and Opened with it. Every other
    // obstacle is refused the same way either way.
    const struct {
        Obstacle obstacle;
        FileStatus status, statusOverwriting;
    } cases[] = {
        {Free, FileStatus::Opened, FileStatus::Opened},
        {Regular, FileStatus::Exists, FileStatus::Opened},
        {LinkToFile, FileStatus::IsLink, FileStatus::IsLink},
        {DanglingLink, FileStatus::IsLink, FileStatus::IsLink},
        {Folder, FileStatus::NotRegular, FileStatus::NotRegular},
        {Fifo, FileStatus::NotRegular, FileStatus::NotRegular},
        {Input, FileStatus::SameAsInput, FileStatus::SameAsInput},
        {InputByAnotherName, FileStatus::SameAsInput, FileStatus::SameAsInput},
    };
    for (const auto& c : cases) {
        for (const bool overwrite : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "obstacle " << c.obstacle << (overwrite ? ", overwrite" : ""));
            // Each case rebuilds the folder and the input, because an earlier case may have left a
            // folder, FIFO, link or hard link at the output name.
            QDir(folder_).removeRecursively();
            QDir().mkpath(folder_);
            writeFile(input_, "input");
            QString name = folder_ + "/out.txt";
            switch (c.obstacle) {
                case Free: break;
                case Regular: writeFile(name, "old"); break;
                case LinkToFile: ASSERT_TRUE(QFile::link(victim_, name)); break;
                case DanglingLink: ASSERT_TRUE(QFile::link(gone, name)); break;
                case Folder: ASSERT_TRUE(QDir().mkpath(name)); break;
                case Fifo: ASSERT_EQ(::mkfifo(QFile::encodeName(name).constData(), 0600), 0); break;
                case Input: name = input_; break;
                case InputByAnotherName:
                    ASSERT_EQ(::link(QFile::encodeName(input_).constData(), QFile::encodeName(name).constData()), 0);
                    break;
            }
            // The listing before the open lets a refusal be checked as leaving the folder exactly
            // as it was, with no temporary added.
            const QStringList before = folder();
            OutputFile out;
            const FileResult r = out.open(name, {overwrite, {input_}});
            EXPECT_EQ(r.status, overwrite ? c.statusOverwriting : c.status) << r.message.toStdString();
            // On success the bytes go to the temporary, and only commit puts them under the name.
            // For Regular with overwrite, "whole" therefore replaces "old".
            if (r.ok()) {
                out.device().write("whole");
                ASSERT_TRUE(out.commit().ok());
                EXPECT_EQ(readFile(name), "whole");
            } else {
                // The message must name the path in native separators, so the user can see which
                // file was refused.
                EXPECT_TRUE(r.message.contains(QDir::toNativeSeparators(name))) << r.message.toStdString();
                EXPECT_EQ(folder(), before) << "nothing added";
            }
            EXPECT_EQ(readFile(input_), "input");
            EXPECT_EQ(readFile(victim_), "victim");
            EXPECT_FALSE(QFile::exists(gone));
        }
    }
}

// Both opens succeed on the free name because each writes its own temporary. The second commits
// first, so the first commit finds the name taken. Without overwrite it returns Exists and
// "second" stays. With overwrite "first" replaces it. Either way the folder ends with only
// out.txt, so neither temporary is left.
TEST_F(OutputFileTest, OfTwoWritersTheLaterFailsUnlessItMayReplace)
{
    for (const bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "overwrite" : "no overwrite");
        QFile::remove(name_);
        OutputFile first, second;
        ASSERT_TRUE(first.open(name_, {overwrite, {}}).ok());
        ASSERT_TRUE(second.open(name_, {overwrite, {}}).ok());
        first.device().write("first");
        second.device().write("second");
        ASSERT_TRUE(second.commit().ok());
        const FileResult r = first.commit();
        if (overwrite) {
            EXPECT_TRUE(r.ok()) << r.message.toStdString();
            EXPECT_EQ(readFile(name_), "first");
        } else {
            EXPECT_EQ(r.status, FileStatus::Exists) << r.message.toStdString();
            EXPECT_EQ(readFile(name_), "second");
        }
        EXPECT_EQ(folder(), QStringList{"out.txt"});
    }
}

// The loop runs once ending in commit and once in abandon. Both must leave "old" in place and no
// temporary in the folder.
TEST_F(OutputFileTest, AFailedWriteFailsTheCommitAndKeepsTheOldFile)
{
    writeFile(name_, "old");
    const QByteArray big(100000, 'x');
    for (const bool commit : {true, false}) {
        OutputFile out;
        ASSERT_TRUE(out.open(name_, {true, {}}).ok());
        {
            // The flush runs while the size limit is in scope, so the 100000 bytes reach the file
            // and fail there, not after the limit is lifted.
            const test::FileSizeLimit full(4096);
            out.device().write(big);
            out.flush();
        }
        // Later writes would fit, but the file already has a hole.
        out.device().write("tail");
        EXPECT_EQ(out.writeError(), "File too large");
        if (commit) {
            const FileResult r = out.commit();
            EXPECT_EQ(r.status, FileStatus::Failed);
            EXPECT_TRUE(r.message.contains(name_) && r.message.contains("File too large")) << r.message.toStdString();
        } else {
            out.abandon();
        }
        EXPECT_EQ(readFile(name_), "old");
        EXPECT_EQ(folder(), QStringList{"out.txt"});
    }
}

// A process started and waited for gives a pid of a process that has ended. It is used to name a
// temporary whose writer is gone.
TEST_F(OutputFileTest, TemporariesOfProcessesThatEndedGoAtTheNextOpen)
{
    QProcess ended;
    ended.start("/bin/true");
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 deadPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    const qint64 self = QCoreApplication::applicationPid();
    auto exists = [](const QString& path) { return platform::entryKind(path) != platform::EntryKind::Missing; };

    // The second name is Latin-1 ("café" with the single byte E9), no UTF-8.
    for (const QString& file : {QString("out.txt"), platform::fileNameFromBytes("caf\xE9.txt")}) {
        // The trace prints the name's raw bytes, because the second name has no UTF-8 form.
        SCOPED_TRACE(platform::fileNameBytes(file).toStdString());
        const QString name = folder_ + "/" + file;
        OutputFile held;
        ASSERT_TRUE(held.open(name, {true, {}}).ok());
        const QString hidden = "." + file + ".";
        // A temporary carrying this process's own pid is stale too, as long as no open OutputFile
        // holds it. Only held's temporary must survive.
        const QStringList stale{hidden + QString("%1-1a").arg(deadPid), hidden + QString("%1-2b").arg(self)};
        // The init process runs; the others only look alike.
        const QStringList kept{hidden + "1-3c", hidden + "9", ".other.txt.99999999-4d", file + ".99999999-5e"};
        for (const QString& n : stale + kept) writeFile(folder_ + "/" + n, "");

        QStringList expected;
        for (const QString& n : stale) expected << folder_ + "/" + n;
        // staleTemporaries returns full paths in no promised order, so both lists are sorted
        // before comparing.
        QStringList found = staleTemporaries(name);
        found.sort();
        expected.sort();
        EXPECT_EQ(found, expected);

        // A second open on the same name removes the stale temporaries, keeps every look-alike,
        // and keeps the temporary that held still writes.
        OutputFile next;
        ASSERT_TRUE(next.open(name, {true, {}}).ok());
        for (const QString& n : stale) EXPECT_FALSE(exists(folder_ + "/" + n)) << n.toStdString();
        for (const QString& n : kept) EXPECT_TRUE(exists(folder_ + "/" + n)) << n.toStdString();
        EXPECT_TRUE(exists(held.temporaryName())) << "this process's own output stays";
    }
}
