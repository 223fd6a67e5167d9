// What every desktop program does, worked on the real program: texts shown whole, the Window
// menu, the keyboard, the choices of the wizard kept at exit, and an export's status.
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QRadioButton>
#include <QRegularExpression>
#include "core/ui/FileChooser.h"

#include "E2ETest.h"
#include "TextFit.h"
#include "core/AppState.h"
#include "core/IniFile.h"
#include "core/Paths.h"
#include "core/ui/DisplayNameDlg.h"
#include "datafiles/ui/RejectedLinesDlg.h"
#include "displays/ui/CHARTSCALEWIN.h"
#include "displays/ui/GRAPHWIN.h"
#include "displays/ui/SCROLLWIN.h"
#include "frame/Warning1.h"
#include "link/ui/COMMUNICATE_1.h"
#include "link/ui/COMMUNICATE_2.h"
#include "link/ui/COMMUNICATE_4.h"
#include "link/ui/SELECTION_1.h"
#include "link/ui/SELECTION_4.h"
#include "link/ui/about.h"
#include "seawater/ui/FileSizeSelect.h"
#include "support/Pty.h"

namespace kvr::e2e {
namespace {

using Desktop = E2ETest;

const QString family7File = QStringLiteral(KVR_TEST_DATA "/datafiles/data/0_KVR_0473_120000.000");

// COM7 on a pseudo-terminal.
class WizardChoice : public E2ETest {
protected:
    void beforeStart() override
    {
        test::writeFile(paths::comPortsFile(), QStringLiteral("[Ports]\r\nCOM7=%1\r\n").arg(port.slavePath()).toUtf8());
    }
    test::Pty port;
};

// The family and the port chosen in the wizard are what the settings file holds after File -> Exit,
// also when a data file was opened in between (its read takes both from the settings file).
TEST_F(WizardChoice, ExitFromTheFileMenuKeepsTheFamilyAndPortChosenInTheWizard)
{
    ui::TCommunicate1* ports = toPortPage(1);  // family 2
    ASSERT_TRUE(ports);
    QRadioButton* com7 = nullptr;
    for (QRadioButton* b : ports->PortSlots)
        if (b->isVisible() && b->text() == "COM7") com7 = b;
    ASSERT_TRUE(com7) << "COM7 is offered";
    click(com7);
    click(ports->BitBtn1);  // Next
    ASSERT_TRUE(waitFor([&] { return page<ui::TCommunicate2>() != nullptr; }));
    openFile(family7File);

    chooseMenu(bar(), {"File", "Exit"});
    ASSERT_TRUE(waitFor([&] { return !frame().isVisible(); }));
    const IniFile ini(paths::settingsFile());
    EXPECT_EQ(ini.readInteger("Instrument", "Type", 0), 2);
    EXPECT_EQ(ini.readInteger("Instrument", "ComPort", 0), 7);
}

// Once on the screen, with the window manager's frame: every text of `w` whole.
void expectTextsFit(QWidget* w, const QString& shot)
{
    ASSERT_TRUE(waitFor([&] { return w->window()->windowHandle() && w->window()->windowHandle()->isExposed(); }));
    // The window manager's frame is there (on a loaded machine it comes late: the title's room
    // is measured on it).
    waitFor(
        [&] {
            const QWidget* window = w->window();
            return window->frameGeometry() != window->geometry() && window->frameGeometry().width() > 1;
        },
        15000);
    settle(50);
    screenshot(shot);
    const QStringList unfit = unfitTexts(w);
    EXPECT_TRUE(unfit.isEmpty()) << shot.toStdString() << ":\n" << unfit.join('\n').toStdString();
}

// Every dialog and window once: labels, buttons, titles, table headers and cells, chart notices.
TEST_F(Desktop, EveryWindowAndDialogShowsItsTextsWhole)
{
    ASSERT_TRUE(waitFor([&] { return page<ui::TSelection4>() != nullptr; }, 4000));
    const ui::Forms& f = ui::forms();
    for (QWidget* dialog : std::initializer_list<QWidget*>{f.Warning1, f.DisplayNameDlg, f.ChartScaleDlg,
                                                           f.SelectFileSize, f.AboutBox, f.Communicate4}) {
        dialog->show();
        expectTextsFit(dialog, "fit-" + dialog->objectName());
        dialog->hide();
        settle();
    }

    expectTextsFit(sub(page<ui::TSelection4>()), "fit-welcome");
    click(page<ui::TSelection4>()->BitBtn1);
    ASSERT_TRUE(waitFor([&] { return page<ui::TSelection1>() != nullptr; }));
    expectTextsFit(sub(page<ui::TSelection1>()), "fit-start");
    click(page<ui::TSelection1>()->BitBtn1);
    ASSERT_TRUE(waitFor([&] { return page<ui::TCommunicate1>() != nullptr; }));
    expectTextsFit(sub(page<ui::TCommunicate1>()), "fit-port");
    ui::TCommunicate2::create(frame());
    ASSERT_TRUE(waitFor([&] { return page<ui::TCommunicate2>() != nullptr; }));
    expectTextsFit(sub(page<ui::TCommunicate2>()), "fit-connect");

    // A scroll and a graph window before any file (the scroll window stores its column widths
    // when it closes), then the display windows over a file.
    ui::TMDIScroll* emptyScroll = openScroll();
    ASSERT_TRUE(emptyScroll);
    expectTextsFit(sub(emptyScroll), "fit-scroll-empty");
    sub(emptyScroll)->close();
    settle();
    ui::TMDIGraph* empty = openGraph();
    ASSERT_TRUE(empty);
    expectTextsFit(sub(empty), "fit-graph-empty");
    openFile(family7File);
    ui::TMDIScroll* scroll = openScroll();
    ASSERT_TRUE(scroll);
    ASSERT_TRUE(tick(scroll, 0));
    ASSERT_TRUE(waitFor([&] { return scroll->ColCount() == 3; }));
    expectTextsFit(sub(scroll), "fit-scroll");
    ui::TMDIGraph* graph = openGraph();
    ASSERT_TRUE(graph);
    expectTextsFit(sub(graph), "fit-graph-no-channel");
    ASSERT_TRUE(tick(graph, 0));
    expectTextsFit(sub(graph), "fit-graph");
    expectTextsFit(&frame(), "fit-frame");
}

// The item of `menu` whose text, without its mnemonic marker, is `text`.
QAction* item(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions())
        if (QString(a->text()).remove('&') == text) return a;
    return nullptr;
}

// The numbered entries of the Window menu, as shown.
QList<QAction*> windowList(QMenu* menu)
{
    QList<QAction*> out;
    for (QAction* a : menu->actions())
        if (a->isVisible() && QRegularExpression("^&\\d ").match(a->text()).hasMatch()) out << a;
    return out;
}

// Cascade and Tile over minimised windows; the numbered list of the windows, the active one checked.
TEST_F(Desktop, WindowMenuCascadesTilesAndListsTheWindows)
{
    ASSERT_TRUE(waitFor([&] { return page<ui::TSelection4>() != nullptr; }, 4000));
    sub(page<ui::TSelection4>())->close();
    openFile(family7File);
    ui::TMDIScroll* a = openScroll();
    ui::TMDIGraph* b = openGraph();
    ui::TMDIScroll* c = openScroll();
    ASSERT_TRUE(a && b && c);
    const QList<QMdiSubWindow*> windows = {sub(a), sub(b), sub(c)};

    chooseMenu(bar(), {"Window", "Cascade"});
    settle(50);
    QSet<int> tops, lefts;
    for (QMdiSubWindow* w : windows) {
        tops << w->y();
        lefts << w->x();
    }
    EXPECT_EQ(tops.size(), 3) << "every title bar shows";
    EXPECT_EQ(lefts.size(), 3);
    for (QMdiSubWindow* w : windows) EXPECT_EQ(unfitTexts(w), QStringList()) << "after Cascade";
    screenshot("window-cascade");

    windows[1]->showMinimized();
    settle(50);
    chooseMenu(bar(), {"Window", "Tile"});
    settle(50);
    const QRect room = area()->viewport()->rect();
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(windows[i]->isMinimized()) << i;
        EXPECT_TRUE(room.contains(windows[i]->geometry())) << i;
        for (int j = i + 1; j < 3; ++j)
            EXPECT_FALSE(windows[i]->geometry().intersects(windows[j]->geometry())) << i << " and " << j;
    }
    screenshot("window-tile");

