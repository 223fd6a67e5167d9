/*
 * The main frame: it owns the MDI area, the Uploader and the LiveView, builds the actions, menus
 * and status panels, and carries out the menu commands and the host calls the rest of the program
 * makes. The constructor builds the area first, then the actions and menus that point at it, then
 * the live view that writes to the status panels. The first showEvent runs FormShow, which probes
 * the ports, reads the settings and starts Timer5, which opens the selection window once. Commands
 * that would disturb a running upload first ask refusedWhileUploading. User-display restores use
 * restoreStarted, closeDisplayWindows, childWindowsLastFirst and restoreEnded to keep the windows'
 * stacking.
 */
#include "frame/MAINROUTINE.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QUrl>

#include "core/AppState.h"
#include "core/ComPorts.h"
#include "core/DateTimeFormat.h"
#include "core/Error.h"
#include "core/Paths.h"
#include "core/Platform.h"
#include "core/RecentFiles.h"
#include "core/Settings.h"
#include "core/WindowPlacement.h"
#include "core/ui/Artwork.h"
#include "core/ui/DisplayNameDlg.h"
#include "core/ui/DisplayWindow.h"
#include "core/ui/FileChooser.h"
#include "core/ui/KvrApplication.h"
#include "datafiles/DataReader.h"
#include "datafiles/ui/RejectedLinesDlg.h"
#include "displays/ui/DEPLOYWIN.h"
#include "displays/ui/DisplayPlacement.h"
#include "displays/ui/GRAPHWIN.h"
#include "displays/ui/SCROLLWIN.h"
#include "export/DeploymentExport.h"
#include "export/ui/DeploymentDetailsDlg.h"
#include "frame/DisplayTypes.h"
#include "frame/Forms.h"
#include "frame/LiveView.h"
#include "frame/Warning1.h"
#include "link/Uploader.h"
#include "link/ui/COMMUNICATE_4.h"
#include "link/ui/SELECTION_4.h"
#include "link/ui/about.h"
#include "qc/QcThresholds.h"
#include "qc/ui/QcDlg.h"
#include "seawater/LogNames.h"
#include "seawater/TRANSLATE.h"
#include "seawater/ui/FileSizeSelect.h"

namespace kvr::ui {

namespace {
// One entry of the Manuals menu: name is the action's object name, document the PDF under the
// manuals folder, hint its status tip.
struct ManualItem {
    const char* name;
    const char* caption;
    const char* document;
    const char* hint;
    int family;  // the instrument family the manual is about
};
// With its family, for F1; the Model 6616 display unit's manual serves family 7.
const ManualItem manualItems[] = {
    {"Manual1", "Model 0347K KVR", "Model0347KKVR.pdf", "Opens 0347K KVR Manual", 1},
    {"Manual3", "Model 915 KVR", "Model915KVR.pdf", "Opens Model 915 KVR Manual", 3},
    {"Manual4", "Pelorus II", "PelorusII.pdf", "Opens PelorusII Manual", 4},
    {"Manual7", "Model 936 KVR", "Model936KVR.pdf", "Opens Model 936 Manual", 5},
    {"Manual8", "Model 938 KVR", "Model938KVR.pdf", "Opens Model 938 Manual", 6},
    {"Manual5", "Model 6616 KVR", "Model6616KVR.pdf", "Opens Model 6616 KVR Manual", 7},
    {"Manual2", "Model 470 / 471 KVR", "Model471KVR.pdf", "Opens Model 471 KVR Manual", 2},
    {"Manual6", "Model 529 KVR", "Model529KVR.pdf", "Opens Model 529 KVR Manual", 8},
};

// False for a null window and for one whose widget is not a DisplayWindow.
bool isDisplay(QMdiSubWindow* sub) { return sub && dynamic_cast<DisplayWindow*>(sub->widget()); }

// Where the export went; when the reader left lines out, how many and why; and, in a format
// that carries the deployment details, which attributes a data centre requires that they leave
// out. Both come before the name, as the panel cuts a long one.
QString exportedText(const QString& out, qint64 rejects, const QStringList& missing)
{
    // For example, 2 rejects and missing {a, b} give "Exported with 2 lines rejected (…) and
    // without 2 attributes a data centre requires (a, b) to …"; with no rejects it reads "Exported
    // without …".
    QString text = QStringLiteral("Exported");
    if (rejects > 0)
        text += QStringLiteral(" with %1 %2 rejected (%3)")
                    .arg(rejects)
                    .arg(rejects == 1 ? QStringLiteral("line") : QStringLiteral("lines"), invalidDataFormatText());
    if (!missing.isEmpty())
        text += QStringLiteral("%1 without %2 %3 a data centre requires (%4)")
                    .arg(rejects > 0 ? QStringLiteral(" and") : QString())
                    .arg(missing.size())
                    .arg(missing.size() == 1 ? QStringLiteral("attribute") : QStringLiteral("attributes"),
                         missing.join(QStringLiteral(", ")));
    return text + QStringLiteral(" to ") + QDir::toNativeSeparators(out);
}

// The required attributes that the record leaves out, in a format that carries the record.
QStringList missingAttributes(const ExportOptions& options)
{
    // A CSV export carries no record, so nothing is reported missing for it.
    return options.format == ExportFormat::NetCdf ? options.record.missing() : QStringList();
}
}  // namespace

// The uploader is made in the initialiser list, before the live view that is given a reference to
// it.
TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent), uploader_(std::make_unique<Uploader>())
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("KVR Studio"));
    setWindowIcon(applicationIcon());
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(8);
    setFont(f);

    // The area exists before buildActions, whose window actions connect to it and count its
    // windows.
    mdiArea_ = new BackdropMdiArea(this);
    setCentralWidget(mdiArea_);

    buildActions();
    buildMenus();
    buildStatusBar();
    // Made after buildStatusBar: its callback writes to the status panels and the read summary.
    live_ = std::make_unique<LiveView>(*uploader_, *mdiArea_, [this](const LiveCapture& capture) {
        // Panel 0 shows each line as it comes; the count goes where a read's summary goes.
        setStatus(1, capture.fileName());
        showReadSummary(capture.fileName(), capture.report());
        // A file the capture cannot read replaces the hint in panel 0.
        if (!capture.problem().isEmpty()) setStatus(0, capture.problem());
    });

    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, [this] { guard([this] { Timer1Timer(); }); });
    Timer1.start();
    Timer5.setInterval(1000);
    connect(&Timer5, &QTimer::timeout, this, [this] { guard([this] { Timer5Timer(); }); });
    // The clock shows at once rather than a second later. Timer5 is only set up here; FormShow
    // starts it.
    Timer1Timer();
}

