// A random operator: random sequences of what an operator does with the windows, for a bounded
// time, from a seed that is printed first so that any failure can be replayed:
//   test_e2e --gtest_filter='RandomOperator.*' --seed=N --seconds=S
// (or KVR_RANDOM_SEED / KVR_RANDOM_SECONDS). A crash, a sanitizer report, an event loop that
// stands still for 5 s (the watchdog) or an error dialog fails the run.
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTreeWidget>
#include <cstdio>

#include "E2ETest.h"
#include "Random.h"
#include "core/AppState.h"
#include "core/ui/FileChooser.h"
#include "displays/plot/QCustomPlotInclude.h"
#include "displays/ui/CHARTSCALEWIN.h"
#include "displays/ui/DEPLOYWIN.h"
#include "displays/ui/GRAPHWIN.h"
#include "displays/ui/SCROLLWIN.h"
#include "qc/ui/OverrideDlg.h"

namespace kvr::e2e {

// The function-local static is built on the first call and shared with anything that calls
// describe(). A seed set here before the test runs (from --seed) is kept, because the test picks
// its own seed only while it is still 0.
RandomRun& randomRun()
{
    static RandomRun run;
    return run;
}

namespace {

class RandomOperator : public E2ETest {
protected:
    // Uniform in [0, n) from the test's seeded generator, and 0 when n is 0 or less. Every random
    // choice goes through this generator, so the same seed replays the same choices.
    int below(int n) { return n <= 0 ? 0 : int(rng.bounded(quint32(n))); }
    template <typename T>
    T* anyDisplay()
    {
        // Takes a random one of the open displays whose widget is a T, or nullptr when there is
        // none.
        QList<T*> found;
        for (QMdiSubWindow* s : displays())
            if (auto* w = qobject_cast<T*>(s->widget())) found << w;
        return found.isEmpty() ? nullptr : found[below(int(found.size()))];
    }
    ui::SensorWindow* anySensorWindow()
    {
        const auto all = displays();
        return all.isEmpty() ? nullptr : static_cast<ui::SensorWindow*>(all[below(int(all.size()))]->widget());
    }
    // Scans every sub-window of the area, not just displays(), and keeps those that hold a
    // deployment graph.
    QList<ui::TMDIDeployment*> deployments() const
    {
        QList<ui::TMDIDeployment*> found;
        for (QMdiSubWindow* s : area()->subWindowList())
            if (auto* d = qobject_cast<ui::TMDIDeployment*>(s->widget())) found << d;
        return found;
    }
    ui::TMDIDeployment* anyDeployment()
    {
        const auto all = deployments();
        return all.isEmpty() ? nullptr : all[below(int(all.size()))];
    }
    // A random point inside the axis rectangle. qMax(1, …) keeps the bound positive: with a width
    // of 0, below(1) gives 0 and the point sits on the left edge.
    QPoint inPlot(ui::TMDIGraph* g)
    {
        const QRect r = g->Chart1->axisRect()->rect();
        return QPoint(r.left() + below(qMax(1, r.width())), r.top() + below(qMax(1, r.height())));
    }

    // Carries out one numbered action and writes what it did into `did`. An action whose target is
    // missing leaves `did` holding the previous step's text.
    void step(int action, QString& did);

