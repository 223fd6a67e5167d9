#pragma once
#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

#include "core/Host.h"
#include "core/ui/Frame.h"
#include "datafiles/DataReader.h"

class QMdiSubWindow;
class QProgressDialog;

namespace kvr {
class Uploader;
}

namespace kvr::ui {

class LiveView;

// The multi-document frame: status bar, timers, menus, actions, the serial link and the
// operator's side of the engine (the host seam). Its windows and pages see it as a Frame.
class TMainForm : public QMainWindow, public Host, public Frame {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // Components other windows use
    QMdiArea* mdiArea() const { return mdiArea_; }
    QLabel* StatusPanel(int i) const { return panels_[i]; }
    // Beside the three panels: what the last Open File kept and rejected (click: the rejects).
    QLabel* ReadSummary() const { return readSummary_; }
    QTimer Timer1;
    QTimer Timer5;
    QAction* FileOpen1 = nullptr;
    QAction* FileOpen2 = nullptr;
    QAction* Button1 = nullptr;  // hidden "Translate"
    QAction* OpenScroll1 = nullptr;
    QAction* OpenGraph1 = nullptr;
    QAction *Load1 = nullptr, *Save1 = nullptr, *Rename1 = nullptr;
    QAction *Load2 = nullptr, *Save2 = nullptr, *Rename2 = nullptr;
    QMenu* UserDisplay11 = nullptr;
    QMenu* UserDisplay21 = nullptr;
    QAction *WindowClose1 = nullptr, *WindowTileHorizontal1 = nullptr, *WindowMinimizeAll1 = nullptr;
    QAction *WindowCascade1 = nullptr, *WindowNext1 = nullptr, *WindowPrevious1 = nullptr;
    QMenu* Window1 = nullptr;
    QAction* ManualOfFamily1 = nullptr;  // F1: the manual of InstrumentFamily
    QAction* CommsWizard1 = nullptr;
    QList<QAction*> Manuals;  // in menu order
    QMenu* File1 = nullptr;
    QAction* FileOpenItem = nullptr;    // "Open File..." in the File menu, runs FileOpen1
    QAction* TranslateFile1 = nullptr;  // "Translate File..."
    QAction* RejectedLines1 = nullptr;  // "Rejected Lines..."
    QAction* Exit1 = nullptr;
    QList<QAction*> RecentFiles;  // newest first; those beyond the stored list are hidden
    QAction* RecentSeparator = nullptr;

    // Operations other parts call
    void ReadIniFile();
    void WriteIniFile();
    void OpenWindowByName(const QString& name);

    // Handlers
    void FormShow();
    void Timer1Timer();
    void Timer5Timer();
    void FileOpen1Execute();
    void FileOpen1Accept(const QString& fileName);
    // `kvrstudio FILE`: FILE (relative to startFolder, where the program was started) is read as
    // "Open File" would read it, once the show handler has read the settings and the event loop
    // runs.
    void OpenAtStart(const QString& fileName, const QString& startFolder);
    void Button1Click();
    void TranslateFile1Click();
    void RejectedLines1Click();
    void updateRecentFiles();
    void OpenScroll1Execute();
    void OpenGraph1Execute();
    void ScrollDisplay1Click();
    void GraphDisplay1Click();
    // "Deployment Graph...", "Export...": on a file chosen in an open dialog that starts at the
    // file last opened. Export asks for the deployment details, then for the output's name.
    void DeploymentGraph1Click();
    void Export1Click();
    // The limits of the quality-control tests, per channel caption.
    void QualityControl1Click();
    void CommsWizard1Click();
    void RenameExecute(int index);
    void ManualExecute(const QString& document);
    void ManualOfFamily1Execute();
    // Minimised windows are restored first, so that every window gets its place.
    void TileWindows();
    void CascadeWindows();

    // Frame
    QMdiSubWindow* addChild(QWidget* widget) override;
    QString uniqueChildName(const QString& base) const override;
    void showChild(QMdiSubWindow* child) override;
    QSize childAreaSize() const override;
    Uploader& uploader() override { return *uploader_; }
    std::shared_ptr<const DeploymentData> liveSeries(const QString& fileName) const override;
    LiveView& liveView() { return *live_; }
    void openFile() override;
    void openDataFile(const QString& path) override { FileOpen1Accept(path); }
    void showAbout() override;
    void showUploadDialog() override;
    void closeFrame() override;

    // Host (setStatus and setBusy serve the Frame as well)
    void setStatus(int panel, const QString& text) override;
    QString status(int panel) const override;
    void showError(const QString& text) override;
    void processMessages() override;
    bool confirm(const QString& question) override;
    std::optional<QString> askSaveName(const QString& folder) override;
    int askLinesPerFile(int recordInterval) override;
    void setBusy(bool busy) override;
    void setFileOpenEnabled(bool enabled) override;
    bool translationProgress(const QString& log, qint64 done, qint64 records, int filesDone) override;
    void closeDisplayWindows() override;
    void openWindowByName(const QString& name) override { OpenWindowByName(name); }
    void restoreStarted() override;
    void restoreEnded() override;
    QList<ChildWindowInfo> childWindowsLastFirst() const override;
    QString userDisplayCaption(int index) const override;
    void setUserDisplayCaption(int index, const QString& caption) override;
    bool releasePort() override;
    bool closing() const override { return closing_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void buildActions();
    // While an upload runs, what would disturb it is refused with a message that names it
    // (`what`: "opening another data file"); true when refused.
    bool refusedWhileUploading(const QString& caption, const QString& what);
    // The translation of log 0 named by CurrentFileName, ending with a message that names the
    // files it wrote (a failure is in status panel 0).
    void translateAndReport(const QString& folder);
    void buildMenus();
    void buildWindowActions();
    void restoreMinimized();
    // The Window menu's numbered list of the open windows, the active one checked.
    void updateWindowList();
    void buildStatusBar();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showReadSummary(const QString& fileName, const DataReadReport& report);
    void rememberRecentFile(const QString& fileName);
    QAction* makeAction(const QString& caption, const QString& hint, std::function<void()> handler);
    QAction* makeAction(const QString& caption, const QString& hint, void (TMainForm::*handler)());

    QMdiArea* mdiArea_ = nullptr;
    QLabel* panels_[3] = {};
    QString statusTexts_[3];
    QLabel* readSummary_ = nullptr;
    QString lastReadFile_;
    DataReadReport lastReport_;
    std::unique_ptr<Uploader> uploader_;
    std::unique_ptr<LiveView> live_;
    // The progress of the translation under way; made when one takes long enough to need it.
    QPointer<QProgressDialog> translating_;
    QElapsedTimer translationClock_;
    QElapsedTimer sinceShown_;
    QTimer* translationIdle_ = nullptr;
    bool shown_ = false;
    bool closing_ = false;
    bool uploadDialogPlaced_ = false;
    int busyDepth_ = 0;
    // The child windows there were before a user display restore began.
    QList<QPointer<QMdiSubWindow>> beforeRestore_;
    QList<QAction*> windowList_;
};

}  // namespace kvr::ui
