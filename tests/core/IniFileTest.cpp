/*
 * Checks IniFile against KVRSTUDIO.INI under the test home. It covers integer parsing,
 * case-insensitive reads with defaults, writes that touch only their own line or section, one-byte
 * text encoding, the Error for an unwritable file, and lookups that stay right as writes shift
 * lines. Each test reads back through a fresh IniFile or readFile to see what reached the disk.
 */
#include <sys/stat.h>
#include <QDir>
#include <QFile>

#include "core/Error.h"
#include "core/IniFile.h"
#include "support/TestSupport.h"

using namespace kvr;
using kvr::test::readFile;
using kvr::test::writeFile;

class IniFileTest : public kvr::test::HomeTest {
protected:
    QString path() const { return home() + "/Setup/KVRSTUDIO.INI"; }
};

// Blanks around the number are ignored, and $ or 0x starts hexadecimal. Hex wraps into 32 bits, so
// $FFFFFFFF is -1. Decimal outside the int32 range, more than eight hex digits, a bare prefix or
// any trailing text give nullopt.
TEST(IniInteger, ParsesLikeTheProfileReader)
{
    struct Case {
        const char* text;
        std::optional<qint32> value;
    } cases[] = {
        {"12", 12},
        {"-7", -7},
        {" 42 ", 42},
        {"$1F", 31},
        {"0x1f", 31},
        {"0X10", 16},
        {"$FFFFFFFF", -1},
        {"-16777208", -16777208},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"12abc", std::nullopt},
        {"1.5", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"$123456789", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseIniInteger(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST_F(IniFileTest, ReadsCaseInsensitivelyWithDefaults)
{
    // Section and key names match case aside, and blanks around key and value are trimmed. A value
    // that does not parse falls back to the default, as do a missing key, a missing section and a
    // missing file.
    writeFile(path(),
              "[display]\r\nINDEX=2\r\n[Display 1]\r\nForm Name = Mooring A \r\nform screens=$3\r\n"
              "Bad=twelve\r\n[Other]\r\nIndex=9\r\n");
    const IniFile ini(path());
    EXPECT_EQ(ini.readInteger("Display", "Index", 1), 2);
    EXPECT_EQ(ini.readString("DISPLAY 1", "form name", "x"), "Mooring A");  // blank inside the key kept
    EXPECT_EQ(ini.readInteger("Display 1", "Form Screens", 0), 3);
    EXPECT_EQ(ini.readInteger("Display 1", "Bad", 5), 5);
    EXPECT_EQ(ini.readInteger("Display 1", "Missing", 7), 7);
    EXPECT_EQ(ini.readInteger("No Section", "Index", 8), 8);
    EXPECT_EQ(IniFile(home() + "/none.ini").readString("A", "B", "def"), "def");
}

TEST_F(IniFileTest, WritingOneKeyKeepsEveryOtherLine)
{
    // An existing key keeps its place but takes the call's spelling. A new key goes after the
    // section's last key and before the blank line. A new section is appended, and the comment
    // survives.
    writeFile(path(), "; operator's note\r\n[Display]\r\nIndex=1\r\n\r\n[Instrument]\r\nComPort=3\r\nType=2\r\n");
    IniFile ini(path());
    ini.writeInteger("instrument", "comport", 5);
    ini.writeString("Display 2", "Form Name", "Deep mooring");
    ini.writeInteger("Display", "Extra Key", 4);
    EXPECT_EQ(readFile(path()),
              "; operator's note\r\n[Display]\r\nIndex=1\r\nExtra Key=4\r\n\r\n[Instrument]\r\ncomport=5\r\nType=2\r\n"
              "[Display 2]\r\nForm Name=Deep mooring\r\n");
    EXPECT_EQ(IniFile(path()).readString("display 2", "FORM NAME", ""), "Deep mooring");
}

TEST_F(IniFileTest, EightBitTextRoundTrips)
{
    IniFile ini(path());
    ini.writeString("Display 1", "Form Name", QString::fromUtf8("Bouée €"));
    // Each character is stored as one byte, é as E9 and € as 80 as in Windows-1252, and reading
    // maps them back.
    EXPECT_EQ(readFile(path()), QByteArray("[Display 1]\r\nForm Name=Bou\xE9"
                                           "e \x80\r\n"));
    EXPECT_EQ(IniFile(path()).readString("Display 1", "Form Name", ""), QString::fromUtf8("Bouée €"));
}

TEST_F(IniFileTest, UnwritableFolderReportsUnableToWrite)
{
    if (geteuid() == 0) {
        // root ignores permission bits: use a folder that does not exist instead.
        IniFile ini(home() + "/Missing/KVRSTUDIO.INI");
        try {
            ini.writeInteger("Display", "Index", 1);
            FAIL() << "write succeeded";
        } catch (const Error& e) {
            EXPECT_TRUE(e.text().startsWith("Unable to write to ")) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains("KVRSTUDIO.INI"));
        }
        return;
    }
    // 0500 leaves the folder readable but not writable. The mode is put back to 0700 afterwards,
    // which the non-fatal EXPECT_THROW does not skip.
    chmod(QFile::encodeName(home() + "/Setup").constData(), 0500);
    IniFile ini(path());
    EXPECT_THROW(ini.writeInteger("Display", "Index", 1), Error);
    chmod(QFile::encodeName(home() + "/Setup").constData(), 0700);
}

// Lookups go through an index built once per load; it must stay right as writes insert lines
// into earlier sections and add new ones.
TEST_F(IniFileTest, LookupsStayRightAcrossWritesThatMoveLines)
{
    // The first x wins over X=shadowed, and the second [A] is never read, so z is invisible and
    // keys lists only x.
    writeFile(path(), "[A]\r\nx=1\r\nX=shadowed\r\n; note\r\n[b]\r\ny=2\r\n[A]\r\nz=in a repeated section\r\n[C]\r\n");
    IniFile ini(path());
    EXPECT_EQ(ini.readString("a", "X", ""), "1") << "the first of a repeated key";
    EXPECT_FALSE(ini.valueExists("A", "z")) << "a repeated section is not read";
    EXPECT_EQ(ini.keys("a"), (QStringList{"x"}));
    EXPECT_TRUE(ini.keys("C").isEmpty());
    EXPECT_TRUE(ini.keys("none").isEmpty());
    EXPECT_EQ(ini.sections(), (QStringList{"A", "b", "C"})) << "file order, a repeated section once";

    // NEW=33 lands after X=shadowed, before the comment. B finds [b] and keeps its header, w goes
    // under the empty [C], and D is appended. The last write gives new's line the spelling NEW.
    ini.writeString("A", "new", "3");  // inserted after x=..., every later line moves
    ini.writeString("B", "y", "22");
    ini.writeString("c", "w", "4");
    ini.writeString("D", "v", "5");
    ini.writeString("a", "NEW", "33");
    // The object written through and a fresh load from disk must agree.
    for (const IniFile& f : {ini, IniFile(path())}) {
        EXPECT_EQ(f.readString("A", "x", ""), "1");
        EXPECT_EQ(f.readString("A", "new", ""), "33");
        EXPECT_EQ(f.readString("B", "Y", ""), "22");
        EXPECT_EQ(f.readString("C", "w", ""), "4");
        EXPECT_EQ(f.readString("D", "v", ""), "5");
        EXPECT_EQ(f.keys("A"), (QStringList{"x", "NEW"}));
        EXPECT_EQ(f.sections(), (QStringList{"A", "b", "C", "D"}));
    }
    EXPECT_EQ(readFile(path()),
              "[A]\r\nx=1\r\nX=shadowed\r\nNEW=33\r\n; note\r\n[b]\r\ny=22\r\n[A]\r\nz=in a repeated section\r\n"
              "[C]\r\nw=4\r\n[D]\r\nv=5\r\n");
}
