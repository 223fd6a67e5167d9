/*
 * Keeps the application's long-lived windows in one function-local Forms instance.
 * createStartupForms builds the main window and then the dialogs that belong to it. showMainWindow
 * sizes and shows the main window, and destroyStartupForms deletes it and resets every pointer.
 */
#include "frame/Forms.h"

#include <QApplication>
#include <QScreen>

#include "core/ui/DisplayNameDlg.h"
#include "displays/ui/CHARTSCALEWIN.h"
#include "frame/MAINROUTINE.h"
#include "frame/Warning1.h"
#include "link/ui/COMMUNICATE_4.h"
#include "link/ui/about.h"
#include "seawater/ui/FileSizeSelect.h"

namespace kvr::ui {

Forms& forms()
{
    static Forms f;
    return f;
}

void createStartupForms()
{
    QApplication::setApplicationName(QStringLiteral("KVR Studio"));
    QApplication::setApplicationDisplayName(QStringLiteral("KVR Studio"));
    Forms& f = forms();
    f.MainForm = new TMainForm;
    f.AboutBox = new TAboutBox(f.MainForm);
    f.ChartScaleDlg = new TChartScaleDlg(f.MainForm);
    f.Warning1 = new TWarning1(*f.MainForm);
    f.Communicate4 = new TCommunicate4(*f.MainForm, f.MainForm);
    f.DisplayNameDlg = new TDisplayNameDlg(f.MainForm);
    f.SelectFileSize = new TSelectFileSize(f.MainForm);
}

void showMainWindow()
{
    TMainForm* frame = forms().MainForm;
    const QRect desk = frame->screen()->availableGeometry();
    // The window is sized to 85% of the screen and centred before it is maximized, so it has a
    // sensible place and size when it is restored from maximized.
    frame->resize(desk.size() * 0.85);
    frame->move(desk.center() - frame->rect().center());
    frame->showMaximized();
}

void destroyStartupForms()
{
    delete forms().MainForm;  // owns the six dialogs
    // Resetting the instance leaves no pointer to a deleted window behind.
    forms() = Forms{};
}

}  // namespace kvr::ui
