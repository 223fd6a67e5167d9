/*
 * Tests the scroll display window, a table with Date and Time columns followed by one column for
 * each ticked channel entry, using the DisplayTest fixture. Each test first sets channel labels
 * and buffered samples with labels() and fill(). It then opens a window, either through the
 * frame's menu click or through openScroll with a restored mask, and drives the window's numbered
 * actions. Entry k is bit k-1 of the mask, and each window's mask sits in state().ActionFlags at
 * its screen number minus one. Column widths pass between windows through the column sizes file,
 * and the font and colour dialogs feed the layout that windowInfo() reports.
 */
#include <QDir>
#include <QHeaderView>
#include <QMdiSubWindow>

#include "DisplayFixture.h"
#include "core/IniFile.h"
#include "core/Paths.h"

namespace kvr::test {
namespace {

using ScrollWindow = DisplayTest;

// From the menu the window starts as one empty column over a header row and one data row. Ticking
// entry 1 fills five rows newest first, so row r holds sample 5 - r: row 1 shows 4.0 and row 5
// shows 0.0.
TEST_F(ScrollWindow, MenuWindowIsEmptyUntilFirstChannelThenShowsNewestFirst)
{
    labels(7, 4);
    fill(5, 8);
    frame().ScrollDisplay1Click();
    ui::TMDIScroll* w = lastChild<ui::TMDIScroll>();
    ASSERT_TRUE(w);
    EXPECT_EQ(state().DefaultPlacement, 0);
    EXPECT_EQ(w->windowTitle(), "Scroll Window");
    EXPECT_EQ(frame().mdiArea()->activeSubWindow()->widget(), w);
    EXPECT_EQ(frame().mdiArea()->activeSubWindow()->geometry(), QRect(0, 0, 320, 240));
    EXPECT_EQ(w->ColCount(), 1);
    EXPECT_EQ(w->RowCount(), 2);
    EXPECT_EQ(w->Cells(0, 0), "");
    EXPECT_EQ(w->ColWidth(0), 44);
    EXPECT_EQ(w->AdvStringGrid1->toolTip(), "Right Click for sensor list.");
    // Menu texts keep a space before the unit separator, while column headers drop it
    // ("SPEED;M/SEC").
    EXPECT_EQ(w->Action(1)->text(), "SPEED ;M/SEC");
    EXPECT_EQ(w->Action(8)->text(), "SOS ;M/SEC");
    // With eight channels filled, the ninth entry is hidden.
    EXPECT_FALSE(w->Action(9)->isVisible());

    w->Action(1)->trigger();
    EXPECT_EQ(headers(w), (QStringList{"Date", "Time", "SPEED;M/SEC"}));
    ASSERT_EQ(w->RowCount(), 6);
    for (int r = 1; r <= 5; ++r) {
        const int i = 5 - r;  // newest row on top
        EXPECT_EQ(w->Cells(0, r), "15/10/2015");
        EXPECT_EQ(w->Cells(1, r), rowTime(i));
        EXPECT_EQ(w->Cells(2, r), QStringLiteral("%1.0").arg(i));
    }
    EXPECT_TRUE(w->Action(1)->isChecked());
    EXPECT_EQ(w->mask(), 1);
    EXPECT_EQ(w->DataUpdateFlag, 1);
}

TEST_F(ScrollWindow, ColumnsFollowSlotOrderAndTogglingRestoresTheSameTable)
{
    labels(7, 4);
    fill(3, 8);
    ui::TMDIScroll* w = openScroll();
    // Entries are ticked in the order 5, 2, 3, yet the columns come out in entry order 2, 3, 5,
    // and the mask is bits 1, 2 and 4.
    for (int k : {5, 2, 3}) w->Action(k)->trigger();
    EXPECT_EQ(headers(w), (QStringList{"Date", "Time", "DIRECTION;DEG", "PRESSURE;DBAR", "CONDUCTIVITY;MS/CM"}));
    EXPECT_EQ(w->Cells(2, 1), "2.1");
    EXPECT_EQ(w->Cells(3, 1), "2.2");
    EXPECT_EQ(w->Cells(4, 3), "0.4");
    EXPECT_EQ(w->mask(), 2 + 4 + 16);
    EXPECT_EQ(w->DataNumberArray()[4], 4);
    EXPECT_EQ(w->DataNumberArray()[0], 30);

    const QStringList before = headers(w);
    const int rows = w->RowCount();
    // Unticking and reticking entry 3 must rebuild the same headers, row count and cells.
    w->Action(3)->trigger();
    EXPECT_EQ(headers(w), (QStringList{"Date", "Time", "DIRECTION;DEG", "CONDUCTIVITY;MS/CM"}));
    EXPECT_EQ(w->DataNumberArray()[2], 30);
    w->Action(3)->trigger();
    EXPECT_EQ(headers(w), before);
    EXPECT_EQ(w->RowCount(), rows);
    EXPECT_EQ(w->Cells(3, 3), "0.2");

    // The last channel off: three columns over one row, nothing refilled.
    for (int k : {2, 3, 5}) w->Action(k)->trigger();
    EXPECT_EQ(w->mask(), 0);
    EXPECT_EQ(w->DataUpdateFlag, 0);
    EXPECT_EQ(w->ColCount(), 3);
    EXPECT_EQ(w->RowCount(), 2);
}

TEST_F(ScrollWindow, RowCountFollowsTheBuffer)
{
    labels(2, 11);
    struct Case {
        int appended;
        int dataRows;
        QString newest;
    } cases[] = {{0, 1, ""}, {1, 1, "0.0"}, {1500, 1439, "1499.0"}};
    for (const Case& c : cases) {
        fill(c.appended, 1);
        ui::TMDIScroll* w = openScroll(1);
        EXPECT_EQ(w->RowCount(), c.dataRows + 1) << c.appended;
        EXPECT_EQ(w->Cells(2, 1), c.newest) << c.appended;
        if (c.appended > 1) {
            EXPECT_EQ(w->Cells(2, c.dataRows), QString::number(c.appended - 1439) + ".0");
        }
    }
}

TEST_F(ScrollWindow, SensorListsShowOnlyWhereChannelsAre)
{
    struct Case {
        int channels;
        bool list2, list3;
    } cases[] = {{0, false, false}, {10, false, false}, {11, true, false}, {21, true, true}, {30, true, true}};
    for (const Case& c : cases) {
        namedChannels(c.channels);
        ui::TMDIScroll* w = openScroll();
        EXPECT_EQ(w->SensorList21->menuAction()->isVisible(), c.list2) << c.channels;
        EXPECT_EQ(w->SensorList31->menuAction()->isVisible(), c.list3) << c.channels;
        int visible2 = 0;
        for (int k = 11; k <= 20; ++k) visible2 += w->Action(k)->isVisible();
        if (c.channels == 11) {
            EXPECT_EQ(visible2, 1);
        }
        if (c.channels == 0) {
            EXPECT_EQ(w->Action(1)->text(), "Action1");
        }
    }
}

TEST_F(ScrollWindow, RestoredMaskRunsOnlyEnabledEntries)
{
    labels(7, 2);  // two channels
    fill(4, 2);
    // Bit 3: entry 4 has no channel and stays disabled. Bit 10: entry 11 heads its list and
    // runs with no channel behind it; the table must not read past the channel tables.
    ui::TMDIScroll* w = openScroll(1 | 8 | 1024);
    EXPECT_FALSE(w->Action(4)->isEnabled());
    EXPECT_FALSE(w->Action(4)->isChecked());
    // Bit 3 (value 8) is dropped because entry 4 is disabled, bit 10 (value 1024) is kept, and the
    // pending layout's flag is cleared after the restore.
    EXPECT_EQ(w->mask(), 1 | 1024);
    EXPECT_EQ(state().PendingLayout.ActionFlag, 0);
    EXPECT_EQ(headers(w), (QStringList{"Date", "Time", "SPEED;M/SEC", ""}));
    EXPECT_EQ(w->RowCount(), 5);
}

TEST_F(ScrollWindow, MasksOfAllThirtyEntries)
{
    namedChannels(30);
    fill(2, 30);
    ui::TMDIScroll* w = openScroll();
    w->Action(30)->trigger();
    // Entry 30 alone is bit 29, which is 536870912.
    EXPECT_EQ(w->mask(), 536870912);
    EXPECT_EQ(headers(w).last(), "C29;U29");
    w->Action(30)->trigger();

    // 1073741823 is 2^30 - 1, all thirty entries, so the table has 30 channel columns plus Date
    // and Time, 32 in all.
    ui::TMDIScroll* all = openScroll(1073741823);
    EXPECT_EQ(all->mask(), 1073741823);
    EXPECT_EQ(all->ColCount(), 32);
    EXPECT_EQ(all->Cells(31, 1), "1.29");
    // Each window has its own mask entry, indexed by its screen number.
    EXPECT_EQ(state().ActionFlags.size(), state().ScreenCounter);
    // The first window's entry 30 was unticked again, so its mask is 0, and the second window took
    // the next screen number.
    EXPECT_EQ(state().ActionFlags[w->ScreenNumber - 1], 0);
    EXPECT_EQ(all->ScreenNumber, w->ScreenNumber + 1);
}

TEST_F(ScrollWindow, WindowsShareColumnWidthsThroughTheFile)
{
    labels(7, 4);
    fill(3, 8);
    ui::TMDIScroll* a = openScroll(1 | 2);
    ui::TMDIScroll* b = openScroll(1 | 2);
    a->AdvStringGrid1->setColumnWidth(2, 137);
    // The column size handler writes the new width to the file under "Time Scroll" and Col2. The
    // other window reads the file only when it rebuilds its table on a toggle.
    a->AdvStringGrid1ColumnSize();
    EXPECT_EQ(IniFile(paths::colSizesFile()).readInteger("Time Scroll", "Col2", -1), 137);
    EXPECT_NE(b->ColWidth(2), 137);
    b->Action(3)->trigger();
    EXPECT_EQ(b->ColWidth(2), 137);
    EXPECT_EQ(a->ColWidth(2), 137);
}

TEST_F(ScrollWindow, UnwritableWidthsFileIsReportedAndTheTableStillFills)
{
    labels(7, 4);
    fill(3, 8);
    ui::TMDIScroll* w = openScroll();
    QFile::remove(paths::colSizesFile());
    ASSERT_TRUE(QDir().mkpath(paths::colSizesFile()));  // a folder where the file should be
    w->Action(1)->trigger();
    // Exactly one error is reported, and the table still fills: a header row plus three data rows,
    // with the newest sample 2.0 on top.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Cannot create file")) << errors[0].toStdString();
    EXPECT_EQ(w->RowCount(), 4);
    EXPECT_EQ(w->Cells(2, 1), "2.0");
    EXPECT_EQ(w->mask(), 1);

    // A restore goes on with the other channels and reports once.
    errors.clear();
    ui::TMDIScroll* restored = openScroll(1 | 2 | 4);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(restored->ColCount(), 5);
}

TEST_F(ScrollWindow, FontAndColourDialogsApplyToTheGrid)
{
    labels(7, 4);
    fill(3, 8);
    frame().ScrollDisplay1Click();
    ui::TMDIScroll* w = lastChild<ui::TMDIScroll>();
    w->Action(1)->trigger();
    QFont f(QStringLiteral("Courier New"));
    f.setPointSize(14);
    f.setItalic(true);
    w->FontEdit1Accept(f, QColor(0, 0, 255));
    w->ColorSelect1Accept(QColor(255, 255, 192));
    const ChildWindowInfo info = w->windowInfo();
    EXPECT_EQ(info.kind, ChildWindowInfo::Scroll);
    EXPECT_EQ(info.layout.FontName, "Courier New");
    EXPECT_EQ(info.layout.FontSize, 14);
    // Italic is stored as style 2. Colours are stored with blue in the high byte, so (0, 0, 255)
    // becomes 0xFF0000 and (255, 255, 192) becomes 0xC0FFFF.
    EXPECT_EQ(info.layout.FontStyle, 2);
    EXPECT_EQ(info.layout.FontColor, 0xFF0000);
    EXPECT_EQ(info.layout.Color, 0xC0FFFF);
    EXPECT_EQ(info.layout.FontCharset, 1);
    EXPECT_EQ(w->AdvStringGrid1->horizontalHeader()->font().pointSize(), 14);
    // Row height must fit the new font.
    EXPECT_GE(w->AdvStringGrid1->verticalHeader()->defaultSectionSize(), QFontMetrics(f).height());
}

TEST_F(ScrollWindow, ALargerFontWidensColumnsAndADarkBackgroundLightensText)
{
    labels(7, 4);
    fill(3, 8);
    ui::TMDIScroll* w = openScroll(1 | 2);
    QList<int> before;
    // Widths are taken before the font change so the test can check that no column narrows.
    for (int c = 0; c < 4; ++c) before << w->ColWidth(c);
    QFont big(QStringLiteral("Arial"));
    big.setPointSize(24);
    w->FontEdit1Accept(big, QColor(0, 0, 0));
    const QFontMetrics fm(big);
    for (int c = 0; c < 4; ++c) {
        EXPECT_GE(w->ColWidth(c), before[c]) << c;
        // The widest text of the column fits: header and cells alike.
        int widest = fm.horizontalAdvance(w->Cells(c, 0));
        for (int r = 1; r < w->RowCount(); ++r) widest = qMax(widest, fm.horizontalAdvance(w->Cells(c, r)));
        EXPECT_GT(w->ColWidth(c), widest) << c << " " << w->Cells(c, 0).toStdString();
    }
    EXPECT_GE(w->AdvStringGrid1->horizontalHeader()->height(), fm.height());

    // Black text on a navy background is turned white; a chosen text colour is kept.
    w->ColorSelect1Accept(QColor(0, 0, 64));
    EXPECT_EQ(w->AdvStringGrid1->palette().color(QPalette::Text), QColor(255, 255, 255));
    w->TextColorSelect1Accept(QColor(255, 255, 0));
    EXPECT_EQ(w->AdvStringGrid1->palette().color(QPalette::Text), QColor(255, 255, 0));
    // Yellow is stored in the same blue-high order, which gives 0x00FFFF.
    EXPECT_EQ(w->windowInfo().layout.FontColor, 0x00FFFF);
    EXPECT_EQ(w->TextColorSelect1->text(), "Select &Text Colour...");
}

}  // namespace
}  // namespace kvr::test
