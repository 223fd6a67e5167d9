// The operator's workflows, worked through the real windows with mouse and keyboard.
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>

#include "E2ETest.h"
#include "core/AppState.h"
#include "core/DateTimeFormat.h"
#include "core/IniFile.h"
#include "core/Paths.h"
#include "core/Platform.h"
#include "core/ui/DisplayNameDlg.h"
#include "displays/plot/QCustomPlotInclude.h"
#include "displays/ui/CHARTSCALEWIN.h"
#include "displays/ui/DEPLOYWIN.h"
#include "displays/ui/GRAPHWIN.h"
#include "displays/ui/SCROLLWIN.h"
#include "link/Uploader.h"
#include "link/ui/COMMUNICATE_1.h"
#include "link/ui/COMMUNICATE_2.h"
#include "link/ui/COMMUNICATE_4.h"
#include "link/ui/SELECTION_1.h"
#include "link/ui/SELECTION_4.h"
#include "seawater/ui/FileSizeSelect.h"
#include "sim/Simulator.h"
#include "support/Pty.h"

namespace kvr::e2e {
namespace {

using Workflow = E2ETest;

// First start: the welcome page after about a second, then the start page, the port page and
// the connect page, each reached by a click on its button, and back.
class FirstStart : public E2ETest {
protected:
    void beforeStart() override
    {
        mapCom2(port.slavePath());
        test::writeFile(paths::settingsFile(), "[Instrument]\r\nComPort=2\r\n");
    }
    test::Pty port;
};

TEST_F(FirstStart, LeadsThroughTheWizardPages)
{
    ui::TSelection4* welcome = nullptr;
    ASSERT_TRUE(waitFor([&] { return (welcome = page<ui::TSelection4>()) != nullptr; }, 4000));
    EXPECT_EQ(sub(welcome)->windowTitle(), "Welcome to KVR Studio");
    screenshot("welcome");
    click(welcome->RadioGroup1Items->button(3));  // family 4
    EXPECT_EQ(state().InstrumentFamily, 4);
    click(welcome->BitBtn1);
    ui::TSelection1* start = nullptr;
    ASSERT_TRUE(waitFor([&] { return (start = page<ui::TSelection1>()) != nullptr; }));
    EXPECT_EQ(sub(start)->windowTitle(), "What Would You Like To Do?");
    click(start->BitBtn1);  // Communicate
    ui::TCommunicate1* ports = nullptr;
    ASSERT_TRUE(waitFor([&] { return (ports = page<ui::TCommunicate1>()) != nullptr; }));
    EXPECT_EQ(sub(ports)->windowTitle(), "Setup Com Port");
    EXPECT_EQ(ports->BaudItems->checkedId(), 1) << "family 4 talks at 9600 baud";
    ASSERT_TRUE(ports->PortItems->checkedButton());
    EXPECT_EQ(ports->PortItems->checkedButton()->text(), "COM2");
    screenshot("port-page");
    click(ports->BitBtn1);  // Next
    ui::TCommunicate2* connect = nullptr;
    ASSERT_TRUE(waitFor([&] { return (connect = page<ui::TCommunicate2>()) != nullptr; }));
    EXPECT_EQ(sub(connect)->windowTitle(), "Communicate");
    click(connect->BitBtn2);  // Back
    ASSERT_TRUE(waitFor([&] { return page<ui::TCommunicate1>() != nullptr; }));
}

// Every family's file through Ctrl+O and the open dialog; graph and scroll windows from the
// menu at every size from the smallest the frame allows up to maximised, with one channel up to
// all of them ticked from the right-click lists, and the Chart Scale dialog through an axis click.
TEST_F(Workflow, EveryFamilyOpensAndShowsInGraphAndScrollWindows)
{
    // The welcome page comes a second after the start; arriving while a graph is maximised, it
    // would take the maximised place over the graph that the Chart Scale click is meant for.
    ASSERT_TRUE(waitFor([&] { return page<ui::TSelection4>() != nullptr; }, 4000));
    sub(page<ui::TSelection4>())->close();
    int index = 0;
    for (const QString& file : everyFamilyFile()) {
        SCOPED_TRACE(file.toStdString());
        ++index;
        openFile(file);
        ASSERT_GT(state().Samples.SampleCount, 0);
        EXPECT_TRUE(frame().status(1).endsWith(QFileInfo(file).fileName())) << frame().status(1).toStdString();
        const int channels = qMin<int>(int(state().ChannelNames.size()), 30);

        ui::TMDIGraph* graph = openGraph();
        ASSERT_TRUE(graph);
        ui::TMDIScroll* scroll = openScroll();
        ASSERT_TRUE(scroll);
        for (int slot = 0; slot < channels; ++slot) {
            ASSERT_TRUE(tick(graph, slot));
            ASSERT_EQ(graph->SeriesCount(), slot + 1);
            ASSERT_TRUE(tick(scroll, slot));
            ASSERT_EQ(scroll->ColCount(), slot + 3);
        }
        for (QSize size : {QSize(1, 1), QSize(40, 40), QSize(120, 90), QSize(334, 217), QSize(700, 400)}) {
            sub(graph)->resize(size);
            sub(scroll)->resize(size);
            settle(30);
            if (size.width() >= 334) {
                area()->setActiveSubWindow(sub(graph));
                screenshot(QStringLiteral("file-%1-%2").arg(index).arg(size.width()));
            }
        }
        sub(graph)->showMaximized();
        settle(50);
        graph->Chart1->replot(QCustomPlot::rpImmediateRefresh);

        // Chart Scale: a click on the first channel axis, 0 and 25 confirmed with OK.
        QCPAxis* axis = graph->CustomAxes().first();
        const QRect plot = graph->Chart1->axisRect()->rect();
        ModalAnswer scale([](QWidget* w) { return w == ui::forms().ChartScaleDlg; },
                          [](QWidget*) {
                              ui::TChartScaleDlg* d = ui::forms().ChartScaleDlg;
                              click(d->VrNumEdit2);
                              d->VrNumEdit2->selectAll();
                              type("25");
                              click(d->OKBtn);
                          });
        click(graph->Chart1, QPoint(plot.left() - axis->offset() - 1, plot.center().y()));
        ASSERT_TRUE(waitFor([&] { return scale.answered() && !modal(); }));
        EXPECT_EQ(axis->range(), QCPRange(0, 25));
        screenshot(QStringLiteral("file-%1-maximised-scaled").arg(index));
        sub(graph)->showNormal();
        sub(graph)->close();
        sub(scroll)->close();
        settle();
    }
}

// Save, Rename and Load of a user display from the menus: geometry, channels and stacking order
// come back as they were, the window that was on top on top and active.
TEST_F(Workflow, UserDisplaySaveRenameLoadKeepsGeometryChannelsAndStacking)
{
    // The welcome page comes a second after the start; arriving after the Load, it would be the
    // active window.
    ASSERT_TRUE(waitFor([&] { return page<ui::TSelection4>() != nullptr; }, 4000));
    sub(page<ui::TSelection4>())->close();
    openFile(everyFamilyFile()[6]);  // family 7
    ui::TMDIGraph* graph = openGraph();
    ASSERT_TRUE(tick(graph, 0));
    ASSERT_TRUE(tick(graph, 2));
    sub(graph)->setGeometry(10, 20, 500, 300);
    ui::TMDIScroll* scroll = openScroll();
    ASSERT_TRUE(tick(scroll, 1));
    sub(scroll)->setGeometry(60, 80, 400, 250);
    ui::TMDIGraph* small = openGraph();
    ASSERT_TRUE(tick(small, 3));
    sub(small)->setGeometry(300, 40, 160, 120);
    // The scroll window is brought to the top with a click on it.
    click(scroll->AdvStringGrid1->viewport(), QPoint(5, 5));
    ASSERT_TRUE(waitFor([&] { return topDisplay() == scroll; }));
    const QList<QWidget*> stackBefore = [&] {
        QList<QWidget*> w;
        for (QMdiSubWindow* s : displays(QMdiArea::StackingOrder)) w << s->widget();
        return w;
    }();
    struct Saved {
        QString kind;
        QRect geometry;
        qint32 mask;
    };
    auto describe = [&](QList<QWidget*> stack) {
        QList<Saved> out;
        for (QWidget* w : stack) {
            auto* sw = static_cast<ui::SensorWindow*>(w);
            out.append({qobject_cast<ui::TMDIGraph*>(w) ? "graph" : "scroll", sub(w)->geometry(), sw->mask()});
        }
        return out;
    };
    const QList<Saved> before = describe(stackBefore);

    chooseMenu(bar(), {"User Display", "User Display 1", "Save"});
    ModalAnswer none([](QWidget*) { return false; }, [](QWidget*) {});
    chooseMenu(bar(), {"User Display", "User Display 1", "Rename"});
    ui::TDisplayNameDlg* rename = ui::forms().DisplayNameDlg;
    ASSERT_TRUE(waitFor([&] { return rename->isVisible(); }));
    ASSERT_TRUE(waitFor([&] { return QGuiApplication::focusWindow() == rename->windowHandle(); }));
    click(rename->Edit1);
    rename->Edit1->selectAll();
    type("Mooring A");
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !rename->isVisible(); }));
    EXPECT_EQ(frame().userDisplayCaption(1), "Mooring A");
    chooseMenu(bar(), {"User Display", "Mooring A", "Save"});

    // Scramble, then Load.
    sub(graph)->close();
    settle();
    chooseMenu(bar(), {"User Display", "Mooring A", "Load"});
    ASSERT_TRUE(waitFor([&] { return displays().size() == 3; }));
    settle(50);
    QList<QWidget*> stackAfter;
    for (QMdiSubWindow* s : displays(QMdiArea::StackingOrder)) stackAfter << s->widget();
    const QList<Saved> after = describe(stackAfter);
    ASSERT_EQ(after.size(), before.size());
    for (int i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after[i].kind, before[i].kind);
        EXPECT_EQ(after[i].geometry, before[i].geometry);
        EXPECT_EQ(after[i].mask, before[i].mask);
    }
    EXPECT_EQ(area()->activeSubWindow(), displays(QMdiArea::StackingOrder).last());
    screenshot("user-display-loaded");
    EXPECT_EQ(IniFile(paths::settingsFile()).readString("Display 1", "Form Name", ""), "Mooring A");
}

