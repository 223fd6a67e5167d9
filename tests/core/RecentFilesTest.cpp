/*
 * These tests cover the recent-files list at three levels. withRecentFile updates a list in
 * memory. recentFilesText and parseRecentFiles turn a list into section-and-key text and back.
 * readRecentFiles and writeRecentFiles keep that text in recent.ini under the setup folder.
 */
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

#include "core/Error.h"
#include "core/Paths.h"
#include "core/RecentFiles.h"
#include "support/TestSupport.h"

using namespace kvr;

// An opened file goes first and an earlier copy of it is removed. Empty entries are dropped and
// the list is cut to eight. Reopening "8" in a full list moves it to the front, keeping eight
// entries.
TEST(RecentFiles, NewestFirstWithoutRepeatsAtMostEight)
{
    const struct {
        QStringList before;
        const char* opened;
        QStringList after;
    } cases[] = {
        {{}, "/d/a.txt", {"/d/a.txt"}},
        {{"/d/a.txt", "/d/b.txt"}, "/d/b.txt", {"/d/b.txt", "/d/a.txt"}},
        {{"/d/a.txt", "", "/d/b.txt"}, "/d/c.txt", {"/d/c.txt", "/d/a.txt", "/d/b.txt"}},
        {{"1", "2", "3", "4", "5", "6", "7", "8"}, "9", {"9", "1", "2", "3", "4", "5", "6", "7"}},
        {{"1", "2", "3", "4", "5", "6", "7", "8"}, "8", {"8", "1", "2", "3", "4", "5", "6", "7"}},
    };
    for (const auto& c : cases) EXPECT_EQ(withRecentFile(c.before, c.opened), c.after) << c.opened;
}

TEST(RecentFiles, TextRoundTripsAndForeignLinesAreIgnored)
{
    const QStringList list{"/data/ä b=c.txt", "C:\\KVR\\x.txt"};
    EXPECT_EQ(recentFilesText(list),
              QByteArray("[Recent Files]\r\nFile1=/data/\xc3\xa4 b=c.txt\r\nFile2=C:\\KVR\\x.txt\r\n"));
    EXPECT_EQ(parseRecentFiles(recentFilesText(list)), list);
    // Only the section whose name matches "Recent Files", ignoring case, is read, and "file2"
    // counts as File2. The first File1 wins over "/again". File9, FileX and the empty File3 are
    // dropped. The result follows the key numbers, giving "/a" then "/b".
    EXPECT_EQ(parseRecentFiles("[Other]\r\nFile1=/no\r\n[recent files]\nfile2=/b\nFile1=/a\nFile9=/x\nFileX=/y\n"
                               "File1=/again\nFile3=\n"),
              QStringList({"/a", "/b"}));
    EXPECT_TRUE(parseRecentFiles("garbage\xff\n=x\n").isEmpty());
}

class RecentFilesFile : public test::HomeTest {};

TEST_F(RecentFilesFile, StoredBesideTheSettingsNeverThroughALink)
{
    EXPECT_TRUE(readRecentFiles().isEmpty());
    writeRecentFiles({"/a", "/b"});
    EXPECT_EQ(recentFilesFile(), paths::setupDir() + "/recent.ini");
    EXPECT_EQ(readRecentFiles(), QStringList({"/a", "/b"}));
    EXPECT_FALSE(QFile::exists(paths::settingsFile()));  // KVRSTUDIO.INI is not touched

    // A link in the file's place is refused and what it points to stays as it was.
    const QString target = home() + "/elsewhere.txt";
    test::writeFile(target, "keep");
    QFile::remove(recentFilesFile());
    ASSERT_TRUE(QFile::link(target, recentFilesFile()));
    // The refusal throws Error, and the check below shows no hidden ".recent.ini" temporary is
    // left beside the settings.
    EXPECT_THROW(writeRecentFiles({"/c"}), Error);
    EXPECT_EQ(test::readFile(target), "keep");
    EXPECT_EQ(QDir(paths::setupDir()).entryList(QDir::Hidden | QDir::Files).filter(".recent.ini").size(), 0);
}
