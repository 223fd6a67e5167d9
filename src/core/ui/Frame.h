#pragma once
#include <QSize>
#include <QString>
#include <memory>

#include "core/WindowLayout.h"

class QMdiSubWindow;
class QWidget;

namespace kvr {
class Uploader;
struct DeploymentData;
}  // namespace kvr

namespace kvr::ui {

// The frame as its windows, pages and dialogs see it: where their child windows go, the status
// bar, the serial link, and the few frame commands that a wizard page runs. The main window
// implements it; nothing below the frame knows the main window itself.
class Frame {
public:
    virtual ~Frame() = default;

    // Wraps a page or display window as a child of the frame (freed when closed).
    virtual QMdiSubWindow* addChild(QWidget* widget) = 0;
    // "base" when no live child has that name, else base + "_" + the smallest free n >= 1.
    virtual QString uniqueChildName(const QString& base) const = 0;
    // Shows a child window and makes it the active one.
    virtual void showChild(QMdiSubWindow* child) = 0;
    // The size of the area the child windows share.
    virtual QSize childAreaSize() const = 0;

    // The status bar's panels 0 to 2 (0: progress and failures, 1: the file, 2: the clock).
    virtual void setStatus(int panel, const QString& text) = 0;
    // The wait cursor while a slow step runs; calls nest.
    virtual void setBusy(bool busy) = 0;

    // The frame's serial link, which the comms wizard configures and the upload dialog watches.
    virtual Uploader& uploader() = 0;
    // The rows of fileName while a capture writes it, growing as lines come (a deployment graph
    // follows them instead of reading the file); nullptr for any other file.
    virtual std::shared_ptr<const DeploymentData> liveSeries(const QString& fileName) const = 0;

    // What the wizard's pages start: "Open File" as the menu runs it, the About box, the upload
    // dialog (until it is finished), and the end of the program.
    virtual void openFile() = 0;
    // A data file into the buffer and the current user display, as the open dialog's answer.
    virtual void openDataFile(const QString& path) = 0;
    virtual void showAbout() = 0;
    virtual void showUploadDialog() = 0;
    virtual void closeFrame() = 0;
};

// What a user display stores for the look of a window drawn in the frame's font (the graph and
// deployment windows): that font, and no colour.
WindowLayout mainWindowFontLayout();

}  // namespace kvr::ui