// A stored user display of six windows, graphs from 80 x 60 to 900 x 600 px with 1 to 10 channels
// and a scroll window, restored over the files of every family opened one after another.
class SixWindowDisplay : public E2ETest {
protected:
    void beforeStart() override
    {
        struct W {
            const char* style;
            int mask, top, left, height, width;
        };
        const W windows[] = {
            {"MDIGraph", 0x1, 0, 0, 60, 80},          {"MDIGraph_1", 0x7, 10, 90, 217, 334},
            {"MDIGraph_2", 0x3FF, 40, 200, 600, 900}, {"MDIGraph_3", 0x15, 80, 20, 150, 200},
            {"MDIScroll", 0xFF, 100, 300, 300, 500},  {"MDIGraph_4", 0x300, 5, 700, 400, 600},
        };
        QByteArray ini = "[Display]\r\nIndex=1\r\n[Display 1]\r\nForm Name=Six\r\nForm Screens=6\r\n";
        int k = 1;
        for (const W& w : windows) {
            ini += QStringLiteral(
                       "Form Style %1=%2\r\nAction Flag %1=%3\r\nForm Top %1=%4\r\nForm Left %1=%5\r\n"
                       "Form Height %1=%6\r\nForm Width %1=%7\r\n")
                       .arg(k++)
                       .arg(QString::fromLatin1(w.style))
                       .arg(w.mask)
                       .arg(w.top)
                       .arg(w.left)
                       .arg(w.height)
                       .arg(w.width)
                       .toLatin1();
        }
        test::writeFile(paths::settingsFile(), ini);
    }
};

