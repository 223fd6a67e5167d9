#pragma once
#include <QList>
#include <QString>
#include <optional>

#include "core/WindowLayout.h"

namespace kvr {

// A child window of the frame as the settings writer sees it.
struct ChildWindowInfo {
    enum Kind { Scroll, Graph, Deployment, Other };
    Kind kind = Other;
    int screenNumber = 0;
    WindowLayout layout;  // Style, geometry and (scroll/graph) colour and font
};

// The one seam between the engine and the operator's side. The main window implements it
// with widgets, the console companion with standard streams, tests with a recording fake.
class Host {
public:
    virtual ~Host() = default;

    virtual void setStatus(int panel, const QString& text);
    virtual QString status(int panel) const;
    // A failure of an event handler that no caller can catch (serial packet events): the main
    // window shows it as the default error dialog does; the plain host puts it in panel 0.
    virtual void showError(const QString& text);
    // Let pending messages run once.
    virtual void processMessages();
    virtual bool confirm(const QString& question);
    // Save dialog starting in folder; nullopt when cancelled.
    virtual std::optional<QString> askSaveName(const QString& folder);
    // Shows the Select File Size dialog and waits for its OK; returns the confirmed line count.
    virtual int askLinesPerFile(int recordInterval);
    virtual void setBusy(bool busy);
    virtual void setFileOpenEnabled(bool enabled);

    // Windows of the frame.
    virtual void closeDisplayWindows();
    virtual void openWindowByName(const QString& name);
    // Around the windows of one user display being restored: the first window restored is the
    // one that was on top when it was saved, and ends on top again.
    virtual void restoreStarted() {}
    virtual void restoreEnded() {}
    // The frame's child windows from the top of its stack down.
    virtual QList<ChildWindowInfo> childWindowsLastFirst() const;
    virtual QString userDisplayCaption(int index) const;
    virtual void setUserDisplayCaption(int index, const QString& caption);

    // Serial port of the main window (DonePort).
    virtual void releasePort();

    // The operator's side is closing: work that lets messages run (a user display being
    // restored) stops at its next step instead of outliving the window.
    virtual bool closing() const;

protected:
    QString panels_[3];
    QString captions_[2] = {QStringLiteral("User Display 1"), QStringLiteral("User Display 2")};
};

// The process-wide host; a plain Host until the application installs its own.
Host& host();
void setHost(Host* h);

}  // namespace kvr