    QRandomGenerator rng;
};

void RandomOperator::step(int action, QString& did)
{
    // The viewport size bounds the sizes and positions chosen for resize and move.
    const QSize room = area()->viewport()->size();
    switch (action) {
        case 0: {
            const QStringList files = everyFamilyFile();
            const QString f = files[below(int(files.size()))];
            did = "open " + f.section('/', -1);
            openFile(f);
            break;
        }
        case 1:
            // Opening stops at eight displays, so a long run does not pile up windows without
            // limit.
            if (displays().size() < 8) {
                did = "graph from the menu";
                openGraph();
            }
            break;
        case 2:
            if (displays().size() < 8) {
                did = "scroll from the menu";
                openScroll();
            }
            break;
        case 3:
            if (auto* w = anySensorWindow()) {
                did = "close a window";
                sub(w)->close();
            }
            break;
        case 4:
        case 5:
            if (auto* w = anySensorWindow()) {
                // At most the first 30 channels are offered. The tick happens only while the
                // window's action is visible.
                const int channels = qMin<int>(int(state().ChannelNames.size()), 30);
                if (channels > 0 && w->Action(1)->isVisible()) {
                    const int slot = below(channels);
                    did = QStringLiteral("tick channel %1").arg(slot);
                    // tick() returns false when the window is too small to right-click; the step
                    // is recorded as done anyway.
                    if (!tick(w, slot)) did += " (too small to right-click)";
                }
            }
            break;
        case 6:
            if (auto* w = anySensorWindow()) {
                // Mostly the small sizes a stored layout may hold, sometimes up to the whole area.
                const int maxW = below(3) == 0 ? room.width() : qMin(room.width(), 500);
                const int maxH = below(3) == 0 ? room.height() : qMin(room.height(), 400);
                // With maxW = 500, the width is 40 + below(460), that is 40 to 499 pixels, and the
                // same rule gives the height.
                const QSize size(40 + below(qMax(1, maxW - 40)), 40 + below(qMax(1, maxH - 40)));
                did = QStringLiteral("resize to %1 x %2").arg(size.width()).arg(size.height());
                // A maximised window makes every window activated after it maximised too.
                for (QMdiSubWindow* s : displays()) s->showNormal();
                sub(w)->resize(size);
                // The position keeps the whole window inside the area: x lies in [0, room.width()
                // - width), or is 0 when the window fills the width.
                sub(w)->move(below(qMax(1, room.width() - size.width())),
                             below(qMax(1, room.height() - size.height())));
            }
            break;
        case 7:
            if (auto* w = anySensorWindow()) {
                const bool maximised = sub(w)->isMaximized();
                did = maximised ? "restore" : "maximise";
                if (maximised)
                    sub(w)->showNormal();
                else
                    sub(w)->showMaximized();
            }
            break;
        case 8:
            if (auto* g = anyDisplay<ui::TMDIGraph>()) {
                did = "wheel zoom";
                area()->setActiveSubWindow(sub(g));
                // Turns of -3 to 3 steps, zero included.
                wheel(g->Chart1, inPlot(g), below(7) - 3);
            }
            break;
        case 9:
            if (auto* g = anyDisplay<ui::TMDIGraph>()) {
                area()->setActiveSubWindow(sub(g));
                const QPoint a = inPlot(g), b = inPlot(g);
                const bool pan = below(2) == 0;
                did = pan ? "pan" : "rectangle zoom";
                // A middle-button drag pans the graph; a left-button drag zooms to the rectangle
                // between the two points.
                drag(g->Chart1, a, b, pan ? Qt::MiddleButton : Qt::LeftButton);
            }
            break;
        case 10:
            // This step runs only when the graph has a series.
            if (auto* g = anyDisplay<ui::TMDIGraph>(); g && g->SeriesCount() > 0) {
                area()->setActiveSubWindow(sub(g));
                // The active window is settled first, so that the axis rectangle and offsets read
                // below are current.
                settle();
                QCPAxis* axis = g->CustomAxes()[below(int(g->CustomAxes().size()))];
                const QRect plot = g->Chart1->axisRect()->rect();
                const bool ok = below(2) == 0;
                // low lies in [-100, 99] and high in low+1 to low+500, so high is always above
                // low. For example, low = -100 with below(500) = 0 gives -100..-99.
                const int low = below(200) - 100, high = low + 1 + below(500);
                did = ok ? QStringLiteral("axis scale %1..%2").arg(low).arg(high) : QStringLiteral("axis auto");
                // Cancel stands for "Auto" here, as with the stray dialogs answered in the test.
                // The lambda captures by value the values it types.
                ModalAnswer scale([](QWidget* w) { return w == ui::forms().ChartScaleDlg; },
                                  [ok, low, high](QWidget*) {
                                      ui::TChartScaleDlg* d = ui::forms().ChartScaleDlg;
                                      if (!ok) {
                                          click(d->CancelBtn);
                                          return;
                                      }
                                      d->VrNumEdit1->setText(QString::number(low));
                                      d->VrNumEdit2->setText(QString::number(high));
                                      click(d->OKBtn);
                                  });
                // One pixel left of the axis line, beside the plot, is where a click opens Chart
                // Scale for that axis.
                click(g->Chart1, QPoint(plot.left() - axis->offset() - 1, plot.center().y()));
                waitFor([&] { return scale.answered() && !modal(); }, 3000);
                // A dialog still open after the wait is closed, so that it does not block the
                // steps that follow.
                if (QWidget* m = modal(); m == ui::forms().ChartScaleDlg) m->close();
            }
            break;
        case 11:
            if (auto* g = anyDisplay<ui::TMDIGraph>(); g && g->Chart1->legend->visible()) {
                area()->setActiveSubWindow(sub(g));
                settle();
                // A click on the first legend item toggles its check box.
                if (QCPAbstractLegendItem* item = g->Chart1->legend->item(0)) {
                    did = "legend check box";
                    click(g->Chart1, item->rect().center());
                }
            }
            break;
        case 12: {
            const int n = 1 + below(2);
            // The caption comes from the frame, so the menu item is found by whatever text it
            // shows now.
            const QString menu = frame().userDisplayCaption(n);
            const bool save = below(2) == 0;
            did = QStringLiteral("%1 user display %2").arg(save ? "save" : "load").arg(n);
            chooseMenu(bar(), {"User Display", menu, save ? "Save" : "Load"});
            break;
        }
        case 13:
            if (!displays().isEmpty()) {
                did = "tile";
                chooseMenu(bar(), {"Window", "Tile"});
            }
            break;
        case 14:
            // At most three deployment graphs stay open; the first one in the area's list is
            // closed first.
            if (deployments().size() >= 3) {
                did = "close a deployment graph";
                sub(deployments().first())->close();
            } else {
                // A copy in the test's home: the flags set by hand are kept beside the file.
                const QStringList files = everyFamilyFile();
                const QString source = files[below(int(files.size()))];
                const QString f = home() + QLatin1Char('/') + source.section('/', -1);
                // The copy is made only once, so later picks of the same file reopen it together
                // with the flags set on it before.
                if (!QFile::exists(f)) QFile::copy(source, f);
                did = "deployment graph of " + f.section('/', -1);
                ModalAnswer dialog(isFileDialog, typeFileName(QDir::toNativeSeparators(f)));
                chooseMenu(bar(), {"Display Type", "Deployment Graph..."});
                waitFor([&] { return dialog.answered() && !modal(); }, 10000);
            }
            break;
        case 15:
            // A deployment graph with no lanes gives no rectangle to drag across, so it is
            // skipped.
            if (auto* d = anyDeployment(); d && !d->plot().plotRects().isEmpty()) {
                area()->setActiveSubWindow(sub(d));
                settle();
                const QRect plot = d->plot().plotRects().first()->rect();
                const QPoint a(plot.left() + below(qMax(1, plot.width())), plot.center().y());
                // Both ends sit at the centre height of the first lane at random x. They can
                // coincide, which gives a drag of zero width.
                const QPoint b(plot.left() + below(qMax(1, plot.width())), plot.center().y());
                const int answer = below(4);
                did = QStringLiteral("flag a range by hand (answer %1)").arg(answer);
                // Good, suspect, bad with a reason, or cancelled.
                ModalAnswer flag([](QWidget* w) { return qobject_cast<ui::TFlagRangeDlg*>(w) != nullptr; },
                                 [answer](QWidget* w) {
                                     auto* f = static_cast<ui::TFlagRangeDlg*>(w);
                                     // A drag between two samples holds nothing to flag.
                                     if (answer == 3 || f->Range->text().contains(QLatin1String("(0 samples)"))) {
                                         click(f->findChild<QPushButton*>(QStringLiteral("CancelBtn")));
                                         return;
                                     }
                                     click(answer == 0 ? f->FlagGood : answer == 1 ? f->FlagSuspect : f->FlagBad);
                                     f->Reason->setText(QStringLiteral("random judgement"));
                                     click(f->FlagBtn);
                                 });
                // A left drag with Shift held opens the dialog for flagging the range.
                drag(d->Chart1, a, b, Qt::LeftButton, Qt::ShiftModifier);
                waitFor([&] { return !modal(); }, 3000);
                // A flag dialog still open after three seconds is closed, so the next step is not
                // blocked.
                if (QWidget* m = modal(); m && qobject_cast<ui::TFlagRangeDlg*>(m)) m->close();
            }
            break;
        case 16:
            if (auto* d = anyDeployment()) {
                area()->setActiveSubWindow(sub(d));
                // Undo is chosen two times in three and redo one time in three.
                const bool undo = below(3) > 0;
                did = undo ? "undo a flag" : "redo a flag";
                // The chart takes the widget focus, so that the key sent to the focused window
                // reaches the graph's shortcut.
                d->Chart1->setFocus();
                key(Qt::Key_Z, undo ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
            }
            break;
        case 17: {
            // The open dialog browsed by the mouse and keys, then left: places, folders, the
            // parent, a pattern, a type. Only the program's own folders: a file picked at random
            // anywhere on the machine is no operator's choice.
            did = "browse the open dialog";
            // The lambda uses below() through `this`, so its choices come from the same seeded
            // sequence.
            ModalAnswer dialog(isFileDialog, [this](QWidget* w) {
                auto* chooser = static_cast<ui::FileChooser*>(w);
                auto* list = w->findChild<QTreeWidget*>(QStringLiteral("fileList"));
                auto* places = w->findChild<QListWidget*>(QStringLiteral("placesList"));
                const QString root = home();
                // One to six actions. The loop stops early once the dialog has closed, for example
                // after Return.
                for (int n = below(6); n >= 0 && w->isVisible(); --n) {
                    switch (below(5)) {
                        case 0: {
                            // One of the first two places, chosen by a click on its row.
                            QListWidgetItem* place = places->item(below(2));  // Data Files, Home
                            click(places->viewport(), places->visualItemRect(place).center());
                            break;
                        }
                        case 1: {
                            QList<QTreeWidgetItem*> folders;
                            for (int i = 0; i < list->topLevelItemCount(); ++i)
                                if (list->topLevelItem(i)->text(1).isEmpty())  // no size: a folder
                                    folders << list->topLevelItem(i);
                            if (folders.isEmpty()) break;
                            const QRect r = list->visualItemRect(folders[below(int(folders.size()))]);
                            // An item outside the view has no valid rectangle, and then nothing is
                            // clicked.
                            if (r.isValid()) QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
                            break;
                        }
                        case 2:
                            list->setFocus();
                            key(Qt::Key_Backspace, Qt::NoModifier, w->windowHandle());
                            break;
                        case 3: {
                            auto* name = w->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                            name->setFocus();
                            name->selectAll();
                            // A pattern typed into the name field and entered with Return.
                            type(below(2) ? QStringLiteral("*.TXT") : QStringLiteral("*.000"), w->windowHandle());
                            key(Qt::Key_Return, Qt::NoModifier, w->windowHandle());
                            break;
                        }
                        default: {
                            auto* types = w->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
                            types->setCurrentIndex(below(int(types->count())));
                        }
                    }
                    settle();
                    // Left the program's folders (up past its root): back to them.
                    if (!chooser->folder().startsWith(root)) chooser->setFolder(root);
                }
                // Escape is tried first, as an operator would; reject() closes the dialog if it is
                // still showing.
                if (w->isVisible()) key(Qt::Key_Escape, Qt::NoModifier, w->windowHandle());
                if (w->isVisible()) chooser->reject();
            });
            // The frame must hold the focus before Ctrl+O, or the shortcut would go to another
            // window.
            waitFor([&] { return QGuiApplication::focusWindow() == frame().windowHandle(); }, 3000);
            key(Qt::Key_O, Qt::ControlModifier);
            waitFor([&] { return dialog.answered() && !modal(); }, 10000);
            break;
        }
        default: break;
    }
    settle();
}

TEST_F(RandomOperator, WorksTheWindowsWithoutACrashOrAHang)
{
    RandomRun& run = randomRun();
    // The seed is taken in this order: one already set (from the command line), then
    // KVR_RANDOM_SEED, then the clock.
    if (run.seed == 0)
        run.seed = qEnvironmentVariableIsSet("KVR_RANDOM_SEED") ? qEnvironmentVariable("KVR_RANDOM_SEED").toULongLong()
                                                                : quint64(QDateTime::currentMSecsSinceEpoch());
    if (qEnvironmentVariableIsSet("KVR_RANDOM_SECONDS"))
        run.seconds = qEnvironmentVariableIntValue("KVR_RANDOM_SECONDS");
    std::fprintf(stderr, "Random operator: seed %llu, %d s (replay with --seed=%llu --seconds=%d)\n",
                 static_cast<unsigned long long>(run.seed), run.seconds, static_cast<unsigned long long>(run.seed),
                 run.seconds);
    // The seed is printed and flushed before anything runs, so even a crash leaves the seed in the
    // log.
    std::fflush(stderr);
    SCOPED_TRACE(testing::Message() << "seed " << run.seed);
    rng.seed(run.seed);
    // While running is true, describe() names the seed and the current step in any failure report.
    run.running = true;

    // A click or drag that lands on a channel axis of a window lying over the one meant opens
    // the Chart Scale dialog, as it would for a person: it is answered with "Auto".
    QTimer answerStray;
    // Every 500 ms, a Chart Scale dialog that a stray click has opened is cancelled.
    QObject::connect(&answerStray, &QTimer::timeout, [] {
        if (modal() == ui::forms().ChartScaleDlg) ui::forms().ChartScaleDlg->CancelBtn->click();
    });
    answerStray.start(500);

    openFile(everyFamilyFile()[below(8)]);
    QElapsedTimer clock;
    clock.start();
    int steps = 0;
    QString did;
    // A count as it goes, for the report of a run that a crash cuts short.
    qint64 nextCount = 60000;
    while (clock.elapsed() < run.seconds * 1000LL) {
        if (clock.elapsed() >= nextCount) {
            std::fprintf(stderr, "Random operator: %d steps in %lld ms so far\n", steps,
                         static_cast<long long>(clock.elapsed()));
            nextCount += 60000;
        }
        // below(18) covers actions 0 to 17, the numbered cases of step().
        const int action = below(18);
        // The step is recorded, with the text of the step before, and timed before it runs, so a
        // hang reports what was under way.
        run.beginStep("action " + std::to_string(action) + " after step " + std::to_string(steps) + " (\"" +
                          did.toStdString() + "\")",
                      nowMs());
        step(action, did);
        ++steps;
        // Error dialogs gathered in `errors` end the run after the step that raised them.
        // HasFatalFailure catches an ASSERT that failed inside a helper called by step(), which
        // only returns from that helper.
        ASSERT_TRUE(errors.isEmpty()) << "after \"" << did.toStdString() << "\" (step " << steps
                                      << "): " << errors.join("\n").toStdString();
        ASSERT_FALSE(HasFatalFailure()) << "after \"" << did.toStdString() << "\" (step " << steps << ")";
    }
    // Cleared so that failures after the run no longer name the seed.
    run.running = false;
    std::fprintf(stderr, "Random operator: %d steps in %lld ms\n", steps, static_cast<long long>(clock.elapsed()));
}

}  // namespace
}  // namespace kvr::e2e
