/*
 * Runs the real program for each test and drives it as an operator would. SetUp starts the
 * program: the base fixture first, then the beforeStart hook (settings files the start reads),
 * then the start-up forms and the frame, and it waits until the frame is on the screen and has the
 * keyboard. TearDown closes whatever is open and tears the forms down. It then checks every error
 * the installed sink collected against expectedErrors. The helpers in between click through the
 * frame's menus and wizard pages. They find the display windows by the type of the widget each
 * sub-window holds.
 */
#include "E2ETest.h"

#include <QDir>
#include <QFileInfo>

#include "core/Paths.h"
#include "core/ui/KvrApplication.h"
#include "displays/plot/QCustomPlotInclude.h"
#include "displays/ui/DEPLOYWIN.h"
#include "displays/ui/GRAPHWIN.h"
#include "displays/ui/SCROLLWIN.h"
#include "export/ui/DeploymentDetailsDlg.h"
#include "link/ui/COMMUNICATE_1.h"
#include "link/ui/SELECTION_1.h"
#include "link/ui/SELECTION_4.h"

namespace kvr::e2e {

void E2ETest::SetUp()
{
    HomeTest::SetUp();
    // The sink appends each error the program shows to errors. It captures this, so it is removed
    // in TearDown before the fixture goes.
    ui::setErrorSink([this](const QString& e) { errors << e; });
    beforeStart();
    ui::createStartupForms();
    ui::showMainWindow();
    // A fatal assertion here ends SetUp, and gtest then does not run the test body.
    ASSERT_TRUE(waitFor([&] { return frame().isVisible() && frame().windowHandle()->isExposed(); }));
    ASSERT_TRUE(waitFor([&] { return QGuiApplication::focusWindow() == frame().windowHandle(); }))
        << "the window manager gives the frame the keyboard";
}

void E2ETest::TearDown()
{
    while (QWidget* m = modal()) m->close();
    // The frame is closed only while MainForm still exists.
    if (ui::forms().MainForm) frame().close();
    ui::destroyStartupForms();
    // Deferred deletes and queued events run before the sink goes, so an error shown while the
    // windows close is still collected.
    settle();
    ui::setErrorSink(nullptr);
    // Each collected error, repeats included, must be in expectedErrors; order does not matter.
    for (const QString& e : errors) EXPECT_TRUE(expectedErrors.contains(e)) << "unexpected error: " << e.toStdString();
    HomeTest::TearDown();
}

void E2ETest::openFile(const QString& path)
{
    // The answer is set up before Ctrl+O, so its 20 ms poll is already running when the dialog
    // opens inside the shortcut's call.
    ModalAnswer dialog(isFileDialog, typeFileName(QDir::toNativeSeparators(path)));
    // The keys go where the keyboard is: the frame gets it back once a menu or dialog has gone.
    waitFor([&] { return QGuiApplication::focusWindow() == frame().windowHandle(); }, 3000);
    key(Qt::Key_O, Qt::ControlModifier);
    // When no dialog has been answered within 5 s, Ctrl+O is sent once more.
    if (!waitFor([&] { return dialog.answered(); }, 5000)) key(Qt::Key_O, Qt::ControlModifier);
    // An answered dialog, no modal left and FileOpen1 enabled again are together taken as the read
    // being done.
    ASSERT_TRUE(waitFor([&] { return dialog.answered() && !modal() && frame().FileOpen1->isEnabled(); }, 20000))
        << "Open File ran for " << path.toStdString() << " (dialog answered: " << dialog.answered()
        << ", modal: " << (modal() ? modal()->metaObject()->className() : "none") << " \""
        << (modal() ? modal()->windowTitle().toStdString() : "")
        << "\", Open enabled: " << frame().FileOpen1->isEnabled() << ")";
    settle();
}

ui::TMDIGraph* E2ETest::openGraph()
{
    // Exactly one more display is expected; it is the last in creation order, and qobject_cast
    // gives nullptr if it is of another type.
    const qsizetype before = displays().size();
    chooseMenu(bar(), {"Display Type", "Graph Display"});
    EXPECT_TRUE(waitFor([&] { return displays().size() == before + 1; }));
    return qobject_cast<ui::TMDIGraph*>(displays().last()->widget());
}

ui::TMDIScroll* E2ETest::openScroll()
{
    const qsizetype before = displays().size();
    chooseMenu(bar(), {"Display Type", "Scroll Display"});
    EXPECT_TRUE(waitFor([&] { return displays().size() == before + 1; }));
    return qobject_cast<ui::TMDIScroll*>(displays().last()->widget());
}

bool E2ETest::tick(ui::SensorWindow* w, int slot)
{
    // The window is activated first, so the right-click lands on the window in front.
    area()->setActiveSubWindow(sub(w));
    QWidget* surface = nullptr;
    if (auto* g = qobject_cast<ui::TMDIGraph*>(w)) surface = g->Chart1;
    if (auto* s = qobject_cast<ui::TMDIScroll*>(w)) surface = s->AdvStringGrid1->viewport();
    // Anything but a graph or scroll window has no surface, and gives false.
    if (!surface || surface->width() < 4 || surface->height() < 4) return false;
    // A free spot of the window: its lower right, away from axes, legend and headings.
    click(surface, QPoint(surface->width() * 3 / 4, surface->height() * 3 / 4), Qt::RightButton);
    if (!waitFor([] { return shownPopup() != nullptr; }, 3000)) return false;
    // The lists hold ten slots each. For slot 23, the list is "Sensor List 3" and the entry is the
    // text of Action(24), with ampersands removed to match how chooseInPopup compares.
    QString entry = w->Action(slot + 1)->text();
    chooseInPopup(shownPopup(), {QStringLiteral("Sensor List %1").arg(slot / 10 + 1), entry.remove('&')});
    return true;
}

QList<QMdiSubWindow*> E2ETest::displays(QMdiArea::WindowOrder order) const
{
    QList<QMdiSubWindow*> out;
    // Only graph and scroll windows count as displays; the welcome and wizard pages are left out.
    for (QMdiSubWindow* s : area()->subWindowList(order))
        if (qobject_cast<ui::TMDIGraph*>(s->widget()) || qobject_cast<ui::TMDIScroll*>(s->widget())) out << s;
    return out;
}

ui::TMDIDeployment* E2ETest::deployment() const
{
    for (QMdiSubWindow* s : area()->subWindowList())
        if (auto* d = qobject_cast<ui::TMDIDeployment*>(s->widget())) return d;
    return nullptr;
}

void E2ETest::closeWelcomePage()
{
    ui::TSelection4* welcome = nullptr;
    ASSERT_TRUE(waitFor([&] { return (welcome = page<ui::TSelection4>()) != nullptr; }));
    sub(welcome)->close();
    ASSERT_TRUE(waitFor([&] { return page<ui::TSelection4>() == nullptr; }));
}

QWidget* E2ETest::topDisplay() const
{
    // StackingOrder lists the top-most window last.
    const auto stack = displays(QMdiArea::StackingOrder);
    return stack.isEmpty() ? nullptr : stack.last()->widget();
}

ui::TCommunicate1* E2ETest::toPortPage(int familyItem)
{
    ui::TSelection4* welcome = nullptr;
    // Each page is found by its type among the visible sub-windows; a missing page ends the walk
    // with nullptr.
    if (!waitFor([&] { return (welcome = page<ui::TSelection4>()) != nullptr; }, 4000)) return nullptr;
    if (familyItem >= 0) click(welcome->RadioGroup1Items->button(familyItem));
    click(welcome->BitBtn1);
    ui::TSelection1* start = nullptr;
    if (!waitFor([&] { return (start = page<ui::TSelection1>()) != nullptr; })) return nullptr;
    click(start->BitBtn1);  // Communicate
    ui::TCommunicate1* ports = nullptr;
    // The result of the last wait is not checked; ports stays nullptr if the page never came.
    waitFor([&] { return (ports = page<ui::TCommunicate1>()) != nullptr; });
    return ports;
}

void E2ETest::mapCom2(const QString& device)
{
    // An INI text with CRLF line endings: a [Ports] section holding the single line COM2=device.
    test::writeFile(paths::comPortsFile(), QStringLiteral("[Ports]\r\nCOM2=%1\r\n").arg(device).toUtf8());
}

QStringList everyFamilyFile()
{
    // KVR_TEST_DATA is pasted at compile time, so the paths are absolute.
    const QString dir = QStringLiteral(KVR_TEST_DATA "/datafiles/data/");
    return {dir + "KVR_0347K_120000.TXT",  dir + "0_KVR_0471_120000.000", dir + "KVR_0915_120000.TXT",
            dir + "0_KVR_PLXII_FREE8.TXT", dir + "KVR_0936_120000.TXT",   dir + "KVR_0938_120000.TXT",
            dir + "0_KVR_0473_120000.000", dir + "KVR_0529_120000.TXT"};
}

bool isDeploymentDetails(QWidget* w) { return qobject_cast<ui::TDeploymentDetailsDlg*>(w) != nullptr; }

void exportWithoutDetails(QWidget* details)
{
    // The cast relies on the caller passing the dialog that isDeploymentDetails matched.
    click(static_cast<ui::TDeploymentDetailsDlg*>(details)->WithoutDetailsBtn);
}

}  // namespace kvr::e2e
