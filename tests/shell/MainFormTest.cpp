/*
 * Checks the main frame's menus, status panels and dialogs, the start and exit paths that read and
 * write the settings and quality-control files, saving and loading user displays, the warning
 * page, the missing-manual box and file opening with its read summary and recent files. Every test
 * runs on ShellTest, which creates the start-up forms and gathers reported errors in `errors`.
 * Most tests show the frame and call settle() so show handlers, queued events and deferred
 * deletions have run before anything is checked. The frame is driven by calling its slot methods
 * or triggering its actions, and modal boxes are answered from a zero-delay single-shot timer
 * queued before the call that opens them.
 */
#include <QApplication>
#include <QDir>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTimer>

#include "ShellTest.h"
#include "core/AppState.h"
#include "core/DateTimeFormat.h"
#include "core/Error.h"
#include "core/IniFile.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "core/ui/DisplayNameDlg.h"
#include "datafiles/ui/RejectedLinesDlg.h"
#include "displays/ui/CHARTSCALEWIN.h"
#include "displays/ui/SCROLLWIN.h"
#include "frame/Warning1.h"
#include "link/ui/SELECTION_1.h"
#include "link/ui/SELECTION_4.h"
#include "link/ui/about.h"
#include "qc/QcThresholds.h"
#include "seawater/ui/FileSizeSelect.h"

using namespace kvr;
using namespace kvr::ui;

namespace {
// Builds one label per action, using a submenu's title in place of the action's text so menu bar
// entries read as their menus; separators come out as empty strings.
QStringList titles(const QList<QAction*>& actions)
{
    QStringList t;
    for (QAction* a : actions) t << (a->menu() ? a->menu()->title() : a->text());
    return t;
}
}  // namespace

