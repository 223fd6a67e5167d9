// What the program writes never goes through a symbolic link, never waits on a FIFO and never
// takes a name it was not meant to: every obstacle is a real link, folder or FIFO.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <functional>

#include "core/SafeFile.h"
#include "support/TestSupport.h"

using namespace kvr;
using kvr::test::readFile;
using kvr::test::writeFile;

namespace {

class SafeFileTest : public kvr::test::HomeTest {
protected:
    void SetUp() override
    {
        HomeTest::SetUp();
        name_ = home() + "/out.txt";
        victim_ = home() + "/victim.txt";
        writeFile(victim_, "victim");
    }
    void TearDown() override
    {
        if (fifoHolder_ >= 0) ::close(fifoHolder_);
        HomeTest::TearDown();
    }
    // A FIFO whose both ends this test holds (O_RDWR), so that an open that waited for the other
    // end would not wait here: a regression shows as bytes in the FIFO, not as a hung suite.
    void makeFifo()
    {
        ASSERT_EQ(::mkfifo(QFile::encodeName(name_).constData(), 0600), 0);
        fifoHolder_ = ::open(QFile::encodeName(name_).constData(), O_RDWR | O_NONBLOCK);
        ASSERT_GE(fifoHolder_, 0);
    }
    QByteArray fifoBytes() const
    {
        char buf[64];
        const ssize_t n = ::read(fifoHolder_, buf, sizeof buf);
        return n > 0 ? QByteArray(buf, n) : QByteArray();
    }

    QString name_;
    QString victim_;
    int fifoHolder_ = -1;
};

enum Obstacle { Free, Regular, LinkToFile, DanglingLink, Folder, Fifo };

}  // namespace

TEST_F(SafeFileTest, EveryOpenForWritingRefusesLinksAndSpecialFiles)
{
    using Open = std::function<FileResult(QFile&, const QString&)>;
    const struct {
        const char* name;
        Open open;
    } opens[] = {
        {"createNew", [](QFile& f, const QString& p) { return createNew(f, p); }},
        {"openForWrite", [](QFile& f, const QString& p) { return openForWrite(f, p, false); }},
        {"openForWrite overwrite", [](QFile& f, const QString& p) { return openForWrite(f, p, true); }},
        {"openForUpdate", [](QFile& f, const QString& p) { return openForUpdate(f, p); }},
    };
    const struct {
        Obstacle obstacle;
        FileStatus status[4];  // for each open above
    } cases[] = {
        {Free, {FileStatus::Opened, FileStatus::Opened, FileStatus::Opened, FileStatus::Opened}},
        {Regular, {FileStatus::Exists, FileStatus::Exists, FileStatus::Opened, FileStatus::Opened}},
        {LinkToFile, {FileStatus::IsLink, FileStatus::IsLink, FileStatus::IsLink, FileStatus::IsLink}},
        {DanglingLink, {FileStatus::IsLink, FileStatus::IsLink, FileStatus::IsLink, FileStatus::IsLink}},
        {Folder, {FileStatus::NotRegular, FileStatus::NotRegular, FileStatus::NotRegular, FileStatus::NotRegular}},
        {Fifo, {FileStatus::NotRegular, FileStatus::NotRegular, FileStatus::NotRegular, FileStatus::NotRegular}},
    };
    const QString missing = home() + "/elsewhere/new.txt";
    for (const auto& c : cases) {
        for (int o = 0; o < 4; ++o) {
            SCOPED_TRACE(::testing::Message() << "obstacle " << c.obstacle << ", " << opens[o].name);
            QDir(home() + "/elsewhere").removeRecursively();
            QFile::remove(name_);
            QDir(name_).removeRecursively();
            if (fifoHolder_ >= 0) {
                ::close(fifoHolder_);
                fifoHolder_ = -1;
            }
            switch (c.obstacle) {
                case Free: break;
                case Regular: writeFile(name_, "old"); break;
                case LinkToFile: ASSERT_TRUE(QFile::link(victim_, name_)); break;
                case DanglingLink: ASSERT_TRUE(QFile::link(missing, name_)); break;
                case Folder: ASSERT_TRUE(QDir().mkpath(name_)); break;
                case Fifo: makeFifo(); break;
            }
            QFile f;
            const FileResult r = opens[o].open(f, name_);
            EXPECT_EQ(r.status, c.status[o]) << r.message.toStdString();
            EXPECT_EQ(f.isOpen(), r.ok());
            if (r.ok()) {
                EXPECT_TRUE(r.message.isEmpty());
                EXPECT_EQ(f.write("new"), 3);
                f.close();
                // overwrite empties, update keeps and writes over the start.
                EXPECT_EQ(readFile(name_), "new");
            } else {
                EXPECT_TRUE(r.message.contains(name_)) << r.message.toStdString();
            }
            EXPECT_EQ(readFile(victim_), "victim");
            EXPECT_FALSE(QFile::exists(missing)) << "a dangling link made its target";
            if (c.obstacle == Fifo) {
                EXPECT_EQ(fifoBytes(), QByteArray());
            }
            if (c.obstacle == LinkToFile || c.obstacle == DanglingLink) {
                EXPECT_FALSE(QFileInfo(name_).symLinkTarget().isEmpty()) << "the link itself stays";
            }
        }
    }
}

TEST_F(SafeFileTest, ReadingRefusesSpecialFilesWithoutWaiting)
{
    makeFifo();
    QFile f;
    FileResult r = openForRead(f, name_);
    EXPECT_EQ(r.status, FileStatus::NotRegular);
    EXPECT_TRUE(r.message.contains(name_) && r.message.contains("not a regular file")) << r.message.toStdString();

    // A link to a regular file is read through: reading cannot harm what it points to.
    const QString link = home() + "/link.txt";
    ASSERT_TRUE(QFile::link(victim_, link));
    QFile g;
    r = openForRead(g, link);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(g.readAll(), "victim");

    QFile h;
    EXPECT_EQ(openForRead(h, home() + "/none.txt").status, FileStatus::Failed);
}