TEST_F(SixWindowDisplay, RestoresOverEveryFamilyOneAfterAnother)
{
    int index = 0;
    for (const QString& file : everyFamilyFile()) {
        SCOPED_TRACE(file.toStdString());
        ++index;
        openFile(file);
        ASSERT_TRUE(waitFor([&] { return displays().size() == 6; }));
        for (QMdiSubWindow* s : displays())
            if (auto* g = qobject_cast<ui::TMDIGraph*>(s->widget())) g->Chart1->replot(QCustomPlot::rpImmediateRefresh);
        settle(50);
        EXPECT_TRUE(frame().isVisible());
        screenshot(QStringLiteral("six-windows-file-%1").arg(index));
    }
}

// A block upload through the wizard against the simulated unit: the file-size question at the end
// is answered with a mouse click on its OK, the translation is written, "Finished" leads back to
// the start page.
class UploadWorkflow : public E2ETest {
protected:
    explicit UploadWorkflow(const SimulatorConfig& c) : config_(c), unit(c) {}
    void beforeStart() override
    {
        mapCom2(unit.open());
        test::writeFile(paths::settingsFile(),
                        QStringLiteral("[Instrument]\r\nComPort=2\r\nType=%1\r\n").arg(config_.family).toLatin1());
    }
    // Welcome page, start page, port page (COM2), then the connect page's "Next" with the unit
    // playing; steps set up beforehand (When) answer the dialogs and end with "Finished".
    void runUpload()
    {
        ui::TSelection4* welcome = nullptr;
        ASSERT_TRUE(waitFor([&] { return (welcome = page<ui::TSelection4>()) != nullptr; }, 4000));
        click(welcome->RadioGroup1Items->button(config_.family - 1));
        click(welcome->BitBtn1);
        ui::TSelection1* start = nullptr;
        ASSERT_TRUE(waitFor([&] { return (start = page<ui::TSelection1>()) != nullptr; }));
        click(start->BitBtn1);
        ui::TCommunicate1* ports = nullptr;
        ASSERT_TRUE(waitFor([&] { return (ports = page<ui::TCommunicate1>()) != nullptr; }));
        ASSERT_TRUE(ports->PortItems->checkedButton());
        ASSERT_EQ(ports->PortItems->checkedButton()->text(), "COM2");
        click(ports->BitBtn1);
        ui::TCommunicate2* connect = nullptr;
        ASSERT_TRUE(waitFor([&] { return (connect = page<ui::TCommunicate2>()) != nullptr; }));
        unit.start();
        // A hand that never comes back must not hang the suite: after a minute the dialogs go.
        QTimer bail;
        bail.setSingleShot(true);
        QObject::connect(&bail, &QTimer::timeout, [] {
            ADD_FAILURE() << "the upload did not end within a minute; status panel: "
                          << ui::forms().MainForm->status(0).toStdString();
            ui::forms().SelectFileSize->hide();
            ui::forms().Communicate4->reject();
        });
        bail.start(60000);
        click(connect->BitBtn1);
        // "Start Upload" is not modal: it is waited for until it closes.
        waitFor([] { return ui::forms().Communicate4->isVisible(); }, 10000);
        waitFor([] { return !ui::forms().Communicate4->isVisible(); }, 70000);
        settle();
    }

