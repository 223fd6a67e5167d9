#pragma once
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include "Operator.h"
#include "frame/Forms.h"
#include "frame/MAINROUTINE.h"
#include "support/TestSupport.h"

#include <ostream>

// Readable values in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QRect& r, std::ostream* os)
{
    *os << r.width() << "x" << r.height() << "+" << r.x() << "+" << r.y();
}
QT_END_NAMESPACE

namespace kvr::ui {
class TCommunicate1;
class TMDIDeployment;
class TMDIGraph;
class TMDIScroll;
class SensorWindow;
}  // namespace kvr::ui

namespace kvr::e2e {

// The real program on a real display: the start-up forms, the frame shown as the program shows
// it, a fresh root. Errors the program shows are collected; a test fails on any it did not
// expect.
class E2ETest : public kvr::test::HomeTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Runs before the program starts (settings files that its start reads).
    virtual void beforeStart() {}

    ui::TMainForm& frame() const { return *ui::forms().MainForm; }
    QMdiArea* area() const { return frame().mdiArea(); }
    QMenuBar* bar() const { return frame().menuBar(); }

    // Ctrl+O, the file typed into the open dialog, Enter; returns when the read is done.
    void openFile(const QString& path);
    // "Display Type" -> "Graph Display" / "Scroll Display".
    ui::TMDIGraph* openGraph();
    ui::TMDIScroll* openScroll();
    // Channel slot `slot` switched on or off from the window's right-click lists; false when
    // the window is too small to be right-clicked or its lists did not show.
    bool tick(ui::SensorWindow* w, int slot);
    // The window's frame (sub-window) within the frame's work area.
    static QMdiSubWindow* sub(QWidget* w) { return qobject_cast<QMdiSubWindow*>(w->parentWidget()); }
    QList<QMdiSubWindow*> displays(QMdiArea::WindowOrder order = QMdiArea::CreationOrder) const;
    // The window on top of the work area's stack.
    QWidget* topDisplay() const;
    // The first deployment graph in the work area, if any.
    ui::TMDIDeployment* deployment() const;
    // Closes the welcome page that stands in the work area at the start, as an operator does
    // before working the windows under it.
    void closeWelcomePage();
    // From the welcome page (item `familyItem` clicked first unless it is -1) by "Next" and
    // "Communicate" to the port page; nullptr when a page did not come.
    ui::TCommunicate1* toPortPage(int familyItem = -1);
    // Maps COM2 to `device` for the next start (comports.ini).
    void mapCom2(const QString& device);

    QStringList errors;
    QStringList expectedErrors;
};

// The wizard page of type T that shows now, if any.
template <typename T>
T* page()
{
    for (QMdiSubWindow* s : ui::forms().MainForm->mdiArea()->subWindowList())
        if (auto* p = qobject_cast<T*>(s->widget()); p && p->isVisible()) return p;
    return nullptr;
}

// A data file of every family, from the reader's fixtures.
QStringList everyFamilyFile();

// The deployment details page that an export shows after the data file is chosen, and its
// answer "Export Without Details".
bool isDeploymentDetails(QWidget* w);
void exportWithoutDetails(QWidget* details);

}  // namespace kvr::e2e