    area()->setActiveSubWindow(windows[0]);
    settle();
    chooseMenu(bar(), {"Window"});
    auto* menu = bar()->findChild<QMenu*>("Window1");
    ASSERT_TRUE(menu && waitFor([&] { return menu->isVisible(); }));
    screenshot("window-menu");
    const QList<QAction*> listed = windowList(menu);
    ASSERT_EQ(listed.size(), 3);
    const QStringList texts = {"&1 Scroll Window", "&2 Graph Window", "&3 Scroll Window"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(listed[i]->text(), texts[i]);
        EXPECT_EQ(listed[i]->isChecked(), i == 0) << i;
    }
    chooseInPopup(menu, {"2 Graph Window"});
    EXPECT_TRUE(waitFor([&] { return area()->activeSubWindow() == windows[1]; }));
}

// Mnemonics open the menus and their items, Ctrl+W closes the active window, Ctrl+Tab and
// Ctrl+Shift+Tab move between the windows, F1 opens the chosen family's manual, Ctrl+Q exits;
// the menus show these shortcuts.
TEST_F(Desktop, KeyboardOpensMenusMovesBetweenWindowsAndExits)
{
    ui::TSelection4* welcome = nullptr;
    ASSERT_TRUE(waitFor([&] { return (welcome = page<ui::TSelection4>()) != nullptr; }, 4000));
    click(welcome->RadioGroup1Items->button(4));  // family 5, the Model 936
    sub(welcome)->close();
    ASSERT_TRUE(waitFor([&] { return QGuiApplication::focusWindow() == frame().windowHandle(); }));

    QString told;
    ModalAnswer manual([](QWidget* w) { return w->objectName() == "ManualMissing"; },
                       [&](QWidget* w) {
                           told = static_cast<QMessageBox*>(w)->text();
                           screenshot("manual-missing-by-f1");
                           static_cast<QMessageBox*>(w)->reject();
                       });
    key(Qt::Key_F1);
    ASSERT_TRUE(waitFor([&] { return manual.answered() && !modal(); })) << "F1 opens the manual";
    EXPECT_TRUE(told.contains("Model936KVR.pdf")) << told.toStdString();

    ASSERT_TRUE(waitFor([&] { return QGuiApplication::focusWindow() == frame().windowHandle(); }));
    key(Qt::Key_F, Qt::AltModifier);
    ASSERT_TRUE(waitFor([&] { return frame().File1->isVisible(); })) << "Alt+F opens File";
    screenshot("file-menu-by-alt-f");
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !frame().File1->isVisible(); }));
    key(Qt::Key_Escape);
    settle(50);

    // Alt+D, then S or G: Display Type -> Scroll Display / Graph Display.
    for (Qt::Key k : {Qt::Key_S, Qt::Key_G, Qt::Key_S}) {
        const qsizetype before = displays().size();
        ASSERT_TRUE(waitFor([&] { return QGuiApplication::focusWindow() == frame().windowHandle(); }));
        key(Qt::Key_D, Qt::AltModifier);
        auto* display = bar()->findChild<QMenu*>("DisplayType1");
        ASSERT_TRUE(display && waitFor([&] { return display->isVisible(); })) << "Alt+D opens Display Type";
        key(k);
        ASSERT_TRUE(waitFor([&] { return displays().size() == before + 1; })) << "the item's letter opens it";
    }
    const QList<QMdiSubWindow*> windows = displays();
    ASSERT_EQ(windows.size(), 3);
    ASSERT_TRUE(waitFor([&] { return area()->activeSubWindow() == windows[2]; }));

    key(Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return area()->activeSubWindow() != windows[2]; })) << "Ctrl+Tab moves on";
    QMdiSubWindow* next = area()->activeSubWindow();
    key(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(waitFor([&] { return area()->activeSubWindow() == windows[2]; })) << "Ctrl+Shift+Tab moves back";
    key(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(waitFor([&] { return area()->activeSubWindow() == next; })) << "and forward again";

    QPointer<QMdiSubWindow> active = area()->activeSubWindow();
    key(Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(waitFor([&] { return active.isNull() && displays().size() == 2; })) << "Ctrl+W closes it";

    auto* window = bar()->findChild<QMenu*>("Window1");
    auto* manuals = bar()->findChild<QMenu*>("Manuals1");
    ASSERT_TRUE(window && manuals);
    const struct {
        QMenu* menu;
        const char* text;
        QKeySequence keys;
    } shown[] = {{frame().File1, "Exit", QKeySequence("Ctrl+Q")},
                 {window, "Close", QKeySequence("Ctrl+W")},
                 {window, "Next Window", QKeySequence("Ctrl+Tab")},
                 {window, "Previous Window", QKeySequence("Ctrl+Shift+Tab")},
                 {manuals, "Manual of the Chosen Instrument", QKeySequence("F1")}};
    for (const auto& s : shown) {
        QAction* a = item(s.menu, s.text);
        ASSERT_TRUE(a) << s.text;
        EXPECT_EQ(a->shortcut(), s.keys) << s.text;
    }

    ASSERT_TRUE(waitFor([&] { return QGuiApplication::focusWindow() == frame().windowHandle(); }));
    key(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(waitFor([&] { return !frame().isVisible(); })) << "Ctrl+Q exits";
}

// An export of a file with rejected lines says where it went and how many lines it left out.
TEST_F(Desktop, ExportOfAFileWithRejectsSaysBoth)
{
    QByteArray text = test::readFile(family7File);
    text += "31/02/2023 12:00:09\t1.0\t2.0\t3.0\t4.0\t5.0\t6.0\t7.0\t8.0\t\r\nno date at all\r\n";
    const QString file = home() + QStringLiteral("/0_KVR_0473_rejects.000");
    test::writeFile(file, text);
    const QString out = home() + QStringLiteral("/rejects.csv");
    auto dialogFor = [](kvr::ui::FileChooser::Mode mode) {
        return [mode](QWidget* w) { return isFileDialog(w) && static_cast<kvr::ui::FileChooser*>(w)->mode() == mode; };
    };
    ModalAnswer source(dialogFor(kvr::ui::FileChooser::Mode::Open), typeFileName(QDir::toNativeSeparators(file)));
    ModalAnswer details(isDeploymentDetails, exportWithoutDetails);
    ModalAnswer target(dialogFor(kvr::ui::FileChooser::Mode::Save), typeFileName(QDir::toNativeSeparators(out)));
    chooseMenu(bar(), {"Display Type", "Export..."});
    const auto ended = [&] {
        const QString status = frame().status(0);
        return status.startsWith("Exported") || status == "Invalid Data Format";
    };
    ASSERT_TRUE(waitFor([&] { return target.answered() && !modal() && ended(); }, 20000))
        << frame().status(0).toStdString();
    EXPECT_EQ(frame().status(0),
              "Exported with 2 lines rejected (Invalid Data Format) to " + QDir::toNativeSeparators(out));
    EXPECT_EQ(frame().StatusPanel(0)->toolTip(), frame().status(0)) << "the panel cuts a long text";
    screenshot("export-with-rejects");
}

}  // namespace
}  // namespace kvr::e2e
