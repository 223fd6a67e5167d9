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
    WindowLayout layout;   // Style, geometry and (scroll/graph) colour and font
    QString filePath;      // a deployment graph's data file
    bool overlay = false;  // a deployment graph's channels drawn over one another, not in lanes
};

// The one seam between the engine and the operator's side. The main window implements it
// with widgets; the console companion and tests build on SilentHost.
class Host {
public:
    virtual ~Host() = default;

    virtual void setStatus(int panel, const QString& text) = 0;
    virtual QString status(int panel) const = 0;
    // A failure of an event handler that no caller can catch (serial packet events): the main
    // window shows it as the default error dialog does; the silent host puts it in panel 0.
    virtual void showError(const QString& text) = 0;
    // Let pending messages run once.
    virtual void processMessages() = 0;
    virtual bool confirm(const QString& question) = 0;
    // Save dialog starting in folder; nullopt when cancelled.
    virtual std::optional<QString> askSaveName(const QString& folder) = 0;
    // Shows the Select File Size dialog and waits for its OK; returns the confirmed line count.
    virtual int askLinesPerFile(int recordInterval) = 0;
    virtual void setBusy(bool busy) = 0;
    virtual void setFileOpenEnabled(bool enabled) = 0;
    // A translation's progress, every 1024 records: records done of about `records` in all,
    // output files finished. False cancels it.
    virtual bool translationProgress(const QString& log, qint64 done, qint64 records, int filesDone) = 0;

    // Windows of the frame.
    virtual void closeDisplayWindows() = 0;
    // Opens, as PendingLayout (and the file keys beside it) describe it, a window of every kind
    // whose stored name occurs in name.
    virtual void openWindowByName(const QString& name) = 0;
    // Around the windows of one user display being restored: the first window restored is the
    // one that was on top when it was saved, and ends on top again.
    virtual void restoreStarted() = 0;
    virtual void restoreEnded() = 0;
    // The frame's child windows from the top of its stack down.
    virtual QList<ChildWindowInfo> childWindowsLastFirst() const = 0;
    virtual QString userDisplayCaption(int index) const = 0;
    virtual void setUserDisplayCaption(int index, const QString& caption) = 0;

    // Releases the main window's serial port (DonePort). True when the host has a port, which
    // then needs a moment to settle before anything opens it again.
    virtual bool releasePort() = 0;

    // The operator's side is closing: work that lets messages run (a user display being
    // restored) stops at its next step instead of outliving the window.
    virtual bool closing() const = 0;
};

// A host without an operator: it keeps the status texts and the display captions, answers
// every question with no, holds no port and has no windows. The default host, and the base of
// the console's and the tests' hosts.
class SilentHost : public Host {
public:
    void setStatus(int panel, const QString& text) override;
    QString status(int panel) const override;
    void showError(const QString& text) override;
    void processMessages() override;
    bool confirm(const QString& question) override;
    std::optional<QString> askSaveName(const QString& folder) override;
    // The line count kept in the state.
    int askLinesPerFile(int recordInterval) override;
    void setBusy(bool busy) override;
    void setFileOpenEnabled(bool enabled) override;
    bool translationProgress(const QString& log, qint64 done, qint64 records, int filesDone) override;
    void closeDisplayWindows() override;
    void openWindowByName(const QString& name) override;
    void restoreStarted() override;
    void restoreEnded() override;
    QList<ChildWindowInfo> childWindowsLastFirst() const override;
    QString userDisplayCaption(int index) const override;
    void setUserDisplayCaption(int index, const QString& caption) override;
    bool releasePort() override;
    bool closing() const override;

private:
    QString panels_[3];
    QString captions_[2] = {QStringLiteral("User Display 1"), QStringLiteral("User Display 2")};
};

// The process-wide host; a SilentHost until the application installs its own.
Host& host();
void setHost(Host* h);

}  // namespace kvr
