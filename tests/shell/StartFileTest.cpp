// `kvrstudio FILE`, as the desktop's "Open with" starts it.
#include <QDir>
#include <QFile>

#include "ShellTest.h"
#include "core/AppState.h"
#include "core/Platform.h"
#include "core/RecentFiles.h"
#include "link/LinkTestSupport.h"
#include "link/ui/SELECTION_4.h"

using namespace kvr;
using namespace kvr::ui;

TEST_F(ShellTest, FileGivenAtStartIsReadAfterTheSettingsAndRestoresTheUserDisplay)
{
    writeSettings("[Instrument]\r\nType=5\r\n[Display 1]\r\nForm Screens=1\r\nForm Style 1=MDIScroll\r\n");
    // A relative name counts from the folder the program was started in.
    const QString folder = test::fixture(QStringLiteral("datafiles/data"));
    main().show();
    main().OpenAtStart(QStringLiteral("0_KVR_0471_120000.000"), folder);
    ASSERT_TRUE(test::runUntil([] { return state().Samples.SampleCount > 0; }, 10000));
    settle();
    EXPECT_EQ(state().Samples.SampleCount, 2);
    EXPECT_EQ(childNames(), QStringList({"MDIScroll"}));
    EXPECT_EQ(main().StatusPanel(1)->text(),
              QDir::toNativeSeparators(folder + QStringLiteral("/0_KVR_0471_120000.000")));
    EXPECT_TRUE(main().FileOpen1->isEnabled());
    // The welcome page still follows.
    EXPECT_TRUE(test::runUntil([this] { return child<TSelection4>() != nullptr; }, 10000));
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(ShellTest, FileGivenAtStartThatCannotBeReadIsReportedAsOpenFileReportsIt)
{
    main().show();
    const QString missing = home() + QStringLiteral("/Data/KVR_0915_missing.TXT");
    main().OpenAtStart(missing, home());
    ASSERT_TRUE(test::runUntil([this] { return !errors.isEmpty(); }, 10000));
    guard([&] { main().FileOpen1Accept(QDir::toNativeSeparators(missing)); });
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors[0], errors[1]);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Cannot open ") + QDir::toNativeSeparators(missing) + ": "))
        << errors[0].toStdString();
    EXPECT_TRUE(main().isVisible());
    EXPECT_TRUE(main().FileOpen1->isEnabled());
    EXPECT_TRUE(test::runUntil([this] { return child<TSelection4>() != nullptr; }, 10000));
}

// A name written in Latin-1 (the byte E9, no UTF-8): read at the start, kept in the recent files
// byte for byte, and read again from there.
TEST_F(ShellTest, AFileNameThatIsNotUtf8IsReadAtTheStartAndFromTheRecentFiles)
{
    const QByteArray raw = QFile::encodeName(home()) + "/KVR_0936_caf\xE9.TXT";
    const QString name = platform::fileNameFromBytes(raw);
    test::writeFile(
        name, "#\ta\tb\tc\td\t01/02/2023\t12:00:00\te\t0.5\t\r\n#\ta\tb\tc\td\t01/02/2023\t12:00:01\te\t0.7\t\r\n");

    main().show();
    main().OpenAtStart(name, home());
    ASSERT_TRUE(test::runUntil([] { return state().Samples.SampleCount == 2; }, 10000))
        << errors.join('\n').toStdString();
    // Held by its bytes, shown with its Latin-1 letters (not as a replacement character).
    EXPECT_EQ(main().status(1), QDir::toNativeSeparators(name));
    EXPECT_TRUE(main().StatusPanel(1)->text().endsWith(QString::fromUtf8("/KVR_0936_caf\xC3\xA9.TXT")))
        << main().StatusPanel(1)->text().toStdString();
    EXPECT_TRUE(test::readFile(recentFilesFile()).contains("File1=" + raw + "\r\n"));
    EXPECT_TRUE(main().RecentFiles[0]->text().endsWith(QString::fromUtf8("caf\xC3\xA9.TXT")))
        << main().RecentFiles[0]->text().toStdString();

    main().FileOpen1Accept(test::writeDeployment(home(), 10, 3));
    ASSERT_NE(state().Samples.SampleCount, 2);
    main().RecentFiles[1]->trigger();
    ASSERT_TRUE(test::runUntil([] { return state().Samples.SampleCount == 2; }, 10000))
        << errors.join('\n').toStdString();
    EXPECT_EQ(main().status(1), QDir::toNativeSeparators(name));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}
