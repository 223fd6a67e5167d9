#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QByteArray>
#include <QFile>
#include <QString>

#include "core/IniFile.h"
#include "core/Paths.h"
#include "core/Platform.h"
#include "support/TestSupport.h"

using namespace kvr;
using kvr::test::readFile;

namespace {
class RootFolder : public kvr::test::HomeTest {};
}  // namespace

// Whatever bytes a name holds come back from the program's form of it; a name that is UTF-8
// reads as Qt reads it.
TEST(FileNames, EveryNameComesBackByteForByte)
{
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"ASCII", "/data/KVR_0936_a.TXT"},       {"UTF-8", "/data/caf\xC3\xA9 \xF0\x9F\x8C\x8A.TXT"},
        {"Latin-1", "/data/caf\xE9.TXT"},        {"Latin-1 only", "\xE9\xE8\xFF\x80"},
        {"cut-off sequence", "a\xC3"},           {"sequence cut by ASCII", "\xE2\x82z"},
        {"overlong slash", "\xC0\xAF"},          {"encoded surrogate", "\xED\xA0\x80"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80"}, {"valid after invalid", "\xE9\xC3\xA9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = platform::fileNameFromBytes(c.bytes);
        EXPECT_EQ(platform::fileNameBytes(name), c.bytes);
        const bool utf8 = QString::fromUtf8(c.bytes).toUtf8() == c.bytes;
        EXPECT_EQ(name == QString::fromUtf8(c.bytes), utf8);
    }
    // A real surrogate pair is a character, never escaped bytes.
    EXPECT_EQ(platform::fileNameBytes(QString::fromUtf8("\xF0\x9F\x8C\x8A")), QByteArray("\xF0\x9F\x8C\x8A"));
}

// A program root named in Latin-1 (KVR_STUDIO_HOME, or a home folder, with the byte E9): its
// folders are made and the settings written there, not in a folder of another name.
TEST_F(RootFolder, WhoseNameIsNotUtf8HoldsTheFoldersAndSettings)
{
    const QByteArray raw = QFile::encodeName(home()) + "/caf\xE9";
    QStringList expected = platform::folderEntries(home()) << platform::fileNameFromBytes("caf\xE9");
    expected.sort();
    qputenv("KVR_STUDIO_HOME", raw);
    ASSERT_TRUE(paths::ensureFolders());
    IniFile(paths::settingsFile()).writeString("Instrument", "Type", "7");
    EXPECT_EQ(readFile(platform::fileNameFromBytes(raw + "/Setup/KVRSTUDIO.INI")), "[Instrument]\r\nType=7\r\n");
    for (const char* folder : {"/Data/0471", "/Manuals"}) {
        struct stat st {};
        EXPECT_TRUE(::stat((raw + folder).constData(), &st) == 0 && S_ISDIR(st.st_mode)) << folder;
    }
    QStringList entries = platform::folderEntries(home());
    entries.sort();
    EXPECT_EQ(entries, expected) << "no folder of another name";
}