TMainForm::~TMainForm()
{
    // Child windows go while this frame is still whole: their destruction emits signals that
    // reach its handlers.
    disconnect(mdiArea_, nullptr, this, nullptr);
    delete mdiArea_;
    // The host is cleared only if it is still this frame.
    if (&host() == this) setHost(nullptr);
}

QAction* TMainForm::makeAction(const QString& caption, const QString& hint, std::function<void()> handler)
{
    auto* a = new QAction(caption, this);
    a->setStatusTip(hint);
    // Every handler made here runs inside guard.
    connect(a, &QAction::triggered, this, [handler = std::move(handler)] { guard(handler); });
    return a;
}

QAction* TMainForm::makeAction(const QString& caption, const QString& hint, void (TMainForm::*handler)())
{
    // The member-function overload binds the handler to this frame.
    return makeAction(caption, hint, [this, handler] { (this->*handler)(); });
}

void TMainForm::buildActions()
{
    FileOpen1 =
        makeAction(QStringLiteral("Open File"), QStringLiteral("Opens an existing file"), &TMainForm::FileOpen1Execute);
    FileOpen1->setObjectName(QStringLiteral("FileOpen1"));
    FileOpen1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    // Ctrl+O works from every window of the application, not only the frame.
    FileOpen1->setShortcutContext(Qt::ApplicationShortcut);
    addAction(FileOpen1);
    FileOpen2 = new QAction(QStringLiteral("Translate File"), this);
    FileOpen2->setObjectName(QStringLiteral("FileOpen2"));
    FileOpen2->setStatusTip(QStringLiteral("Opens an existing file"));
    // Kept hidden; Button1Click below describes how it differs from Translate File.
    Button1 = makeAction(QStringLiteral("Translate"), QString(), &TMainForm::Button1Click);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setVisible(false);

    OpenScroll1 = makeAction(QStringLiteral("Scroll Display"), QString(), &TMainForm::OpenScroll1Execute);
    OpenScroll1->setObjectName(QStringLiteral("OpenScroll1"));
    OpenGraph1 = makeAction(QStringLiteral("Graph Display"), QString(), &TMainForm::OpenGraph1Execute);
    OpenGraph1->setObjectName(QStringLiteral("OpenGraph1"));

    // Like makeAction, but these user-display actions carry no status tip.
    auto userAction = [this](const char* caption, const char* name, std::function<void()> f) {
        auto* a = new QAction(QString::fromLatin1(caption), this);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [f] { guard(f); });
        return a;
    };
    Load1 = userAction("&Load", "Load1", [] { LoadUserDisplay(1); });
    Save1 = userAction("&Save", "Save1", [] { SaveUserDisplay(1); });
    Rename1 = userAction("&Rename", "Rename1", [this] { RenameExecute(1); });
    Load2 = userAction("&Load", "Load2", [] { LoadUserDisplay(2); });
    Save2 = userAction("&Save", "Save2", [] { SaveUserDisplay(2); });
    Rename2 = userAction("&Rename", "Rename2", [this] { RenameExecute(2); });

    buildWindowActions();

    for (const ManualItem& m : manualItems) {
        auto* a = new QAction(QString::fromLatin1(m.caption), this);
        a->setObjectName(QString::fromLatin1(m.name));
        a->setStatusTip(QString::fromLatin1(m.hint));
        const QString doc = QString::fromLatin1(m.document);
        // Each manual action holds its own document name.
        connect(a, &QAction::triggered, this, [this, doc] { guard([this, doc] { ManualExecute(doc); }); });
        Manuals.append(a);
    }
    ManualOfFamily1 = makeAction(QStringLiteral("Manual of the Chosen Instrument"),
                                 QStringLiteral("Opens the manual of the instrument family chosen last"),
                                 &TMainForm::ManualOfFamily1Execute);
    ManualOfFamily1->setObjectName(QStringLiteral("ManualOfFamily1"));
    ManualOfFamily1->setShortcut(QKeySequence(Qt::Key_F1));

    // The File menu: the open and translate paths, the files opened last, and Exit.
    FileOpenItem = new QAction(
        QStringLiteral("&Open File...") + QLatin1Char('\t') + FileOpen1->shortcut().toString(QKeySequence::NativeText),
        this);
    FileOpenItem->setObjectName(QStringLiteral("FileOpenItem"));
    FileOpenItem->setStatusTip(FileOpen1->statusTip());
    connect(FileOpenItem, &QAction::triggered, FileOpen1, &QAction::trigger);
    connect(FileOpen1, &QAction::enabledChanged, FileOpenItem, &QAction::setEnabled);
    TranslateFile1 =
        makeAction(QStringLiteral("&Translate File..."), QStringLiteral("Translates a binary log into text files"),
                   &TMainForm::TranslateFile1Click);
    TranslateFile1->setObjectName(QStringLiteral("TranslateFile1"));
    RejectedLines1 = makeAction(QStringLiteral("&Rejected Lines..."),
                                QStringLiteral("Lists the lines of the last opened file that were not read"),
                                &TMainForm::RejectedLines1Click);
    RejectedLines1->setObjectName(QStringLiteral("RejectedLines1"));
    // Stays disabled until showReadSummary records a read.
    RejectedLines1->setEnabled(false);
    Exit1 = new QAction(QStringLiteral("E&xit"), this);
    Exit1->setObjectName(QStringLiteral("Exit1"));
    Exit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    addAction(Exit1);
    Exit1->setStatusTip(QStringLiteral("Closes KVR Studio"));
    // Closing goes through closeEvent, which stops the clock, finishes an upload and writes the
    // settings.
    connect(Exit1, &QAction::triggered, this, &QWidget::close);

    CommsWizard1 = makeAction(QStringLiteral("&Comms Wizard"), QStringLiteral("Upload data from an instrument"),
                              &TMainForm::CommsWizard1Click);
    CommsWizard1->setObjectName(QStringLiteral("CommsWizard1"));
}