    SimulatorConfig config_;
    Simulator unit;
};

SimulatorConfig blockUnit()
{
    SimulatorConfig c;
    c.family = 2;
    c.baud = 0;
    c.startDelayMs = 50;
    c.logs = {SimulatedLog{0, Simulator::syntheticLog(4, 0, 2)}};
    return c;
}

SimulatorConfig textUnit()
{
    SimulatorConfig c;
    c.family = 5;
    c.baud = 0;
    c.startDelayMs = 50;
    c.capture = "KVR 936 ready\r\n#1\t15/10/2015\t13:40:01\t1.0\r\n#2\t15/10/2015\t13:40:02\t2.0\r\n#3\t15/10";
    return c;
}

class BlockUpload : public UploadWorkflow {
protected:
    BlockUpload() : UploadWorkflow(blockUnit()) {}
};

TEST_F(BlockUpload, FileSizeAnsweredByMouseAndTranslationWritten)
{
    QString log;
    bool askedOnTop = false;
    // The question comes while "Start Upload" is up: it must be on top and take the click.
    When answer([] { return ui::forms().SelectFileSize->isVisible(); },
                [&] {
                    ui::TSelectFileSize* size = ui::forms().SelectFileSize;
                    waitFor([&] { return QGuiApplication::focusWindow() == size->windowHandle(); }, 3000);
                    askedOnTop = QGuiApplication::focusWindow() == size->windowHandle();
                    screenshot("file-size-over-upload");
                    EXPECT_FALSE(size->frameGeometry().intersects(ui::forms().Communicate4->frameGeometry()))
                        << "the upload dialog stays in sight";
                    click(size->MaskEdit1);
                    size->MaskEdit1->selectAll();
                    type("1000");
                    click(size->BitBtn1);
                });
    bool ended = false;
    QObject::connect(&ui::forms().MainForm->uploader(), &Uploader::transferEnded, [&] {
        ended = true;
        log = state().CurrentFileName;
    });
    QString summary;
    When finished([&] { return ended; },
                  [&] {
                      settle(300);
                      summary = ui::forms().Communicate4->Summary->toPlainText();
                      screenshot("upload-summary");
                      click(ui::forms().Communicate4->OKButton);
                  });
    runUpload();
    EXPECT_TRUE(answer.done());
    EXPECT_TRUE(askedOnTop) << "the file-size dialog has the keyboard";
    ASSERT_TRUE(finished.done()) << log.toStdString();
    EXPECT_EQ(state().LinesPerFile, 1000);
    const QDir folder(ui::forms().MainForm->uploader().uploadFolder());
    const QString stem = log.section('.', 0, 0);
    EXPECT_EQ(QFileInfo(folder.filePath(stem + ".BIN")).size(), 4 * 128);
    EXPECT_TRUE(QFileInfo::exists(folder.filePath("Header.Txt")));
    EXPECT_TRUE(QFileInfo::exists(folder.filePath(stem + ".000")));
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(stem + ".001"))) << "1000 lines hold the whole log";
    // The end names where the data went: the folder, and each file with its size and blocks.
    EXPECT_TRUE(summary.startsWith("Folder: " + QDir::toNativeSeparators(folder.path()) + "\n"))
        << summary.toStdString();
    EXPECT_TRUE(summary.contains(stem + ".BIN: 512 bytes, 4 blocks\n")) << summary.toStdString();
    EXPECT_TRUE(summary.contains(stem + ".BIN translated into Header.Txt and " + stem + ".000"))
        << summary.toStdString();
    EXPECT_TRUE(waitFor([] { return page<ui::TSelection1>() != nullptr; }));
}

