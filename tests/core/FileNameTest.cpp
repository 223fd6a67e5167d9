#include <gtest/gtest.h>
#include <QByteArray>
#include <QString>

#include "core/Platform.h"

using namespace kvr;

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