void TMainForm::buildWindowActions()
{
    auto windowAction = [this](const char* caption, const char* name, const char* hint) {
        auto* a = new QAction(QString::fromLatin1(caption), this);
        a->setObjectName(QString::fromLatin1(name));
        a->setStatusTip(QString::fromLatin1(hint));
        return a;
    };
    WindowClose1 = windowAction("&Close", "WindowClose1", "Close the active window");
    WindowClose1->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::CTRL | Qt::Key_F4)});
    connect(WindowClose1, &QAction::triggered, mdiArea_, &QMdiArea::closeActiveSubWindow);
    WindowTileHorizontal1 = windowAction("&Tile", "WindowTileHorizontal1", "Tile the windows");
    connect(WindowTileHorizontal1, &QAction::triggered, this, &TMainForm::TileWindows);
    WindowMinimizeAll1 = windowAction("&Minimize All", "WindowMinimizeAll1", "Minimize all windows");
    connect(WindowMinimizeAll1, &QAction::triggered, this, [this] {
        for (QMdiSubWindow* sub : mdiArea_->subWindowList()) sub->showMinimized();
    });
    WindowCascade1 = windowAction("C&ascade", "WindowCascade1", "Cascade the windows");
    connect(WindowCascade1, &QAction::triggered, this, &TMainForm::CascadeWindows);
    WindowNext1 = windowAction("&Next Window", "WindowNext1", "Activate the next window");
    WindowNext1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab));
    connect(WindowNext1, &QAction::triggered, mdiArea_, &QMdiArea::activateNextSubWindow);
    WindowPrevious1 = windowAction("&Previous Window", "WindowPrevious1", "Activate the previous window");
    // The window system sends Shift+Tab as Backtab; both spellings are taken.
    WindowPrevious1->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)});
    connect(WindowPrevious1, &QAction::triggered, mdiArea_, &QMdiArea::activatePreviousSubWindow);
    // The six actions share one enabled state.
    const QList<QAction*> all = {WindowClose1,   WindowTileHorizontal1, WindowMinimizeAll1,
                                 WindowCascade1, WindowNext1,           WindowPrevious1};
    // Shortcuts of the frame reach it from every window inside it.
    addActions(all);
    // Enabled only while there is a window in the area; checked again each time a window is
    // activated, and once here.
    auto updateWindowActions = [this, all] {
        const bool any = !mdiArea_->subWindowList().isEmpty();
        for (QAction* a : all) a->setEnabled(any);
    };
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, updateWindowActions);
    updateWindowActions();
}

void TMainForm::restoreMinimized()
{
    for (QMdiSubWindow* sub : mdiArea_->subWindowList())
        if (sub->isMinimized()) sub->showNormal();
}

void TMainForm::TileWindows()
{
    // Minimized windows are shown normally first, so tiling and cascading include them.
    restoreMinimized();
    mdiArea_->tileSubWindows();
}

void TMainForm::CascadeWindows()
{
    // Qt's own cascade shrinks windows to their size hints ("Gra..."): each keeps its size.
    restoreMinimized();
    QMdiSubWindow* active = mdiArea_->activeSubWindow();
    // In creation order, so the first window made sits top left; raising each in turn leaves the
    // last made on top.
    const QList<QMdiSubWindow*> subs = mdiArea_->subWindowList(QMdiArea::CreationOrder);
    for (int i = 0; i < subs.size(); ++i) {
        QMdiSubWindow* sub = subs[i];
        if (sub->isMaximized()) sub->showNormal();
        // Each window's step is its own title bar height plus its frame width.
        const int step = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub) +
                         sub->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, sub);
        sub->setGeometry(cascadedGeometry(i, sub->size(), mdiArea_->viewport()->rect(), step));
        sub->raise();
    }
    // The raises changed the stacking; the window that was active before is made active again.
    if (active) mdiArea_->setActiveSubWindow(active);
}

void TMainForm::updateWindowList()
{
    // The list is rebuilt each time the Window menu opens; the items of the last opening are
    // deleted.
    qDeleteAll(windowList_);
    windowList_.clear();
    const QList<QMdiSubWindow*> subs = mdiArea_->subWindowList(QMdiArea::CreationOrder);
    for (int i = 0; i < subs.size(); ++i) {
        QMdiSubWindow* sub = subs[i];
        QString title = sub->windowTitle();
        // A "&" in a title is doubled so it is shown instead of marking a mnemonic.
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // Windows 1 to 9 get a mnemonic digit; the tenth reads "10 title" and has none.
        const QString number = i < 9 ? QStringLiteral("&%1").arg(i + 1) : QString::number(i + 1);
        auto* a = new QAction(number + QLatin1Char(' ') + title, Window1);
        a->setCheckable(true);
        a->setChecked(sub == mdiArea_->activeSubWindow());
        // The QPointer makes the item do nothing if its window was closed after the menu was
        // built.
        connect(a, &QAction::triggered, this, [this, sub = QPointer<QMdiSubWindow>(sub)] {
            if (!sub) return;
            if (sub->isMinimized()) sub->showNormal();
            mdiArea_->setActiveSubWindow(sub);
        });
        Window1->addAction(a);
        windowList_.append(a);
    }
}