TEST_F(ShellTest, MenusStatusBarAndFormsAreComplete)
{
    EXPECT_EQ(main().windowTitle(), "KVR Studio");
    EXPECT_EQ(titles(main().menuBar()->actions()),
              QStringList({"&File", "&Comms Wizard", "&Display Type", "&User Display", "&Window", "&Manuals"}));
    // takeFirst drops the File entry from this copy, so afterwards menus[1] is Display Type,
    // menus[2] User Display, menus[3] Window and menus[4] Manuals.
    auto menus = main().menuBar()->actions();
    EXPECT_EQ(titles(menus.takeFirst()->menu()->actions()),
              QStringList({"&Open File...\tCtrl+O", "&Translate File...", "", "&1 ", "&2 ", "&3 ", "&4 ", "&5 ", "&6 ",
                           "&7 ", "&8 ", "", "&Rejected Lines...", "", "E&xit"}));
    // No file has been opened yet, so every numbered recent-file slot stays hidden.
    for (QAction* a : main().RecentFiles) EXPECT_FALSE(a->isVisible());
    EXPECT_EQ(titles(menus[1]->menu()->actions()),
              QStringList({"&Scroll Display", "&Graph Display", "", "&Deployment Graph...", "&Export...", "",
                           "&Quality Control..."}));
    EXPECT_EQ(titles(menus[2]->menu()->actions()), QStringList({"User Display 1", "User Display 2"}));
    EXPECT_EQ(titles(main().UserDisplay11->actions()), QStringList({"&Load", "&Save", "&Rename"}));
    // The documented three first; the window list follows when the menu opens.
    EXPECT_EQ(titles(menus[3]->menu()->actions()), QStringList({"&Close", "&Tile", "&Minimize All", "C&ascade", "",
                                                                "&Next Window", "&Previous Window", ""}));
    EXPECT_EQ(
        titles(menus[4]->menu()->actions()),
        QStringList({"Model 0347K KVR", "Model 915 KVR", "Pelorus II", "Model 936 KVR", "Model 938 KVR",
                     "Model 6616 KVR", "Model 470 / 471 KVR", "Model 529 KVR", "", "Manual of the Chosen Instrument"}));
    EXPECT_EQ(main().StatusPanel(0)->width(), 300);
    EXPECT_EQ(main().StatusPanel(1)->width(), 300);
    EXPECT_EQ(main().FileOpen1->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(forms().Warning1->windowTitle(), "Exit Display Screen Warning!");
    EXPECT_EQ(forms().DisplayNameDlg->windowTitle(), "Display Name Dialog");
}

TEST_F(ShellTest, StartWithoutSettingsThenExitWritesTheBasicValues)
{
    // No settings file is written before this show, so the start-up values checked below are the
    // defaults.
    main().show();
    settle();
    EXPECT_EQ(state().UserDisplayIndex, 1);
    EXPECT_EQ(state().ComPortNumber, 1);
    EXPECT_EQ(state().InstrumentFamily, 1);
    EXPECT_EQ(state().Samples.SampleCount, 0);
    // With no samples in the buffer a value still reads as a formatted zero rather than an empty
    // string.
    EXPECT_EQ(state().Samples.value(3, 100), "0.000");
    EXPECT_TRUE(main().Timer5.isActive());
    main().close();
    // Exit writes only the display index and the instrument section, with CRLF line endings.
    EXPECT_EQ(test::readFile(paths::settingsFile()), "[Display]\r\nIndex=1\r\n[Instrument]\r\nComPort=1\r\nType=1\r\n");
    // The first start writes the quality-control limits an operator edits, and keeps them after.
    const IniFile qcIni(qc::thresholdsFile());
    EXPECT_TRUE(qcIni.valueExists("SPEED", "gross_range_fail_min")) << qc::thresholdsFile().toStdString();
    // The file is replaced with a shorter one, and the check after the second start shows the
    // start leaves an existing file untouched.
    test::writeFile(qc::thresholdsFile(), "[SPEED]\r\ngross_range_fail_max=3\r\n");
    main().show();
    settle();
    EXPECT_EQ(test::readFile(qc::thresholdsFile()), "[SPEED]\r\ngross_range_fail_max=3\r\n");
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(ShellTest, WelcomePageOpensOnceAfterStart)
{
    writeSettings("[Instrument]\r\nType=7\r\n");
    main().show();
    main().Timer5Timer();  // what Timer5 does a second after the show handler
    settle();
    EXPECT_FALSE(main().Timer5.isActive());
    auto* welcome = child<TSelection4>();
    ASSERT_TRUE(welcome);
    EXPECT_EQ(welcome->windowTitle(), "Welcome to KVR Studio");
    // Family 7 is checked as id 6, so ids run one below the family; clicking button 3 below
    // therefore selects family 4.
    EXPECT_EQ(welcome->RadioGroup1Items->checkedId(), 6);  // family 7 preselected
    welcome->RadioGroup1Items->button(3)->click();
    EXPECT_EQ(state().InstrumentFamily, 4);
    // Next closes the welcome page and leaves the start page as the only child window.
    welcome->BitBtn1->click();
    settle();
    EXPECT_EQ(childNames(), QStringList({"Selection1"}));
}

TEST_F(ShellTest, ClockShowsSlashDateAnd24HourTime)
{
    // The default locale is switched to US English, whose own short format differs, to show the
    // clock keeps its fixed day/month/year and 24-hour form; it is reset to C at once so later
    // tests are unaffected.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    main().Timer1Timer();
    const QString text = main().StatusPanel(2)->text();
    QLocale::setDefault(QLocale::c());
    EXPECT_TRUE(QRegularExpression("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d$").match(text).hasMatch())
        << text.toStdString();
    const double parsed = *parseDateTime(text);
    // Date-time values count days, so 5.0 / 86400 allows five seconds between the clock text and
    // now.
    EXPECT_NEAR(parsed, nowDateTime(), 5.0 / 86400);
}

TEST_F(ShellTest, OpenWindowByNameMatchesAnywhereInTheName)
{
    main().show();
    settle();
    main().OpenWindowByName("MDIScroll");
    // The name contains "MDIScroll", so a second scroll window opens; it is named MDIScroll_1, not
    // MDIScroll_3, and "Selection1" opens nothing, leaving three windows counted.
    main().OpenWindowByName("MDIScroll_3");
    main().OpenWindowByName("MDIGraph");
    main().OpenWindowByName("Selection1");
    EXPECT_EQ(childNames(), QStringList({"MDIScroll", "MDIScroll_1", "MDIGraph"}));
    EXPECT_EQ(state().ScreenCounter, 3);
}

TEST_F(ShellTest, SaveThenLoadRecreatesWindowsLastFirstAndSkipsPages)
{
    main().show();
    settle();
    main().GraphDisplay1Click();
    main().ScrollDisplay1Click();
    TSelection1::create(main());
    main().ScrollDisplay1Click();
    EXPECT_EQ(childNames(), QStringList({"MDIGraph", "MDIScroll", "Selection1", "MDIScroll_1"}));
    main().setUserDisplayCaption(2, "Mooring\r\nA");  // a line break must not reach the file
    main().Save2->trigger();
    // Saving sets the current display to 2 and clears the pending request once the write is done.
    EXPECT_EQ(main().StatusPanel(0)->text().toStdString(), "User Display 2 saved: 4 windows");
    EXPECT_EQ(state().UserDisplayIndex, 2);
    EXPECT_EQ(state().UserDisplayRequest, 0);

    const IniFile ini(paths::settingsFile());
    EXPECT_EQ(ini.readString("Display 2", "Form Name", ""), "Mooring  A");
    EXPECT_EQ(ini.readInteger("Display 2", "Form Screens", 0), 4);
    // Windows are stored newest first: slot 1 holds MDIScroll_1, the newest, and slot 4 holds
    // MDIGraph, the oldest.
    EXPECT_EQ(ini.readString("Display 2", "Form Style 1", ""), "MDIScroll_1");
    EXPECT_EQ(ini.readString("Display 2", "Form Style 2", ""), "Selection1");
    EXPECT_EQ(ini.readString("Display 2", "Form Style 4", ""), "MDIGraph");
    EXPECT_EQ(ini.readInteger("Display 2", "Form Color 4", -1), 0);  // graph windows store colour 0
    EXPECT_EQ(ini.readString("Display 2", "Font Name 4", ""), "Arial");
    EXPECT_EQ(ini.readInteger("Display 2", "Font Color 4", 0), -16777208);

    // Loading the saved display replaces the three display windows; the page created between them
    // is not among those recreated.
    main().Load2->trigger();
    settle();
    // The display windows are replaced in file order; the page stays and is not recreated.
    EXPECT_EQ(childNames(), QStringList({"Selection1", "MDIScroll", "MDIScroll_1", "MDIGraph"}));
    EXPECT_EQ(main().userDisplayCaption(2), "Mooring  A");
    // Only display 2 was renamed, so display 1 keeps its default caption.
    EXPECT_EQ(main().userDisplayCaption(1), "User Display 1");
}

// A page stored below a display window carries that window's channels in the file; the
// restore skips the page, and a window opened from the menu afterwards still starts with no
// channel switched on.
TEST_F(ShellTest, AMenuWindowAfterARestoredPageStartsWithoutChannels)
{
    main().show();
    settle();
    auto& s = state();
    s.ChannelNames = {"A", "B", "C"};
    // Thirty empty unit strings are given alongside the three channel names.
    s.ChannelUnits = QStringList(30, QString());
    TSelection1::create(main());
    main().ScrollDisplay1Click();
    auto* scroll = child<TMDIScroll>();
    ASSERT_TRUE(scroll);
    // Switching on two of the scroll window's channels gives the flag 0x5 that is read back from
    // the page's entry below.
    scroll->Action(1)->trigger();
    scroll->Action(3)->trigger();
    main().Save1->trigger();
    // The page was created before the scroll window, so with newest first it is stored second.
    ASSERT_EQ(IniFile(paths::settingsFile()).readString("Display 1", "Form Style 2", ""), "Selection1");
    ASSERT_EQ(IniFile(paths::settingsFile()).readInteger("Display 1", "Action Flag 2", 0), 0x5);

    // The reload and check run once for a scroll window and once for a graph window opened from
    // the menu.
    for (void (TMainForm::*open)() : {&TMainForm::ScrollDisplay1Click, &TMainForm::GraphDisplay1Click}) {
        s.ResetOnRead = 0;
        main().Load1->trigger();
        settle();
        (main().*open)();
        // Neither the newest window's flags nor the pending layout take the page's stored
        // channels.
        EXPECT_EQ(s.ActionFlags.last(), 0);
        EXPECT_EQ(s.PendingLayout.ActionFlag, 0);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(ShellTest, LoadingAnEmptyUserDisplayClosesTheDisplays)
{
    main().show();
    main().ScrollDisplay1Click();
    // Display 1 was never saved, so loading it leaves no window open.
    main().Load1->trigger();
    settle();
    EXPECT_TRUE(childNames().isEmpty());
}

TEST_F(ShellTest, RenameChangesTheCaptionOnlyUntilSaved)
{
    main().show();
    settle();
    main().Rename2->trigger();
    auto* dlg = forms().DisplayNameDlg;
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->Edit1->text(), "User Display 2");
    dlg->Edit1->setText("Deep");
    dlg->findChild<QPushButton*>("OKBtn")->click();
    EXPECT_EQ(main().UserDisplay21->title(), "Deep");
    // Renaming changes only the menu title; no caption reaches the settings file until a save.
    EXPECT_FALSE(IniFile(paths::settingsFile()).valueExists("Display 2", "Form Name"));
    main().close();  // the exit stores the index of the renamed display
    EXPECT_EQ(IniFile(paths::settingsFile()).readInteger("Display", "Index", 0), 2);
}

TEST_F(ShellTest, WarningNextClearsTheDisplaysAndBackKeepsThem)
{
    main().show();
    settle();
    main().ScrollDisplay1Click();
    main().GraphDisplay1Click();

    // The click is queued before the trigger because the warning runs its own event loop, and
    // trigger returns only once the warning has closed.
    QTimer::singleShot(0, [] { forms().Warning1->findChild<QPushButton*>("BackBtn")->click(); });
    main().CommsWizard1->trigger();
    EXPECT_EQ(childNames(), QStringList({"MDIScroll", "MDIGraph"}));

    // One sample is added so the Next path has a buffer to empty.
    state().Samples.append(2.0, {"1"}, 1);
    QTimer::singleShot(0, [] { forms().Warning1->findChild<QPushButton*>("NextBtn")->click(); });
    main().CommsWizard1->trigger();
    settle();
    // Next closes every display window, opens the start page, empties the buffer and leaves
    // ResetOnRead at 0.
    EXPECT_EQ(childNames(), QStringList({"Selection1"}));
    EXPECT_EQ(state().Samples.SampleCount, 0);
    EXPECT_EQ(state().ResetOnRead, 0);
}

TEST_F(ShellTest, MissingManualNamesTheFileAndItsFolder)
{
    QString text;
    QStringList buttons;
    // The box is modal, so the timer fires inside its loop; it records the text and buttons and
    // closes the box.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        EXPECT_EQ(box->objectName(), "ManualMissing");
        text = box->text();
        for (QAbstractButton* b : box->buttons()) buttons << b->text();
        box->button(QMessageBox::Close)->click();
    });
    // The first manual entry is Model 0347K KVR, for which the check below expects the file name
    // Model0347KKVR.pdf.
    main().Manuals[0]->trigger();
    EXPECT_TRUE(text.contains("Model0347KKVR.pdf")) << text.toStdString();
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(paths::manualsDir()))) << text.toStdString();
    EXPECT_TRUE(buttons.contains("Open Folder"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(ShellTest, UnwritableSettingsAreReportedOnSave)
{
    main().show();
    settle();
    // With the setup folder gone the save cannot write, so exactly one error reaches the sink, and
    // the request is still cleared.
    QDir(paths::setupDir()).removeRecursively();
    main().Save1->trigger();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Unable to write to ")) << errors[0].toStdString();
    EXPECT_EQ(state().UserDisplayRequest, 0);
}

TEST_F(ShellTest, OpenFileSummarisesTheReadAndRemembersTheFile)
{
    main().show();
    settle();
    const QByteArray row = "#\ta\tb\tc\td\t01/02/2023\t12:00:00\te\t1\t\r\n";
    QByteArray text;
    for (int i = 0; i < 1500; ++i) text += row;
    text += "#\ta\tb\tc\td\t31/02/2023\t12:00:00\r\n";  // line 1501: no such date
    const QString first = home() + "/KVR_0936_first.TXT";
    const QString second = home() + "/KVR_0936_second.TXT";
    test::writeFile(first, text);
    test::writeFile(second, row);

    main().FileOpen1Accept(first);
    EXPECT_EQ(main().StatusPanel(0)->text(), "Invalid Data Format");  // as before
    // The bad-date line counts as read but is rejected, so 1501 lines give 1500 rows.
    EXPECT_EQ(main().ReadSummary()->text(), "1501 lines read, newest 1439 of 1500 rows shown, 1 line rejected");

    // The summary's click lists each rejected line with its reason.
    QStringList listed;
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<TRejectedLinesDlg*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dlg);
        for (int i = 0; i < dlg->Lines->count(); ++i) listed << dlg->Lines->item(i)->text();
        dlg->reject();
    });
    // The summary opens its dialog on a mouse release, so only a release is sent; sendEvent
    // delivers it at once, and the queued timer reads and closes the dialog.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(main().ReadSummary(), &release);
    EXPECT_EQ(listed, QStringList({"Line 1501: date"}));
    // The menu entry for rejected lines is enabled once a read has rejected lines.
    EXPECT_TRUE(main().RejectedLines1->isEnabled());

    // The File menu lists the files opened last, newest first; they are kept outside KVRSTUDIO.INI.
    main().FileOpen1Accept(second);
    EXPECT_EQ(main().ReadSummary()->text(), "1 line read, 1 row shown, 0 lines rejected");
    EXPECT_TRUE(main().RecentFiles[1]->isVisible());
    EXPECT_FALSE(main().RecentFiles[2]->isVisible());
    // The file opened last takes slot 1 and the earlier one moves down to slot 2.
    EXPECT_EQ(main().RecentFiles[0]->text(), "&1 " + QDir::toNativeSeparators(second));
    EXPECT_EQ(main().RecentFiles[1]->text(), "&2 " + QDir::toNativeSeparators(first));
    EXPECT_TRUE(main().File1->actions().contains(main().RecentFiles[1]));
    // Recent files are kept outside the settings file, so no file name appears in it.
    EXPECT_FALSE(test::readFile(paths::settingsFile()).contains("KVR_0936"));
    // Opening the file from slot 2 reads it again and moves it back to slot 1.
    main().RecentFiles[1]->trigger();
    EXPECT_EQ(main().StatusPanel(1)->text(), QDir::toNativeSeparators(first));
    EXPECT_EQ(main().RecentFiles[0]->text(), "&1 " + QDir::toNativeSeparators(first));

    // A file that cannot be opened leaves no summary of an earlier read.
    EXPECT_THROW(main().FileOpen1Accept(home() + "/KVR_0936_missing.TXT"), Error);
    EXPECT_EQ(main().ReadSummary()->text(), "");
    // The failed open also disables the rejected-lines entry, as no read remains to list.
    EXPECT_FALSE(main().RejectedLines1->isEnabled());
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(ShellTest, DialogsAreWideEnoughForTheirTitles)
{
    // Each dialog must be at least as wide as its title text, so the title is not cut off.
    for (QWidget* dlg : std::initializer_list<QWidget*>{forms().Warning1, forms().DisplayNameDlg, forms().ChartScaleDlg,
                                                        forms().SelectFileSize, forms().AboutBox})
        EXPECT_GE(dlg->width(), titleWidth(dlg->windowTitle())) << dlg->windowTitle().toStdString();
}
