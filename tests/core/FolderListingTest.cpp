/*
 * Checks the pieces the file chooser lists and filters with. listFolder reads a folder into
 * FolderEntry records, folders first. NameFilter, splitFilters and withExtensionOf parse filter
 * strings such as "PNG image (*.png)", test names against them and swap a name's extension when
 * the type changes. Names that are not UTF-8 go in through platform::fileNameFromBytes and are
 * compared back as bytes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLocale>

#include "core/FolderListing.h"
#include "core/Platform.h"
#include "support/TestSupport.h"

using namespace kvr;

namespace {
class FolderListing : public test::HomeTest {};
}  // namespace

// A folder as the chooser lists it: folders (and links to them) first, names in the order a
// person reads them, a name that is not UTF-8 by its own bytes, hidden names only when asked.
TEST_F(FolderListing, ListsEveryEntryByItsBytesFoldersFirst)
{
    const QString folder = home() + QStringLiteral("/list");
    const QByteArray base = platform::fileNameBytes(folder) + '/';
    const auto make = [&](const QByteArray& name, const QByteArray& content) {
        test::writeFile(platform::fileNameFromBytes(base + name), content);
    };
    make("caf\xE9.TXT", "12345");
    make("alpha10.txt", "");
    make("Alpha9.txt", "");
    make("zeta.txt", "");
    make(".hidden", "");
    // POSIX calls on the raw byte path put the Latin-1 folder name on disk unchanged.
    ASSERT_EQ(::mkdir(base + "Sub", 0755), 0);
    ASSERT_EQ(::mkdir(base + "\xE9t\xE9", 0755), 0);
    // link-to-sub must sort among the folders, while dangling, pointing nowhere, must list as a
    // file.
    ASSERT_EQ(::symlink("Sub", base + "link-to-sub"), 0);
    ASSERT_EQ(::symlink("gone", base + "dangling"), 0);

    // The order depends on the default locale, so it is pinned to British English and put back to
    // the system locale after the listing.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    const std::vector<FolderEntry> entries = listFolder(folder);
    QLocale::setDefault(QLocale::system());
    QList<QByteArray> names;
    for (const FolderEntry& e : entries) names.append(platform::fileNameBytes(e.name));
    // Folders come first, then files. Alpha9 precedes alpha10 because case is set aside and digit
    // runs compare as numbers.
    const QList<QByteArray> expected = {"\xE9t\xE9",   "link-to-sub", "Sub",      "Alpha9.txt",
                                        "alpha10.txt", "caf\xE9.TXT", "dangling", "zeta.txt"};
    EXPECT_EQ(names, expected);
    ASSERT_EQ(entries.size(), size_t(expected.size()));
    EXPECT_TRUE(entries[1].folder);  // a link to a folder is one
    EXPECT_EQ(entries[5].size, 5);   // the Latin-1 name's own file
    EXPECT_EQ(entries[6].size, -1);  // a dangling link: a file without size
    EXPECT_FALSE(entries[6].folder);
    EXPECT_GT(entries[5].modified, 0);
    // The Latin-1 byte is shown as é, though the entry's own name differs; a plain ASCII name is
    // shown as it is.
    EXPECT_EQ(platform::fileNameForDisplay(entries[5].name), QString::fromUtf8("caf\xC3\xA9.TXT"));
    EXPECT_NE(platform::fileNameForDisplay(entries[5].name), entries[5].name);
    EXPECT_EQ(platform::fileNameForDisplay(entries[7].name), entries[7].name);

    // Passing true adds .hidden; a missing folder lists as empty instead of failing.
    const std::vector<FolderEntry> all = listFolder(folder, true);
    EXPECT_EQ(all.size(), entries.size() + 1);
    EXPECT_TRUE(listFolder(folder + QStringLiteral("/missing")).empty());
}

TEST_F(FolderListing, FiltersMatchNamesCaseAsideAndNameTheirExtension)
{
    // The text in brackets holds the patterns, matched against the whole name with case set aside.
    // extension() gives the first pattern's suffix, or empty when that suffix is a wildcard. [ab]
    // is not matched as literal text, though its text is still the extension.
    const struct {
        const char* filter;
        const char* name;
        bool matches;
        const char* extension;
    } cases[] = {
        {"PNG image (*.png)", "chart.png", true, "png"},
        {"PNG image (*.png)", "CHART.PNG", true, "png"},
        {"PNG image (*.png)", "chart.png.txt", false, "png"},
        {"PNG image (*.png)", "chartpng", false, "png"},
        {"Data (*.TXT *.000)", "0_KVR_0471_120000.000", true, "TXT"},
        {"Data (*.TXT *.000)", "KVR_0936.txt", true, "TXT"},
        {"Data (*.TXT *.000)", "KVR_0936.nc", false, "TXT"},
        {"Logs (KVR_????.*)", "KVR_0936.TXT", true, ""},
        {"Logs (KVR_????.*)", "KVR_09366.TXT", false, ""},
        {"All Files (*)", "anything at all", true, ""},
        {"", "anything at all", true, ""},
        {"*.csv", "out.csv", true, "csv"},
        {"Brackets (*.[ab])", "x.[ab]", false, "[ab]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.filter) + " / " + c.name);
        const NameFilter f(QString::fromUtf8(c.filter));
        EXPECT_EQ(f.matches(QString::fromUtf8(c.name)), c.matches);
        EXPECT_EQ(f.extension(), QString::fromUtf8(c.extension));
    }
    // An empty string still yields one filter, All Files (*); ";;" separates filters.
    EXPECT_EQ(splitFilters({}), QStringList{"All Files (*)"});
    EXPECT_EQ(splitFilters("A (*.a);;B (*.b)"), (QStringList{"A (*.a)", "B (*.b)"}));
}

// A save chooser's name follows the type picked, and only when it ends as the old type does.
TEST_F(FolderListing, ANameTakesTheExtensionOfTheTypePicked)
{
    const NameFilter png("PNG image (*.png)"), pdf("PDF document (*.pdf)"), all("All Files (*)");
    // The extension changes only when the name ends with the old type's extension, case aside, and
    // something comes before it. A type with no extension on either side leaves the name alone,
    // and only the last suffix of a.b.png is replaced.
    const struct {
        const char* name;
        const NameFilter& from;
        const NameFilter& to;
        const char* expected;
    } cases[] = {
        {"chart.png", png, pdf, "chart.pdf"}, {"chart.PNG", png, pdf, "chart.pdf"},
        {"chart.txt", png, pdf, "chart.txt"}, {"chart", png, pdf, "chart"},
        {".png", png, pdf, ".png"},           {"chart.png", png, all, "chart.png"},
        {"chart.png", all, pdf, "chart.png"}, {"a.b.png", png, pdf, "a.b.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(withExtensionOf(QString::fromUtf8(c.name), c.from, c.to), QString::fromUtf8(c.expected));
    }
}