void TMainForm::buildMenus()
{
    QMenuBar* bar = menuBar();
    File1 = bar->addMenu(QStringLiteral("&File"));
    File1->setObjectName(QStringLiteral("File1"));
    File1->addActions({FileOpenItem, TranslateFile1});
    File1->addSeparator();
    // A fixed set of MaxRecentFiles items, made once; updateRecentFiles only changes their text
    // and data.
    for (int i = 0; i < MaxRecentFiles; ++i) {
        auto* a = new QAction(this);
        a->setObjectName(QStringLiteral("RecentFile%1").arg(i + 1));
        connect(a, &QAction::triggered, this, [this, a] {
            // The file is read from the item's data when it is clicked, so it is always the name
            // the item shows now.
            const QString file = a->data().toString();
            guard([this, file] { FileOpen1Accept(file); });
        });
        // The recent items follow FileOpen1's enabled state, so they are unavailable while it is
        // disabled.
        connect(FileOpen1, &QAction::enabledChanged, a, &QAction::setEnabled);
        RecentFiles.append(a);
    }
    File1->addActions(RecentFiles);
    RecentSeparator = File1->addSeparator();
    File1->addAction(RejectedLines1);
    File1->addSeparator();
    File1->addAction(Exit1);
    // Runs after RecentSeparator exists, as updateRecentFiles shows or hides it.
    updateRecentFiles();
    bar->addAction(CommsWizard1);

    QMenu* display = bar->addMenu(QStringLiteral("&Display Type"));
    display->setObjectName(QStringLiteral("DisplayType1"));
    // An entry of a menu: named, with its hint, running its handler through the guard.
    auto entry = [this](QMenu* menu, const char* caption, const char* name, const char* hint,
                        void (TMainForm::*handler)()) {
        QAction* a = makeAction(QString::fromLatin1(caption), QString::fromLatin1(hint), handler);
        a->setObjectName(QString::fromLatin1(name));
        menu->addAction(a);
    };
    // One item per entry of displayTypes, in table order, with a separator where the entry asks
    // for one.
    for (const DisplayType& type : displayTypes()) {
        if (type.separatorBefore) display->addSeparator();
        QAction* a = makeAction(QString::fromLatin1(type.menuCaption), QString::fromLatin1(type.menuHint),
                                [this, open = type.openFromMenu] { open(*this); });
        a->setObjectName(QString::fromLatin1(type.menuName));
        display->addAction(a);
    }
    entry(display, "&Export...", "Export1", "Writes the whole of a data file as NetCDF or CSV",
          &TMainForm::Export1Click);
    display->addSeparator();
    entry(display, "&Quality Control...", "QualityControl1",
          "Sets the limits each channel's values are flagged by (Setup/qc.ini)", &TMainForm::QualityControl1Click);

    QMenu* user = bar->addMenu(QStringLiteral("&User Display"));
    user->setObjectName(QStringLiteral("UserDisplay1"));
    UserDisplay11 = user->addMenu(QStringLiteral("User Display 1"));
    UserDisplay11->setObjectName(QStringLiteral("UserDisplay11"));
    UserDisplay11->addActions({Load1, Save1, Rename1});
    UserDisplay21 = user->addMenu(QStringLiteral("User Display 2"));
    UserDisplay21->setObjectName(QStringLiteral("UserDisplay21"));
    UserDisplay21->addActions({Load2, Save2, Rename2});

    Window1 = bar->addMenu(QStringLiteral("&Window"));
    Window1->setObjectName(QStringLiteral("Window1"));
    Window1->addActions({WindowClose1, WindowTileHorizontal1, WindowMinimizeAll1, WindowCascade1});
    Window1->addSeparator();
    Window1->addActions({WindowNext1, WindowPrevious1});
    Window1->addSeparator();
    // The window list is built as the menu opens, so it shows the windows and the active one at
    // that moment.
    connect(Window1, &QMenu::aboutToShow, this, &TMainForm::updateWindowList);

    QMenu* manuals = bar->addMenu(QStringLiteral("&Manuals"));
    manuals->setObjectName(QStringLiteral("Manuals1"));
    manuals->addActions(Manuals);
    manuals->addSeparator();
    manuals->addAction(ManualOfFamily1);
    // Added to the frame too, so F1 works while no menu is open.
    addAction(ManualOfFamily1);
}

void TMainForm::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(true);
    // Panels 0 and 1 keep 300 pixels; panel 2, the clock, takes at least 50; the read summary
    // after them has stretch 1 and takes the rest of the bar.
    const int widths[3] = {300, 300, 50};
    for (int i = 0; i < 3; ++i) {
        panels_[i] = new QLabel(bar);
        panels_[i]->setObjectName(QStringLiteral("Panel%1").arg(i));
        panels_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panels_[i]->setContentsMargins(4, 0, 4, 0);
        if (i < 2)
            panels_[i]->setFixedWidth(widths[i]);
        else
            panels_[i]->setMinimumWidth(widths[i]);
        bar->addPermanentWidget(panels_[i], 0);
    }
    readSummary_ = new QLabel(bar);
    readSummary_->setObjectName(QStringLiteral("ReadSummary"));
    readSummary_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    readSummary_->setContentsMargins(4, 0, 4, 0);
    // The frame watches clicks on the read summary in eventFilter.
    readSummary_->installEventFilter(this);
    bar->addPermanentWidget(readSummary_, 1);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* e)
{
    // A click opens the rejected lines only after a read has been recorded; the event is then
    // consumed.
    if (watched == readSummary_ && e->type() == QEvent::MouseButtonRelease && !lastReadFile_.isEmpty()) {
        guard([this] { RejectedLines1Click(); });
        return true;
    }
    return QMainWindow::eventFilter(watched, e);
}

void TMainForm::updateRecentFiles()
{
    // The items stay and only change their text: one of them may be the item being clicked.
    const QStringList files = readRecentFiles();
    for (int i = 0; i < RecentFiles.size(); ++i) {
        QAction* a = RecentFiles[i];
        // Items past the number of stored files are hidden and hold an empty name.
        const bool used = i < files.size();
        const QString file = used ? files[i] : QString();
        // "&" in a file name would be taken as a mnemonic marker.
        const QString name = platform::fileNameForDisplay(QDir::toNativeSeparators(file));
        QString shown = name;
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // For example, the first file "a&b.txt" shows as "&1 a&&b.txt", read as "1 a&b.txt" with 1
        // as its mnemonic.
        a->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
        a->setStatusTip(QStringLiteral("Opens ") + name);
        a->setData(file);
        a->setVisible(used);
    }
    // With no recent files, no separator is left under the translate item.
    RecentSeparator->setVisible(!files.isEmpty());
}