// A unit that falls silent in the middle of its file: "Finished" asks first, names what will be
// kept, and "No" goes on; "Yes" ends the upload with the part kept and said so.
SimulatorConfig stallingBlockUnit()
{
    SimulatorConfig c = blockUnit();
    c.logs = {SimulatedLog{0, Simulator::syntheticLog(6, 0, 2)}};
    c.silenceAfterBlocks = 2;
    return c;
}

class StalledBlockUpload : public UploadWorkflow {
protected:
    StalledBlockUpload() : UploadWorkflow(stallingBlockUnit()) {}
};

TEST_F(StalledBlockUpload, FinishedInTheMiddleOfAFileAsksFirst)
{
    QStringList asked;
    QString summary;
    When finished([] { return ui::forms().MainForm->uploader().fileInProgressText().contains("2 blocks"); },
                  [&] {
                      for (const bool yes : {false, true}) {
                          ModalAnswer question([](QWidget* w) { return w->objectName() == "FinishQuestion"; },
                                               [&](QWidget* w) {
                                                   auto* box = static_cast<QMessageBox*>(w);
                                                   asked << box->text();
                                                   if (!yes) screenshot("finish-question");
                                                   click(box->button(yes ? QMessageBox::Yes : QMessageBox::No));
                                               });
                          click(ui::forms().Communicate4->OKButton);
                          waitFor([&] { return question.answered(); });
                          if (!yes) {
                              EXPECT_TRUE(ui::forms().Communicate4->isVisible()) << "\"No\" goes on";
                          }
                      }
                  });
    QObject::connect(&ui::forms().MainForm->uploader(), &Uploader::notice,
                     [&](const QString& text) { summary += text; });
    runUpload();
    ASSERT_TRUE(finished.done());
    EXPECT_EQ(asked, QStringList(2, "File 0 is incomplete: 2 blocks will be kept untranslated. End the upload now?"));
    EXPECT_TRUE(summary.contains("is incomplete: the upload was ended after 2 blocks of it; it was not translated."))
        << summary.toStdString();
}

