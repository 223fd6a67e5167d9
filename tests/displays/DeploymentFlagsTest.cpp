// The operator's judgement in the deployment graph: a range flagged with a reason, kept beside
// the data file, undone and redone, removed from the list, and read again on reopening.
#include <sys/stat.h>

#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QUndoStack>
#include <functional>

#include "DisplayFixture.h"
#include "displays/plot/QCustomPlotInclude.h"
#include "displays/ui/DEPLOYWIN.h"
#include "displays/ui/DisplayPlacement.h"
#include "qc/QcOverrides.h"
#include "qc/ui/OverrideDlg.h"
#include "qc/ui/OverrideEditor.h"

namespace kvr::test {
namespace {

using DeploymentFlags = DisplayTest;

// Runs answer on the next modal dialog of type D as soon as it shows.
template <typename D>
void onDialog(std::function<void(D*)> answer)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
        if (auto* d = qobject_cast<D*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            answer(d);
        }
    });
    poll->start(10);
}

ui::TMDIDeployment* open(ui::TMainForm& frame, const QString& file)
{
    return ui::openDeploymentWindow(frame, ui::DisplayPlacement::stored(state().PendingLayout), file, -1);
}

TEST_F(DeploymentFlags, ARangeFlaggedWithItsReasonIsKeptUndoneRedoneAndReadAgain)
{
    const QString file = writeDeployment(home(), 600, 300);
    const double t0 = deploymentTime(encodeDateTime(QDate(2023, 2, 1)), 0);
    frame().resize(1000, 700);
    frame().show();
    ui::TMDIDeployment* w = open(frame(), file);
    ASSERT_TRUE(w && w->overrides());
    EXPECT_TRUE(w->overrides()->overrides().empty());

    // Pressure and temperature (ticked: pressure only) from 00:04:50 to 00:05:10: 21 samples.
    w->setChannel(0, false);
    w->setChannel(1, false);
    w->setChannel(3, false);
    bool sawDialog = false;
    onDialog<ui::TFlagRangeDlg>([&](ui::TFlagRangeDlg* d) {
        sawDialog = true;
        EXPECT_EQ(d->Range->text(), "From 2023-02-01 00:04:50.000 to 2023-02-01 00:05:10.000 (21 samples)");
        EXPECT_EQ(d->Channels->item(2)->checkState(), Qt::Checked);
        EXPECT_EQ(d->Channels->item(3)->checkState(), Qt::Unchecked);
        // No reason yet: the button waits and says why.
        EXPECT_FALSE(d->FlagBtn->isEnabled());
        EXPECT_EQ(d->Problem->text(), "Give the reason, so that others can follow the judgement.");
        d->Channels->item(3)->setCheckState(Qt::Checked);
        d->FlagSuspect->setChecked(true);
        d->Reason->setText(QStringLiteral("diver at the frame"));
        d->Who->setText(QStringLiteral("jsmith"));
        EXPECT_TRUE(d->FlagBtn->isEnabled());
        d->FlagBtn->click();
    });
    w->flagRange(t0 + 290, t0 + 310);
    ASSERT_TRUE(sawDialog);
    ASSERT_EQ(w->overrides()->overrides().size(), 1u);
    const qc::Override kept = w->overrides()->overrides()[0];
    EXPECT_EQ(kept.channels, (QStringList{"PRESSURE", "TEMPERATURE"}));
    EXPECT_EQ(kept.flag, qc::Suspect);
    EXPECT_EQ(kept.who, "jsmith");
    const QByteArray text = readFile(qc::overridesFile(file));
    EXPECT_TRUE(text.contains("jsmith\t"));
    EXPECT_TRUE(
        text.contains("\t2023-02-01 00:04:50.000\t2023-02-01 00:05:10.000\tPRESSURE,TEMPERATURE\tsuspect\t"
                      "diver at the frame\n"))
        << text.toStdString();

    // Undone: the file goes (nothing else was kept); redone: it is back as it was.
    EXPECT_EQ(w->UndoFlag1->text(), "Undo Flag PRESSURE, TEMPERATURE suspect");
    w->UndoFlag1->trigger();
    EXPECT_TRUE(w->overrides()->overrides().empty());
    EXPECT_FALSE(QFile::exists(qc::overridesFile(file)));
    w->RedoFlag1->trigger();
    EXPECT_EQ(readFile(qc::overridesFile(file)), text);

    // A range between two samples holds nothing to flag; a cancelled dialog keeps nothing.
    onDialog<ui::TFlagRangeDlg>([](ui::TFlagRangeDlg* d) {
        d->Reason->setText(QStringLiteral("anything"));
        EXPECT_FALSE(d->FlagBtn->isEnabled());
        EXPECT_EQ(d->Problem->text(), "The range holds no sample: drag over the samples to flag.");
        d->reject();
    });
    w->flagRange(t0 + 10.2, t0 + 10.7);
    onDialog<ui::TFlagRangeDlg>([](ui::TFlagRangeDlg* d) { d->reject(); });
    w->flagRange(t0 + 10, t0 + 20);
    EXPECT_EQ(w->overrides()->overrides().size(), 1u);

    // Reopened, the window reads the judgement again.
    w->parentWidget()->close();
    QApplication::processEvents();
    ui::TMDIDeployment* again = open(frame(), file);
    ASSERT_EQ(again->overrides()->overrides().size(), 1u);
    EXPECT_EQ(again->overrides()->overrides()[0], kept);

    // Removed from the list, as one step that can be undone.
    onDialog<ui::TFlagListDlg>([](ui::TFlagListDlg* d) {
        ASSERT_EQ(d->Table->rowCount(), 1);
        EXPECT_EQ(d->Table->item(0, 4)->text(), "diver at the frame");
        EXPECT_FALSE(d->RemoveBtn->isEnabled());
        d->Table->selectRow(0);
        d->RemoveBtn->click();
        EXPECT_EQ(d->Table->rowCount(), 0);
        d->OkBtn->click();
    });
    again->FlagList1->trigger();
    EXPECT_TRUE(again->overrides()->overrides().empty());
    EXPECT_FALSE(QFile::exists(qc::overridesFile(file)));
    again->UndoFlag1->trigger();
    EXPECT_EQ(readFile(qc::overridesFile(file)), text);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(DeploymentFlags, ADamagedOrUnreadableFlagFileLosesNothing)
{
    const QString file = writeDeployment(home(), 60, 30);
    const QString flags = qc::overridesFile(file);
    const QByteArray damaged =
        "who\twhen (UTC)\tfrom\tto\tchannels\tflag\treason\n"
        "ann\t2026-12-01T10:00:00Z\t2023-02-01 00:00:10.000\tSPEED\tbad\n";
    writeFile(flags, damaged);
    ui::TMDIDeployment* w = open(frame(), file);
    ASSERT_TRUE(w->overrides());
    EXPECT_EQ(frame().status(0), "0_KVR_0473_000000.000.flags.txt: line 2: 5 fields where 7 belong kept as comments");

    // A new judgement keeps the damaged line as a comment for the operator to mend.
    qc::Override o;
    o.who = QStringLiteral("bob");
    o.when = QDateTime::currentDateTimeUtc();
    o.to = 1e10;
    o.channels = {QStringLiteral("SPEED")};
    o.flag = qc::Fail;
    o.reason = QStringLiteral("rotor fouled");
    w->overrides()->add(o);
    const QByteArray text = readFile(flags);
    EXPECT_TRUE(text.contains("# not read: ann\t2026-12-01T10:00:00Z\t2023-02-01 00:00:10.000\tSPEED\tbad\n"));
    EXPECT_TRUE(text.contains("\tSPEED\tbad\trotor fouled\n"));
    w->parentWidget()->close();

    // A FIFO in the file's place: the data show at once, flagging is off and says why.
    ASSERT_TRUE(QFile::remove(flags));
    ASSERT_EQ(::mkfifo(QFile::encodeName(flags).constData(), 0600), 0);
    ui::TMDIDeployment* fifo = open(frame(), file);
    ASSERT_TRUE(fifo);
    EXPECT_EQ(fifo->overrides(), nullptr);
    EXPECT_FALSE(fifo->FlagRange1->isEnabled());
    EXPECT_FALSE(fifo->UndoFlag1->isEnabled());
    EXPECT_TRUE(frame().status(0).contains("flags.txt")) << frame().status(0).toStdString();
}

}  // namespace
}  // namespace kvr::test