void TMainForm::showReadSummary(const QString& fileName, const DataReadReport& report)
{
    lastReadFile_ = fileName;
    lastReport_ = report;
    const SampleBuffer& buffer = state().Samples;
    // The sample shown is clamped to the buffer: SampleCount 500 in a buffer of 100 lines shows
    // 99.
    const qint64 shown = qBound(0, int(buffer.SampleCount), buffer.lines() - 1);
    readSummary_->setText(readSummaryText(report, shown));
    const bool rejects = report.rejectCount > 0;
    // Only a read with rejects invites a click; the click still opens the dialog without rejects.
    readSummary_->setToolTip(rejects ? QStringLiteral("Click to see the rejected lines") : QString());
    readSummary_->setCursor(rejects ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Enabled after every recorded read, whether it rejected lines or not.
    RejectedLines1->setEnabled(true);
}

void TMainForm::rememberRecentFile(const QString& fileName)
{
    // The list is refreshed below whether or not the write succeeded.
    try {
        writeRecentFiles(withRecentFile(readRecentFiles(), fileName));
    } catch (const Error& e) {
        // The read itself succeeded; only the list could not be kept.
        setStatus(0, e.text());
    }
    updateRecentFiles();
}

void TMainForm::RejectedLines1Click()
{
    if (lastReadFile_.isEmpty()) return;
    // The dialog is given the summary text as it now stands in the panel.
    TRejectedLinesDlg dlg(lastReadFile_, readSummary_->text(), lastReport_, this);
    dlg.exec();
}

bool TMainForm::event(QEvent* e)
{
    // Hints: the long part of the hovered item's hint goes to the first panel.
    if (e->type() == QEvent::StatusTip) {
        // Returning true keeps the status bar from showing the hint as its own message.
        setStatus(0, static_cast<QStatusTipEvent*>(e)->tip());
        return true;
    }
    return QMainWindow::event(e);
}

void TMainForm::showEvent(QShowEvent* e)
{
    // closing_ is cleared at every show; FormShow runs only at the first.
    closing_ = false;
    QMainWindow::showEvent(e);
    if (!shown_) {
        shown_ = true;
        guard([this] { FormShow(); });
    }
}

void TMainForm::FormShow()
{
    // The host is set first, so the steps below and later code report through this frame.
    setHost(this);
    auto& s = state();
    // The list is emptied before the probe, and then filled with the free ports it found.
    s.PortList.clear();
    s.PortProbe = probeComPorts();
    s.PortList = freePortNames(s.PortProbe);
    ReadIniFile();
    // The quality-control limits an operator edits: a commented default at the first start. A
    // folder that cannot take it is said in panel 0; the program goes on without.
    try {
        qc::ensureThresholdsFile();
    } catch (const Error& e) {
        setStatus(0, e.text());
    }
    // Timer5 fires once, a second after the first show.
    Timer5.start();
}

void TMainForm::closeEvent(QCloseEvent* e)
{
    // A restore in progress stops at its next window (it asks closing()).
    closing_ = true;
    Timer1.stop();
    // An upload still running keeps what has come.
    if (uploader_->running()) uploader_->finished();
    // Events queued while the upload finished run before the settings are written.
    QCoreApplication::processEvents();
    // The exit write stores the basic values only: a close that arrives while a user display is
    // being restored finds the restore's request still set, and must not store the windows
    // restored so far as that user display.
    state().UserDisplayRequest = 0;
    // The settings are written before the base class handles the close.
    guard([this] { WriteIniFile(); });
    state().PortList.clear();
    QMainWindow::closeEvent(e);
}

void TMainForm::Timer1Timer()
{
    const double now = nowDateTime();
    // Panel 2 shows the date and the time, set once a second by Timer1.
    setStatus(2, dateText(now) + QLatin1Char(' ') + timeText(now));
}

void TMainForm::Timer5Timer()
{
    Timer5.stop();
    // Stopped first, so the selection window opens only once.
    TSelection4::create(*this);
}

void TMainForm::ReadIniFile() { kvr::ReadIniFile(); }
void TMainForm::WriteIniFile() { kvr::WriteIniFile(); }

namespace {
// Both fill the "%1 now would disturb it" of refusedWhileUploading.
const QString openingAnotherFile = QStringLiteral("opening another data file");
const QString translating = QStringLiteral("a translation");
}  // namespace

void TMainForm::FileOpen1Execute()
{
    // Asked again in FileOpen1Accept, which recent files and OpenAtStart reach without this
    // dialog.
    if (refusedWhileUploading(QStringLiteral("Open"), openingAnotherFile)) return;
    const QString name = ui::chooseOpenFile(this, QStringLiteral("Open"), paths::dataDir());
    if (!name.isEmpty()) FileOpen1Accept(QDir::toNativeSeparators(name));
}

// The read disables FileOpen1 through the host and enables it again whatever happens.
void TMainForm::FileOpen1Accept(const QString& fileName)
{
    if (refusedWhileUploading(QStringLiteral("Open"), openingAnotherFile)) return;
    // Cleared before the read: if the read throws, no summary of the last file stays and Rejected
    // Lines stays disabled.
    readSummary_->clear();
    lastReadFile_.clear();
    RejectedLines1->setEnabled(false);
    const DataReadReport report = kvr::FileOpen1Accept(fileName);
    // The absolute, native name is what the panel shows and the recent list keeps.
    const QString fullName = QDir::toNativeSeparators(platform::absoluteFileName(fileName));
    showReadSummary(fullName, report);
    rememberRecentFile(fullName);
}

void TMainForm::OpenAtStart(const QString& fileName, const QString& startFolder)
{
    const QString path = QDir::toNativeSeparators(platform::absoluteFileName(fileName, startFolder));
    // Deferred by a zero timer, so the read runs once the event loop turns, after start-up.
    QTimer::singleShot(0, this, [this, path] { guard([this, path] { FileOpen1Accept(path); }); });
}

void TMainForm::Button1Click()
{
    // The dialog keeps its last file name when cancelled, and the translation runs either way:
    // in the folder of that name, where FileOpen2 leaves the current directory.
    static QString dialogFileName;
    static QString dialogFolder;
    if (refusedWhileUploading(QStringLiteral("Translate File"), translating)) return;
    const QString name = ui::chooseOpenFile(this, QStringLiteral("Translate File"), paths::dataDir());
    if (!name.isEmpty()) {
        dialogFileName = QDir::toNativeSeparators(name);
        dialogFolder = QFileInfo(name).absolutePath();
    }
    // If no file was ever chosen, both names are empty, and translateAndReport then calls
    // TranslateLog without a folder.
    state().CurrentFileName = dialogFileName;
    translateAndReport(dialogFolder);
}

void TMainForm::translateAndReport(const QString& folder)
{
    // A failure is shown in status panel 0. No folder: no log was ever picked.
    const TranslateResult result =
        folder.isEmpty() ? TranslateLog(0) : TranslateLog(0, OutputPolicy::AskForFirst, folder);
    if (result.ok())
        QMessageBox::information(this, QStringLiteral("Translate File"), translatedText(result));
    else if (result.outcome == TranslateResult::Cancelled)
        QMessageBox::information(this, QStringLiteral("Translate File"), result.message);
}

void TMainForm::TranslateFile1Click()
{
    if (refusedWhileUploading(QStringLiteral("Translate File"), translating)) return;
    // Unlike the hidden button, a cancelled dialog translates nothing.
    const QString name = ui::chooseOpenFile(this, QStringLiteral("Translate File"), paths::dataDir());
    // A cancelled dialog returns before CurrentFileName is changed.
    if (name.isEmpty()) return;
    state().CurrentFileName = QDir::toNativeSeparators(name);
    translateAndReport(QFileInfo(name).absolutePath());
}

namespace {
// The documented actions take their placement from the state.
DisplayPlacement placementOfState()
{
    const auto& s = state();
    // DefaultPlacement 1 gives the default placement; any other value takes the stored
    // PendingLayout.
    return s.DefaultPlacement == 1 ? DisplayPlacement::byDefault() : DisplayPlacement::stored(s.PendingLayout);
}
}  // namespace

void TMainForm::OpenScroll1Execute() { openScrollWindow(*this, placementOfState()); }
void TMainForm::OpenGraph1Execute() { openGraphWindow(*this, placementOfState(), forms().ChartScaleDlg); }
// The click variants always open at the default placement.
void TMainForm::ScrollDisplay1Click() { openScrollWindow(*this, DisplayPlacement::byDefault()); }
void TMainForm::GraphDisplay1Click() { openGraphWindow(*this, DisplayPlacement::byDefault(), forms().ChartScaleDlg); }

namespace {
// A data file from the open dialog, which starts at the file last opened.
QString chooseDataFile(QWidget* parent, const QString& last, const QString& caption)
{
    // An empty or missing last file starts the dialog in the data folder.
    const bool gone = last.isEmpty() || platform::entryKind(last) == platform::EntryKind::Missing;
    return ui::chooseOpenFile(parent, caption, gone ? paths::dataDir() : last);
}
}  // namespace

namespace {
// A file of a translated log's numbered set stands for the whole deployment when the operator
// takes it so ("Yes", the default); else, or for any other file, it stands alone.
QStringList filesToTake(QWidget* parent, const QString& file, const QString& caption, const QString& what)
{
    const QStringList set = numberedSet(file);
    // A file with no numbered set of at least two is taken alone, without a question.
    if (set.size() < 2) return {file};
    const auto name = [](const QString& f) { return QFileInfo(f).fileName(); };
    QMessageBox box(QMessageBox::Question, caption,
                    QStringLiteral("\"%1\" is one of %2 numbered files of one deployment, %3 to %4. %5 the whole "
                                   "set as one series?")
                        .arg(name(file))
                        .arg(set.size())
                        .arg(name(set.first()), name(set.last()), what),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName(QStringLiteral("NumberedSet"));
    box.setDefaultButton(QMessageBox::Yes);
    // Only "Yes" takes the whole set; "No" or closing the box takes the chosen file alone.
    return box.exec() == QMessageBox::Yes ? set : QStringList{file};
}
}  // namespace

void TMainForm::DeploymentGraph1Click()
{
    const QString file = chooseDataFile(this, status(1), QStringLiteral("Deployment Graph"));
    if (file.isEmpty()) return;
    const QStringList files = filesToTake(this, file, QStringLiteral("Deployment Graph"), QStringLiteral("Show"));
    // The wait cursor is restored by the scope guard even if opening throws.
    setBusy(true);
    const auto idle = qScopeGuard([this] { setBusy(false); });
    openDeploymentSetWindow(*this, DisplayPlacement::byDefault(), files);
}

void TMainForm::QualityControl1Click()
{
    // After the dialog, deployment windows refresh their flags and scroll and graph windows follow
    // the buffer again.
    showQcDialog(this);
    // The windows flag by the limits as they now stand.
    for (QMdiSubWindow* sub : mdiArea()->subWindowList()) {
        if (auto* d = qobject_cast<TMDIDeployment*>(sub->widget()))
            d->refreshFlags();
        else if (auto* w = qobject_cast<SensorWindow*>(sub->widget()))
            w->followBuffer();
    }
}

void TMainForm::Export1Click()
{
    // The dialog starts at panel 1's file, the one read or captured last.
    const QString file = chooseDataFile(this, status(1), QStringLiteral("Export"));
    if (file.isEmpty()) return;
    const QStringList files = filesToTake(this, file, QStringLiteral("Export"), QStringLiteral("Export"));
    bool qualityFlags = false;
    // The details are asked for the chosen file; cancelling them ends the export.
    const std::optional<DeploymentRecord> record = askDeploymentDetails(file, this, &qualityFlags);
    if (!record) return;
    QString filter;
    const QString out =
        ui::chooseSaveFile(this, QStringLiteral("Export"), defaultExportName(files.first(), ExportFormat::NetCdf),
                           exportSaveFilters(), &filter);
    if (out.isEmpty()) return;
    ExportOptions options;
    // The format follows the name and the filter the save dialog returned.
    options.format = exportFormatForSave(out, filter);
    options.record = *record;
    options.overwrite = true;  // the save dialog has asked
    options.qualityFlags = qualityFlags;
    options.history = QStringLiteral("KVR Studio Export of ") + files.join(QStringLiteral(", "));
    setBusy(true);
    const auto idle = qScopeGuard([this] { setBusy(false); });
    QList<std::pair<QString, DataReadReport>> reports;
    // A single file gets one report entry, which exportFile fills; a set is passed to exportFiles
    // with the list.
    if (files.size() == 1) {
        reports.append({file, DataReadReport()});
        exportFile(file, out, options, reports.first().second);
    } else {
        exportFiles(files, out, options, reports);
    }
    qint64 rejects = 0;
    // Rejects are summed over all files: reports of 3 and 0 rejects give "with 3 lines rejected".
    for (const auto& [name, report] : reports) rejects += report.rejectCount;
    setStatus(0, exportedText(out, rejects, missingAttributes(options)));
}

void TMainForm::CommsWizard1Click()
{
    // Checked before the warning form opens.
    if (refusedWhileUploading(QStringLiteral("Comms Wizard"), QStringLiteral("another upload"))) return;
    forms().Warning1->exec();
}

void TMainForm::RenameExecute(int index)
{
    // The index is left in the state for the dialog, which is given only the caption.
    state().UserDisplayIndex = index;
    forms().DisplayNameDlg->showFor(userDisplayCaption(index));
}

void TMainForm::ManualExecute(const QString& document)
{
    // The manual is looked for under the manuals folder by its document name.
    const QString path = paths::manualsDir() + QLatin1Char('/') + document;
    if (!QFileInfo::exists(path)) {
        const QString folder = paths::manualsDir();
        QMessageBox box(QMessageBox::Information, QStringLiteral("Manual Not Installed"),
                        paths::missingManualText(document, folder), QMessageBox::Close, this);
        box.setObjectName(QStringLiteral("ManualMissing"));
        QPushButton* open = box.addButton(QStringLiteral("Open Folder"), QMessageBox::ActionRole);
        open->setObjectName(QStringLiteral("OpenFolderBtn"));
        box.setDefaultButton(open);
        box.exec();
        // Only Open Folder goes on; Close or escape returns.
        if (box.clickedButton() != open) return;
        // The folder is made first, so opening it can work where no manual was ever installed.
        QDir().mkpath(folder);
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
            throw Error(QStringLiteral("The folder %1 cannot be opened: no file manager is set up.")
                            .arg(QDir::toNativeSeparators(folder)));
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        throw Error(
            QStringLiteral("The manual \"%1\" cannot be opened: no application is associated with PDF documents.")
                .arg(document));
}

void TMainForm::ManualOfFamily1Execute()
{
    const int family = state().InstrumentFamily;
    // The first entry whose family matches opens: family 7 opens the entry marked 7, the sixth in
    // the table. A family with no entry throws.
    for (const ManualItem& m : manualItems)
        if (m.family == family) return ManualExecute(QString::fromLatin1(m.document));
    throw Error(QStringLiteral("There is no manual for instrument family %1.").arg(family));
}

void TMainForm::OpenWindowByName(const QString& name)
{
    // A window that cannot open (a deployment graph whose file is gone) is reported and the
    // restore goes on.
    for (const DisplayType* type : displayTypesNamed(name)) guard([&] { type->restore(*this); });
}

QMdiSubWindow* TMainForm::addChild(QWidget* widget)
{
    QMdiSubWindow* sub = mdiArea_->addSubWindow(widget);
    // The window is deleted when it closes.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // The subwindow takes its widget's name and title; uniqueChildName compares the widgets'
    // names.
    sub->setObjectName(widget->objectName());
    sub->setWindowTitle(widget->windowTitle());
    sub->setWindowIcon(windowIcon());
    // "Close" of the Window menu closes the active window by its keys; the window's own close
    // item holding the same keys would make both ambiguous, and neither would run.
    if (QMenu* system = sub->systemMenu())
        for (QAction* a : system->actions())
            for (const QKeySequence& keys : WindowClose1->shortcuts())
                if (a->shortcuts().contains(keys)) a->setShortcuts({});
    return sub;
}

// Names are compared with the widgets of the open windows: with "Graph" and "Graph_1" taken,
// "Graph_2" is returned.
QString TMainForm::uniqueChildName(const QString& base) const
{
    QSet<QString> taken;
    for (QMdiSubWindow* sub : mdiArea_->subWindowList())
        if (sub->widget()) taken.insert(sub->widget()->objectName());
    if (!taken.contains(base)) return base;
    for (int n = 1;; ++n) {
        const QString name = base + QLatin1Char('_') + QString::number(n);
        if (!taken.contains(name)) return name;
    }
}

void TMainForm::showChild(QMdiSubWindow* child)
{
    child->show();
    mdiArea_->setActiveSubWindow(child);
}

// The room the child windows have inside the area.
QSize TMainForm::childAreaSize() const { return mdiArea_->viewport()->size(); }
// Goes through FileOpen1, so the upload check and the dialog apply.
void TMainForm::openFile() { FileOpen1->trigger(); }
void TMainForm::showAbout() { forms().AboutBox->exec(); }
void TMainForm::showUploadDialog()
{
    // Not modal: menus, windows and user displays stay at hand while the unit uploads.
    TCommunicate4* dialog = forms().Communicate4;
    // First shown in the frame's bottom right corner, clear of the middle where the windows
    // the operator watches usually are; where the operator moves it, it stays.
    if (!uploadDialogPlaced_) {
        uploadDialogPlaced_ = true;
        dialog->adjustSize();
        const QRect area(mdiArea_->mapToGlobal(QPoint(0, 0)), mdiArea_->size());
        // Before its first showing the window manager's frame is not known yet: room for a
        // title bar and borders.
        const QSize frameExtra = (dialog->frameGeometry().size() - dialog->size()).expandedTo(QSize(8, 32));
        // For an area at 0,0 of 1000×800, a dialog of 400×300 and extras of 8×32, the corner is
        // (999−400−8−16, 799−300−32−16) = (575, 451); clamped so it never leaves the area's top
        // left.
        const QPoint corner = area.bottomRight() - QPoint(dialog->width(), dialog->height()) -
                              QPoint(frameExtra.width(), frameExtra.height()) - QPoint(16, 16);
        dialog->move(QPoint(qMax(area.left(), corner.x()), qMax(area.top(), corner.y())));
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    // The live view starts only if the uploader is running and has a capture file.
    live_->start();
}

std::shared_ptr<const DeploymentData> TMainForm::liveSeries(const QString& fileName) const
{
    return live_->seriesOf(fileName);
}

bool TMainForm::refusedWhileUploading(const QString& caption, const QString& what)
{
    // Nothing is refused while no upload runs.
    if (!uploader_->running()) return false;
    QMessageBox box(QMessageBox::Information, caption,
                    QStringLiteral("An upload is running: %1 now would disturb it. Press \"Finished\" in the Start "
                                   "Upload window first.")
                        .arg(what),
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("UploadRunning"));
    box.exec();
    return true;
}
void TMainForm::closeFrame() { close(); }

// Host

void TMainForm::setStatus(int panel, const QString& text)
{
    // A panel outside 0 to 2 is ignored, and status() returns an empty text for it.
    if (panel < 0 || panel >= 3) return;
    // The text is kept as given (a file name in it as the program holds it) and shown as read.
    statusTexts_[panel] = text;
    // The panel shows the display form of the text; status() returns it as given.
    const QString shown = platform::fileNameForDisplay(text);
    panels_[panel]->setText(shown);
    // The panels keep their width; what runs past it is read under the pointer.
    panels_[panel]->setToolTip(shown);
}

QString TMainForm::status(int panel) const { return panel >= 0 && panel < 3 ? statusTexts_[panel] : QString(); }
void TMainForm::showError(const QString& text) { kvr::ui::showError(text); }
void TMainForm::processMessages() { QCoreApplication::processEvents(); }

bool TMainForm::confirm(const QString& question)
{
    return QMessageBox::question(this, QStringLiteral("Confirm"), question, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

std::optional<QString> TMainForm::askSaveName(const QString& folder)
{
    const QString name = ui::chooseSaveFile(this, QStringLiteral("Save As"), folder);
    if (name.isEmpty()) return std::nullopt;
    return QDir::toNativeSeparators(name);
}

int TMainForm::askLinesPerFile(int)
{
    forms().SelectFileSize->showAndWait();
    // The answer is what the dialog left in state().LinesPerFile.
    return state().LinesPerFile;
}

void TMainForm::setBusy(bool busy)
{
    if (busy) {
        // Calls nest: true, true, false keeps the wait cursor; only the last false restores it,
        // and a false at depth 0 does nothing.
        if (busyDepth_++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (busyDepth_ > 0 && --busyDepth_ == 0) {
        QApplication::restoreOverrideCursor();
    }
}

bool TMainForm::translationProgress(const QString& log, qint64 done, qint64 records, int filesDone)
{
    // Reports come every 1024 records while a translation runs: without one for half a
    // second, it has ended, and its progress window goes.
    if (!translationIdle_) {
        // Made once, at the first report, and reused.
        translationIdle_ = new QTimer(this);
        translationIdle_->setSingleShot(true);
        translationIdle_->setInterval(500);
        connect(translationIdle_, &QTimer::timeout, this, [this] {
            if (translating_) translating_->close();
            // The clock is invalidated, so the next translation waits its own 300 ms before a
            // window shows.
            translationClock_.invalidate();
        });
    }
    // Restarted at every report, so it fires only after half a second without one.
    translationIdle_->start();
    if (!translationClock_.isValid()) translationClock_.start();
    // Shown once a translation has run for a moment, brought up to date ten times a second.
    const bool due = translating_ ? sinceShown_.elapsed() >= 100 : translationClock_.elapsed() >= 300;
    if (due) {
        sinceShown_.start();
        if (!translating_) {
            translating_ = new QProgressDialog(this);
            translating_->setWindowTitle(QStringLiteral("Translating"));
            translating_->setWindowModality(Qt::WindowModal);
            translating_->setMinimumDuration(0);
            translating_->setAttribute(Qt::WA_DeleteOnClose);
        }
        translating_->setLabelText(QStringLiteral("%1\n%2 of about %3 records, %4 output files complete")
                                       .arg(fileNameOnly(log))
                                       .arg(done)
                                       .arg(records)
                                       .arg(filesDone));
        // Counts beyond the int range of the progress dialog are held at INT_MAX.
        translating_->setMaximum(int(std::min<qint64>(records, INT_MAX)));
        translating_->setValue(int(std::min<qint64>(done, INT_MAX)));
    }
    // The events let the window paint and its Cancel button be pressed while the translation runs.
    QCoreApplication::processEvents();
    // False once the operator has cancelled the progress window; true while none is shown.
    return !translating_ || !translating_->wasCanceled();
}

void TMainForm::setFileOpenEnabled(bool enabled) { FileOpen1->setEnabled(enabled); }

void TMainForm::closeDisplayWindows()
{
    const QList<QMdiSubWindow*> subs = mdiArea_->subWindowList(QMdiArea::CreationOrder);
    // Display windows close from the last made to the first; other windows stay.
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        if (!isDisplay(*it)) continue;
        // If closing already destroyed the window, the QPointer is null and the delete does
        // nothing.
        QPointer<QMdiSubWindow> sub(*it);
        sub->close();
        delete sub.data();  // gone at once, so its name is free for the windows restored next
    }
}

void TMainForm::restoreStarted()
{
    beforeRestore_.clear();
    // Windows present before the restore are kept out of what restoreEnded raises.
    for (QMdiSubWindow* sub : mdiArea_->subWindowList()) beforeRestore_.append(sub);
}

void TMainForm::restoreEnded()
{
    // The windows the restore opened, in file order; window 1 was on top when the display was
    // saved, so they are raised from the last to the first. Activation restacks the windows it
    // passes over, so window 1 is made active first.
    QList<QMdiSubWindow*> restored;
    for (QMdiSubWindow* sub : mdiArea_->subWindowList(QMdiArea::CreationOrder))
        if (!beforeRestore_.contains(sub)) restored.append(sub);
    beforeRestore_.clear();
    // A restore that opened nothing changes no stacking.
    if (restored.isEmpty()) return;
    mdiArea_->setActiveSubWindow(restored.first());
    for (auto it = restored.rbegin(); it != restored.rend(); ++it) (*it)->raise();
}

QList<ChildWindowInfo> TMainForm::childWindowsLastFirst() const
{
    QList<ChildWindowInfo> out;
    // Topmost first, so that a restore can stack the windows as they were.
    const QList<QMdiSubWindow*> subs = mdiArea_->subWindowList(QMdiArea::StackingOrder);
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        QMdiSubWindow* sub = *it;
        ChildWindowInfo info;
        // A display window gives its own info; any other gets a default one with only its layout
        // filled.
        if (auto* dw = dynamic_cast<DisplayWindow*>(sub->widget())) info = dw->windowInfo();
        // The style is the widget's name, or the subwindow's if it has no widget.
        info.layout.Style = sub->widget() ? sub->widget()->objectName() : sub->objectName();
        const QRect g = sub->geometry();
        info.layout.Top = g.top();
        info.layout.Left = g.left();
        info.layout.Width = g.width();
        info.layout.Height = g.height();
        out.append(info);
    }
    return out;
}

QString TMainForm::userDisplayCaption(int index) const
{
    if (index == 1) return UserDisplay11->title();
    if (index == 2) return UserDisplay21->title();
    // Only user displays 1 and 2 exist; another index gives an empty caption and is ignored by
    // setUserDisplayCaption.
    return QString();
}

void TMainForm::setUserDisplayCaption(int index, const QString& caption)
{
    // A menu title treats "&" as a mnemonic marker; the stored name is shown as typed.
    if (index == 1) UserDisplay11->setTitle(caption);
    if (index == 2) UserDisplay21->setTitle(caption);
}

bool TMainForm::releasePort()
{
    // A user display loaded during an upload must not take the port from it.
    if (uploader_->running()) return false;
    uploader_->DonePort();
    return true;
}

}  // namespace kvr::ui
