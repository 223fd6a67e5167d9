#include <QTimer>

#include "DisplayFixture.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "core/ui/VclColor.h"

namespace kvr::test {
namespace {

using UserDisplay = DisplayTest;

struct Seen {
    QString style;
    ChildWindowInfo::Kind kind;
    qint32 mask;
    QRect geometry;
    WindowLayout layout;
};

QList<Seen> windows(ui::TMainForm& frame)
{
    QList<Seen> out;
    for (QMdiSubWindow* sub : frame.mdiArea()->subWindowList(QMdiArea::CreationOrder)) {
        auto* dw = dynamic_cast<ui::DisplayWindow*>(sub->widget());
        if (!dw) continue;
        const ChildWindowInfo info = dw->windowInfo();
        out.append({sub->widget()->objectName(), info.kind, state().ActionFlags[info.screenNumber - 1], sub->geometry(),
                    info.layout});
    }
    return out;
}

TEST_F(UserDisplay, SaveThenLoadGivesTheSameWindows)
{
    labels(7, 4);
    fill(30, 8);
    auto& p = state().PendingLayout;
    p.Top = 10, p.Left = 20, p.Width = 400, p.Height = 300;
    p.Color = 0x80FFFF;
    p.FontName = "Courier New", p.FontCharset = 0, p.FontColor = 0x0000FF, p.FontSize = 10, p.FontStyle = 1;
    ui::TMDIScroll* s1 = openScroll(1 | 4);
    p.Top = 50, p.Left = 330, p.Width = 360, p.Height = 280;
    ui::TMDIGraph* g1 = openGraph(4 | 8 | 16);
    frame().ScrollDisplay1Click();
    ui::TMDIScroll* s2 = lastChild<ui::TMDIScroll>();
    s2->Action(8)->trigger();
    EXPECT_EQ(s1->objectName(), "MDIScroll");
    EXPECT_EQ(s2->objectName(), "MDIScroll_1");
    EXPECT_EQ(g1->objectName(), "MDIGraph");
    EXPECT_EQ(s1->AdvStringGrid1->font().family(), "Courier New");
    EXPECT_EQ(ui::fromQColor(s1->AdvStringGrid1->palette().color(QPalette::Base)), 0x80FFFF);

    const QList<Seen> before = windows(frame());
    ASSERT_EQ(before.size(), 3);
    SaveUserDisplay(1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    state().ResetOnRead = 0;  // as after a file was read: the buffer stays
    LoadUserDisplay(1);
    const QList<Seen> after = windows(frame());
    ASSERT_EQ(after.size(), 3);
    // Restored from the end of the frame's list: the last window comes back first.
    for (int i = 0; i < 3; ++i) {
        const Seen& b = before[2 - i];
        const Seen& a = after[i];
        EXPECT_TRUE(a.style.startsWith(b.kind == ChildWindowInfo::Scroll ? "MDIScroll" : "MDIGraph")) << i;
        EXPECT_EQ(a.kind, b.kind) << i;
        EXPECT_EQ(a.mask, b.mask) << i;
        EXPECT_EQ(a.geometry, b.geometry) << i;
        EXPECT_EQ(a.layout.Color, b.layout.Color) << i;
        EXPECT_EQ(a.layout.FontName, b.layout.FontName) << i;
        EXPECT_EQ(a.layout.FontCharset, b.layout.FontCharset) << i;
        EXPECT_EQ(a.layout.FontColor, b.layout.FontColor) << i;
        EXPECT_EQ(a.layout.FontSize, b.layout.FontSize) << i;
        EXPECT_EQ(a.layout.FontStyle, b.layout.FontStyle) << i;
    }
    EXPECT_EQ(after[1].layout.Color, 0);                     // graph: colour 0 ...
    EXPECT_EQ(after[1].layout.FontColor, ui::clWindowText);  // ... and the main window's font
    EXPECT_EQ(after[2].layout.FontName, "Courier New");
    auto* scroll = lastChild<ui::TMDIScroll>();
    EXPECT_EQ(scroll->ColCount(), 4);
    EXPECT_EQ(scroll->RowCount(), 31);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// Closing the frame while Open File restores a long user display stops the restore at its next
// window, and the display stored in the file stays whole.
TEST_F(UserDisplay, ClosingDuringARestoreStopsItAndKeepsTheStoredDisplay)
{
    constexpr int Stored = 60;
    QByteArray display = "[Display 1]\r\nForm Name=Long\r\nForm Screens=" + QByteArray::number(Stored) + "\r\n";
    for (int k = 1; k <= Stored; ++k) {
        const QByteArray n = QByteArray::number(k);
        // A channel shown: its window fills itself and lets messages run, as operators' do.
        display += "Form Style " + n + "=MDIScroll\r\nAction Flag " + n + "=1\r\nForm Top " + n + "=" + n + "\r\n";
    }
    writeFile(paths::settingsFile(), "[Display]\r\nIndex=1\r\n[Instrument]\r\nComPort=1\r\nType=1\r\n" + display);
    const QString data = home() + "/KVR_0936_one.TXT";
    writeFile(data, "#\ta\tb\tc\td\t01/02/2023\t12:00:00\te\t0.5\t\r\n");

    // Closes the frame, as its close box would, once the restore has opened a few windows.
    int atClose = -1;
    QTimer closer;
    closer.setInterval(0);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        const int open = int(frame().mdiArea()->subWindowList().size());
        if (open < 3) return;
        closer.stop();
        atClose = open;
        frame().close();
    });
    closer.start();
    frame().FileOpen1Accept(data);
    closer.stop();
    ASSERT_GE(atClose, 3) << "the restore never reached three windows";
    // The window being made when the close came may still be finished.
    EXPECT_LE(int(frame().mdiArea()->subWindowList().size()), atClose + 1);
    const QByteArray file = readFile(paths::settingsFile());
    EXPECT_TRUE(file.endsWith(display)) << file.toStdString();
    EXPECT_EQ(state().UserDisplayRequest, 0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

}  // namespace
}  // namespace kvr::test