class TextCapture : public UploadWorkflow {
protected:
    TextCapture() : UploadWorkflow(textUnit()) {}
};

TEST_F(TextCapture, EndedByFinishedKeepsTheCompleteLines)
{
    QString name, progress;
    When finished(
        [&] {
            name = state().CurrentFileName;
            // Both lines stored, and the third line's start held: then "Finished".
            return ui::forms().Communicate4->isVisible() &&
                   test::readFile(QDir(ui::forms().MainForm->uploader().uploadFolder()).filePath(name)).count('\n') ==
                       2 &&
                   ui::forms().MainForm->uploader().ApdDataPacket4.collected() == "#3\t15/10";
        },
        [&] {
            settle(300);
            progress = ui::forms().Communicate4->Progress->text();
            screenshot("capture-before-finished");
            click(ui::forms().Communicate4->OKButton);
        });
    runUpload();
    ASSERT_TRUE(finished.done());
    EXPECT_EQ(test::readFile(QDir(ui::forms().MainForm->uploader().uploadFolder()).filePath(name)),
              "#1\t15/10/2015\t13:40:01\t1.0\r\n#2\t15/10/2015\t13:40:02\t2.0\r\n");
    EXPECT_TRUE(progress.startsWith("2 lines, 56 bytes, last line")) << progress.toStdString();
    EXPECT_TRUE(waitFor([] { return page<ui::TSelection1>() != nullptr; }));
}

// A family 5 unit streaming at 9600 baud: 120 lines with one spike and one line whose time
// does not convert, a pause after line 59.
SimulatorConfig streamingUnit()
{
    SimulatorConfig c;
    c.family = 5;
    c.baud = 9600;
    c.startDelayMs = 50;
    c.capture = "KVR 936 ready\r\n";
    for (int i = 0; i < 120; ++i) {
        const QString time =
            i == 40 ? QStringLiteral("25:00:00") : QTime(12, 0).addSecs(i).toString(QStringLiteral("HH:mm:ss"));
        const double speed = i == 30 ? 9.5 : 0.5 + 0.001 * i;
        c.capture += QStringLiteral("#%1\tA\tB\tC\tD\t01/02/2023\t%2\tE\t%3\t\r\n")
                         .arg(i)
                         .arg(time)
                         .arg(speed, 0, 'f', 3)
                         .toLatin1();
    }
    c.stallAfterLine = 61;  // the greeting counts as a line
    c.stallMs = 2500;
    return c;
}

class LiveCapture : public UploadWorkflow {
protected:
    LiveCapture() : UploadWorkflow(streamingUnit()) {}
    QString captureFile() const { return ui::forms().MainForm->uploader().captureFilePath(); }
    int storedLines() const { return int(test::readFile(captureFile()).count('\n')); }
};

// The buffer's rows as the windows take them: date, time, speed.
QStringList bufferRows()
{
    const SampleBuffer& b = state().Samples;
    QStringList out;
    for (int r = 0; r < b.SampleCount; ++r)
        out.append(dateText(b.date(r)) + ' ' + timeText(b.time(r)) + ' ' + b.value(0, r));
    return out;
}

