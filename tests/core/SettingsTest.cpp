#include <QFile>

#include "core/AppState.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "support/TestSupport.h"

using namespace kvr;

namespace {
// Keeps the layout of every window the restore asks for.
class LayoutHost : public test::RecordingHost {
public:
    void openWindowByName(const QString&) override { opened.append(state().PendingLayout); }
    QList<WindowLayout> opened;
};

class SettingsRead : public test::HomeTest {
protected:
    void SetUp() override
    {
        HomeTest::SetUp();
        setHost(&host_);
        state().ResetOnRead = 0;
    }
    LayoutHost host_;
};
}  // namespace

// A window count beyond the windows stored is bounded by them: only the positions with keys
// are restored, each with the documented default for every key it lacks.
TEST_F(SettingsRead, OnlyWindowsWithKeysAreRestoredWithDefaultsForTheRest)
{
    test::writeFile(paths::settingsFile(),
                    "[Display 1]\r\nForm Screens=7\r\nform top 5=40\r\nForm Style 2=MDIGraph\r\nForm Width 2=500\r\n"
                    "Form Left 07=9\r\nForm Top 9=1\r\n");
    LoadUserDisplay(1);
    EXPECT_EQ(state().LayoutScreenCount, 7);
    ASSERT_EQ(host_.opened.size(), 2) << "positions 2 and 5; \"07\" is not how 7 is asked for, 9 is past the count";
    const WindowLayout& graph = host_.opened[0];
    EXPECT_EQ(graph.Style, "MDIGraph");
    EXPECT_EQ(graph.Width, 500);
    EXPECT_EQ(graph.Height, 240);
    EXPECT_EQ(graph.Top, 0);
    const WindowLayout& scroll = host_.opened[1];
    EXPECT_EQ(scroll.Style, "MDIScroll");
    EXPECT_EQ(scroll.Top, 40);
    EXPECT_EQ(scroll.Left, 0);
    EXPECT_EQ(scroll.Width, 320);
    EXPECT_EQ(scroll.Color, 16777215);
    EXPECT_EQ(scroll.FontName, "Arial");
    EXPECT_EQ(scroll.FontCharset, 1);
    EXPECT_EQ(scroll.FontSize, 8);

    // A count far beyond any screen, and no window stored: nothing to restore.
    test::writeFile(paths::settingsFile(), "[Display 1]\r\nForm Screens=100000\r\n");
    host_.opened.clear();
    LoadUserDisplay(1);
    EXPECT_TRUE(host_.opened.isEmpty());
    EXPECT_EQ(state().UserDisplayRequest, 0);
}
