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

// Reports a fixed stack of child windows to the writer.
class StackHost : public test::RecordingHost {
public:
    QList<ChildWindowInfo> childWindowsLastFirst() const override { return children; }
    QList<ChildWindowInfo> children;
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

// The mode is the read's argument: the flags in the state steer only ReadIniFile, which reads
// them and leaves UserDisplayRequest at 0. The first read alone takes the display number.
TEST_F(SettingsRead, TheModeSaysWhetherToResetAndRestoreTheFlagsOnlyForReadIniFile)
{
    test::writeFile(paths::settingsFile(),
                    "[Display]\r\nIndex=2\r\n[Instrument]\r\nType=5\r\n[Display 2]\r\nForm Screens=1\r\n"
                    "Form Style 1=MDIGraph\r\n");
    const struct {
        bool explicitRead, reset, restore;
    } cases[] = {{true, false, false},  {true, true, false},  {true, false, true},  {true, true, true},
                 {false, false, false}, {false, true, false}, {false, false, true}, {false, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.explicitRead ? "readSettings" : "ReadIniFile") << ", reset " << c.reset
                                        << ", restore " << c.restore);
        resetState();
        host_.opened.clear();
        auto& s = state();
        s.ChannelNames = {QStringLiteral("kept unless reset")};
        if (c.explicitRead) {
            // Flags that say the opposite of the mode.
            s.ResetOnRead = c.reset ? 0 : 1;
            s.UserDisplayRequest = c.restore ? 0 : 1;
            readSettings({c.reset, c.restore});
            EXPECT_EQ(s.ResetOnRead, c.reset ? 0 : 1);
            EXPECT_EQ(s.UserDisplayRequest, c.restore ? 0 : 1);
        } else {
            s.ResetOnRead = c.reset ? 1 : 0;
            s.UserDisplayRequest = c.restore ? 1 : 0;
            ReadIniFile();
            EXPECT_EQ(s.ResetOnRead, c.reset ? 1 : 0);
            EXPECT_EQ(s.UserDisplayRequest, 0);
        }
        EXPECT_EQ(s.ChannelNames.isEmpty(), c.reset);
        EXPECT_EQ(host_.opened.size(), c.restore ? 1 : 0);
        EXPECT_EQ(s.InstrumentFamily, 5);
        EXPECT_EQ(s.UserDisplayIndex, 2);
        EXPECT_EQ(s.IndexLoaded, 1);
        // Later reads keep the display in use.
        s.UserDisplayIndex = 1;
        readSettings({});
        EXPECT_EQ(s.UserDisplayIndex, 1);
    }
}

// The two windows of the fixture, every key with a value of its own, so that a key written or
// read in another key's place shows.
QList<WindowLayout> fixtureWindows()
{
    const WindowLayout scroll{.Style = "MDIScroll",
                              .ActionFlag = 5,
                              .Color = 12632256,
                              .FontName = "Courier New",
                              .FontCharset = 2,
                              .FontColor = 255,
                              .FontSize = 10,
                              .FontStyle = 1,
                              .Top = 11,
                              .Left = 12,
                              .Width = 400,
                              .Height = 300};
    // A graph window stores no colour.
    const WindowLayout graph{.Style = "MDIGraph",
                             .ActionFlag = 6,
                             .Color = 0,
                             .FontName = "Times New Roman",
                             .FontCharset = 186,
                             .FontColor = 65280,
                             .FontSize = 9,
                             .FontStyle = 4,
                             .Top = 21,
                             .Left = 22,
                             .Width = 350,
                             .Height = 250};
    return {scroll, graph};
}

// The settings file's format, pinned by a file that holds every key of a user display of two
// windows: read into the layouts, and written back byte for byte.
TEST_F(SettingsRead, TwoWindowDisplayIsReadAndWrittenAsTheFixtureFile)
{
    const QByteArray fixture = test::readFile(test::fixture("core/data/two_window_display.ini"));
    ASSERT_FALSE(fixture.isEmpty());
    const QList<WindowLayout> want = fixtureWindows();

    test::writeFile(paths::settingsFile(), fixture);
    LoadUserDisplay(1);
    EXPECT_EQ(state().ComPortNumber, 3);
    EXPECT_EQ(state().InstrumentFamily, 7);
    EXPECT_EQ(host_.userDisplayCaption(1), "Mooring A");
    EXPECT_EQ(host_.userDisplayCaption(2), "User Display 2");
    ASSERT_EQ(host_.opened.size(), 2);
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k + 1);
        const WindowLayout& got = host_.opened[k];
        EXPECT_EQ(got.Style, want[k].Style);
        EXPECT_EQ(got.ActionFlag, want[k].ActionFlag);
        EXPECT_EQ(got.Color, want[k].Color);
        EXPECT_EQ(got.FontName, want[k].FontName);
        EXPECT_EQ(got.FontCharset, want[k].FontCharset);
        EXPECT_EQ(got.FontColor, want[k].FontColor);
        EXPECT_EQ(got.FontSize, want[k].FontSize);
        EXPECT_EQ(got.FontStyle, want[k].FontStyle);
        EXPECT_EQ(got.Top, want[k].Top);
        EXPECT_EQ(got.Left, want[k].Left);
        EXPECT_EQ(got.Height, want[k].Height);
        EXPECT_EQ(got.Width, want[k].Width);
    }

    // The same display saved into a new file.
    QFile::remove(paths::settingsFile());
    StackHost writer;
    setHost(&writer);
    writer.setUserDisplayCaption(1, "Mooring A");
    state().ComPortNumber = 3;
    state().InstrumentFamily = 7;
    state().ActionFlags = {want[0].ActionFlag, want[1].ActionFlag};
    writer.children = {{ChildWindowInfo::Scroll, 1, want[0], {}}, {ChildWindowInfo::Graph, 2, want[1], {}}};
    writer.children[1].layout.Color = 8421504;  // not stored for a graph
    SaveUserDisplay(1);
    EXPECT_EQ(test::readFile(paths::settingsFile()), fixture);
}