// While the unit streams, a scroll and a graph window opened from the menus follow it, newest
// row on top; in the unit's pause the screen holds every row stored, and another file cannot be
// opened over the capture. The file is what the unit sent, and reading it gives the same rows.
TEST_F(LiveCapture, ScrollAndGraphFollowTheUnitAndTheFileIsWhatCame)
{
    ui::TMDIGraph* graph = nullptr;
    ui::TMDIScroll* scroll = nullptr;
    ui::TMDIDeployment* deployment = nullptr;
    QStringList growth;
    bool refused = false;
    QStringList shownAtEnd;
    When windows([&] { return ui::forms().Communicate4->isVisible() && storedLines() >= 5; },
                 [&] {
                     // The menus work while "Start Upload" shows.
                     graph = openGraph();
                     scroll = openScroll();
                     ASSERT_TRUE(graph && scroll);
                     ASSERT_TRUE(tick(graph, 0));
                     ASSERT_TRUE(tick(scroll, 0));
                     // The deployment graph of the file being written follows it too.
                     ModalAnswer dialog(isFileDialog, typeFileName(captureFile()));
                     chooseMenu(bar(), {"Display Type", "Deployment Graph..."});
                     ASSERT_TRUE(waitFor(
                         [&] {
                             for (QMdiSubWindow* s : area()->subWindowList())
                                 if (auto* d = qobject_cast<ui::TMDIDeployment*>(s->widget())) deployment = d;
                             return deployment != nullptr && !modal();
                         },
                         10000));
                     chooseMenu(bar(), {"Window", "Tile"});
                     EXPECT_TRUE(ui::forms().Communicate4->isVisible());
                     // The windows grow while lines come.
                     const int first = scroll->RowCount();
                     ASSERT_TRUE(waitFor([&] { return scroll->RowCount() > first + 5; }, 10000));
                     growth << QString::number(first) << QString::number(scroll->RowCount());

                     // In the pause: every stored row on screen, the newest on top.
                     ASSERT_TRUE(waitFor([&] { return storedLines() == 60; }, 20000));
                     settle(300);
                     const QStringList rows = bufferRows();
                     EXPECT_EQ(rows.size(), 59) << "line 40's time does not convert";
                     EXPECT_EQ(scroll->RowCount(), 1 + 59);
                     EXPECT_EQ(scroll->Cells(2, 1), "0.559") << "newest first";
                     EXPECT_EQ(scroll->Cells(1, 1), "12:00:59");
                     EXPECT_EQ(scroll->Cells(2, 59), "0.500");
                     ASSERT_EQ(graph->SeriesCount(), 1);
                     EXPECT_EQ(graph->Series(0)->data()->size(), 59);
                     bool found = false;
                     EXPECT_EQ(graph->Series(0)->data()->valueRange(found).upper, 9.5) << "the spike is drawn";
                     EXPECT_GE(graph->Chart1->xAxis->range().upper, graph->Series(0)->data()->at(58)->key);
                     EXPECT_TRUE(frame().ReadSummary()->text().contains("1 line rejected"))
                         << frame().ReadSummary()->text().toStdString();
                     EXPECT_EQ(deployment->plot().data().rowCount(), 59);
                     EXPECT_EQ(deployment->plot().fullRange().upper, graph->Series(0)->data()->at(58)->key);
                     EXPECT_EQ(deployment->Chart1->graph(0)->data()->valueRange(found).upper, 9.5)
                         << "the deployment graph draws the spike";
                     graph->Chart1->replot(QCustomPlot::rpImmediateRefresh);
                     screenshot("live-capture-scroll-graph");

                     // Ctrl+O while the unit streams: refused, with the reason.
                     ModalAnswer refusal([](QWidget* w) { return w->objectName() == "UploadRunning"; },
                                         [&](QWidget* w) {
                                             refused = static_cast<QMessageBox*>(w)->text().contains("Finished");
                                             screenshot("live-capture-open-refused");
                                             static_cast<QMessageBox*>(w)->accept();
                                         });
                     area()->setActiveSubWindow(sub(scroll));
                     key(Qt::Key_O, Qt::ControlModifier, frame().windowHandle());
                     waitFor([&] { return refusal.answered(); }, 5000);
                 });
    When finished([&] { return windows.done() && storedLines() == 120; },
                  [&] {
                      settle(300);
                      shownAtEnd = bufferRows();
                      EXPECT_EQ(scroll->RowCount(), 1 + 119);
                      EXPECT_EQ(deployment->plot().data().rowCount(), 119);
                      EXPECT_EQ(deployment->Chart1->xAxis->range().upper, deployment->plot().fullRange().upper)
                          << "the whole deployment in view follows its end";
                      EXPECT_EQ(scroll->Cells(0, 1) + ' ' + scroll->Cells(1, 1) + ' ' + scroll->Cells(2, 1),
                                shownAtEnd.last());
                      screenshot("live-capture-end");
                      click(ui::forms().Communicate4->OKButton);
                  });
    runUpload();
    ASSERT_TRUE(windows.done());
    ASSERT_TRUE(finished.done());
    EXPECT_TRUE(refused);
    EXPECT_EQ(growth.size(), 2);

    // The file holds the unit's lines as they came, nothing of the windows.
    const QString file = captureFile();
    EXPECT_EQ(test::readFile(file), streamingUnit().capture.mid(QByteArray("KVR 936 ready\r\n").size()));
    // Opened afterwards it shows what the capture showed.
    openFile(file);
    EXPECT_EQ(bufferRows(), shownAtEnd);
}

