// An operator's judgement made with the mouse in the deployment graph: a range picked from the
// right-click menu and one dragged with Shift held, the reason typed, the flag kept beside the
// data file, undone and redone from the keyboard.
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>

#include "E2ETest.h"
#include "TextFit.h"
#include "displays/FlagLevels.h"
#include "displays/plot/ChannelGraph.h"
#include "displays/plot/QCustomPlotInclude.h"
#include "displays/ui/DEPLOYWIN.h"
#include "link/ui/SELECTION_4.h"
#include "qc/QcOverrides.h"
#include "qc/ui/OverrideDlg.h"
#include "qc/ui/OverrideEditor.h"
#include "support/TestSupport.h"

namespace kvr::e2e {
namespace {

class DeploymentFlags : public E2ETest {
protected:
    void SetUp() override
    {
        E2ETest::SetUp();
        closeWelcomePage();
    }
};

bool isFlagRange(QWidget* w) { return qobject_cast<ui::TFlagRangeDlg*>(w) != nullptr; }

TEST_F(DeploymentFlags, ARangeFlaggedWithTheMouseIsKeptWithItsReason)
{
    const QString file = test::writeDeployment(home(), 600, 300);
    {
        ModalAnswer dialog(isFileDialog, typeFileName(QDir::toNativeSeparators(file)));
        chooseMenu(bar(), {"Display Type", "Deployment Graph..."});
        ASSERT_TRUE(waitFor([&] { return deployment() != nullptr && !modal(); }, 20000));
    }
    ui::TMDIDeployment* w = deployment();
    settle(200);
    QCPAxisRect* pressureLane = w->plot().plotRects()[2];
    const QRect lane = pressureLane->rect();

    // From the right-click menu: the next drag picks the range.
    click(w->Chart1, QPoint(lane.right() - 8, lane.bottom() - 4), Qt::RightButton);
    ASSERT_TRUE(waitFor([] { return shownPopup() != nullptr; }, 3000));
    chooseInPopup(shownPopup(), {"Flag by Hand", "Flag Range..."});
    ASSERT_TRUE(waitFor([] { return shownPopup() == nullptr; }, 3000));
    EXPECT_EQ(w->Readout->text(), "Drag over the time range to flag (Escape cancels).");

    const QPoint from(lane.left() + lane.width() * 2 / 5, lane.center().y());
    const QPoint to(lane.left() + lane.width() * 3 / 5, lane.center().y());
    const double t1 = w->Chart1->xAxis->pixelToCoord(from.x());
    const double t2 = w->Chart1->xAxis->pixelToCoord(to.x());
    {
        ModalAnswer answer(isFlagRange, [&](QWidget* dlg) {
            auto* d = static_cast<ui::TFlagRangeDlg*>(dlg);
            EXPECT_FALSE(d->FlagBtn->isEnabled());
            click(d->FlagBad);
            click(d->Reason);
            type(QStringLiteral("pressure housing knocked at recovery"));
            EXPECT_TRUE(d->FlagBtn->isEnabled());
            EXPECT_EQ(unfitTexts(d), QStringList());
            screenshot(QStringLiteral("qc-override-dialog"));
            click(d->FlagBtn);
        });
        drag(w->Chart1, from, to, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return answer.answered() && !modal(); }, 10000));
    }
    ASSERT_EQ(w->overrides()->overrides().size(), 1u);
    const qc::Override o = w->overrides()->overrides()[0];
    EXPECT_EQ(o.flag, qc::Fail);
    EXPECT_EQ(o.reason, "pressure housing knocked at recovery");
    EXPECT_EQ(o.channels, (QStringList{"SPEED", "DIRECTION", "PRESSURE", "TEMPERATURE"}));
    // The range is that of the samples dragged over (one a second), to a pixel.
    EXPECT_EQ(o.from, std::floor(o.from));
    EXPECT_EQ(o.to, std::floor(o.to));
    const double pixel = w->Chart1->xAxis->range().size() / lane.width();
    EXPECT_NEAR(o.from, t1, 2 * pixel);
    EXPECT_NEAR(o.to, t2, 2 * pixel);
    const QByteArray kept = test::readFile(qc::overridesFile(file));
    EXPECT_TRUE(kept.contains("\tbad\tpressure housing knocked at recovery\n")) << kept.toStdString();
    // The view stayed where it was: the drag flagged, it did not zoom.
    EXPECT_NEAR(w->Chart1->xAxis->range().size(), w->plot().fullRange().size(), 1.0);

    // The judgement shows at once: every channel's samples in the range are marked failed (one
    // mark per pixel column at this zoom), none outside it, and the readout under the pointer
    // names the operator's reason.
    w->Chart1->replot(QCustomPlot::rpImmediateRefresh);
    for (int k = 0; k < w->Chart1->graphCount(); ++k) {
        auto* g = dynamic_cast<ui::ChannelGraph*>(w->Chart1->graph(k));
        ASSERT_NE(g, nullptr);
        ASSERT_FALSE(g->marks().empty()) << k;
        for (const FlagMark& m : g->marks()) {
            EXPECT_EQ(m.flag, qc::Fail) << k;
            EXPECT_TRUE(m.key >= o.from && m.key <= o.to) << k << " " << m.key;
        }
    }
    const QPoint middle((from.x() + to.x()) / 2, lane.center().y());
    QTest::mouseMove(w->Chart1->windowHandle() ? w->Chart1->windowHandle() : w->window()->windowHandle(),
                     w->Chart1->mapTo(w->window(), middle));
    ASSERT_TRUE(waitFor([&] {
        return w->Readout->text().contains(QLatin1String("bad (operator: pressure housing knocked at recovery)"));
    })) << w->Readout->text().toStdString();
    screenshot(QStringLiteral("qc-override-readout"));

    // A Shift drag asks at once; Escape cancels and nothing is kept.
    {
        ModalAnswer answer(isFlagRange, [&](QWidget*) { key(Qt::Key_Escape); });
        drag(w->Chart1, from - QPoint(40, 0), from, Qt::LeftButton, Qt::ShiftModifier);
        ASSERT_TRUE(waitFor([&] { return answer.answered() && !modal(); }, 10000));
    }
    EXPECT_EQ(w->overrides()->overrides().size(), 1u);

    // Undone and redone from the keyboard.
    // The operator clicks the chart and presses the keys once the window has the keyboard back.
    click(w->Chart1, lane.center());
    ASSERT_TRUE(waitFor(
        [&] { return w->Chart1->hasFocus() && QGuiApplication::focusWindow() == w->window()->windowHandle(); }));
    key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return !QFile::exists(qc::overridesFile(file)); }));
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(waitFor([&] { return QFile::exists(qc::overridesFile(file)); }));
    EXPECT_EQ(test::readFile(qc::overridesFile(file)), kept);
}

}  // namespace
}  // namespace kvr::e2e
