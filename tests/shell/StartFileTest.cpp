// `kvrstudio FILE`, as the desktop's "Open with" starts it.
#include <QDir>

#include "ShellTest.h"
#include "core/AppState.h"
#include "link/LinkTestSupport.h"
#include "link/ui/SELECTION_4.h"

using namespace kvr;
using namespace kvr::ui;

TEST_F(ShellTest, FileGivenAtStartIsReadAfterTheSettingsAndRestoresTheUserDisplay)
{
    writeSettings("[Instrument]\r\nType=5\r\n[Display 1]\r\nForm Screens=1\r\nForm Style 1=MDIScroll\r\n");
    // A relative name counts from the folder the program was started in.
    const QString folder = test::fixture(QStringLiteral("datafiles/data"));
    ASSERT_TRUE(QDir::setCurrent(folder));
    main().show();
    main().OpenAtStart(QStringLiteral("0_KVR_0471_120000.000"));
    QDir::setCurrent(home());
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
    main().OpenAtStart(missing);
    ASSERT_TRUE(test::runUntil([this] { return !errors.isEmpty(); }, 10000));
    guard([&] { main().FileOpen1Accept(QDir::toNativeSeparators(missing)); });
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors[0], errors[1]);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Cannot open the file"))) << errors[0].toStdString();
    EXPECT_TRUE(main().isVisible());
    EXPECT_TRUE(main().FileOpen1->isEnabled());
    EXPECT_TRUE(test::runUntil([this] { return child<TSelection4>() != nullptr; }, 10000));
}