// "Translate File": the log picked in the open dialog is translated beside itself, and the
// program's current folder stays where it was.
TEST_F(Workflow, TranslateFileWritesBesideTheLogAndLeavesTheCurrentFolder)
{
    const QString folder = home() + QStringLiteral("/logs from the unit");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString log = folder + QStringLiteral("/0_KVR_0471_120000.BIN");
    test::writeFile(log, Simulator::syntheticLog(3, 0, 2));
    const QString current = platform::currentFolder();

    ModalAnswer source([](QWidget* w) { return isFileDialog(w); }, typeFileName(QDir::toNativeSeparators(log)));
    When size([] { return ui::forms().SelectFileSize->isVisible(); },
              [] { click(ui::forms().SelectFileSize->BitBtn1); });
    QString said;
    ModalAnswer done([](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; },
                     [&](QWidget* w) {
                         said = static_cast<QMessageBox*>(w)->text();
                         screenshot(QStringLiteral("translate-file-done"));
                         click(static_cast<QMessageBox*>(w)->button(QMessageBox::Ok));
                     });
    chooseMenu(bar(), {"File", "Translate File..."});
    ASSERT_TRUE(waitFor([&] { return done.answered() && !modal(); }, 20000)) << errors.join('\n').toStdString();

    EXPECT_TRUE(size.done());
    EXPECT_EQ(said, QStringLiteral("The log was translated into Header.Txt and 0_KVR_0471_120000.000."));
    EXPECT_TRUE(
        test::readFile(folder + QStringLiteral("/Header.Txt")).startsWith("DOS file : 0_KVR_0471_120000.000\r\n"));
    EXPECT_TRUE(test::readFile(folder + QStringLiteral("/0_KVR_0471_120000.000")).startsWith("DOS file : "));
    EXPECT_EQ(state().CurrentFileName, QStringLiteral("0_KVR_0471_120000.000"));
    EXPECT_EQ(frame().StatusPanel(1)->text(), QStringLiteral("0_KVR_0471_120000.000"));
    EXPECT_EQ(platform::currentFolder(), current);
}

// Exit: the close handler stores the family, the port and the user display number.
TEST_F(Workflow, ExitStoresTheBasicSettings)
{
    ui::TSelection4* welcome = nullptr;
    ASSERT_TRUE(waitFor([&] { return (welcome = page<ui::TSelection4>()) != nullptr; }, 4000));
    click(welcome->RadioGroup1Items->button(6));  // family 7
    frame().close();
    ASSERT_TRUE(waitFor([&] { return !frame().isVisible(); }));
    const IniFile ini(paths::settingsFile());
    EXPECT_EQ(ini.readInteger("Instrument", "Type", 0), 7);
    EXPECT_EQ(ini.readInteger("Instrument", "ComPort", 0), 1);
    EXPECT_EQ(ini.readInteger("Display", "Index", 0), 1);
}

}  // namespace
}  // namespace kvr::e2e
