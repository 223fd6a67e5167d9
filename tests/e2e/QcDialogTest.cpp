// The quality-control limits as an operator sets them: the dialog opened from the menu, a fail
// range typed inside the suspect range refused where it was typed, mended, and saved.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "E2ETest.h"
#include "TextFit.h"
#include "core/IniFile.h"
#include "qc/QcThresholds.h"
#include "qc/ui/QcDlg.h"

namespace kvr::e2e {
namespace {

using QcDialog = E2ETest;

// The answer is registered before the menu choice because the dialog runs its own event loop, so
// chooseMenu does not return until the dialog closes. Every check in the lambda runs inside that
// loop.
TEST_F(QcDialog, ABadRangeIsRefusedAsTypedAndTheMendedOneSaved)
{
    // This key names the same field for field(), refused() and the saved thresholds, so it is kept
    // in one string.
    const QString failMin = QStringLiteral("gross_range_fail_min");
    ModalAnswer answer([](QWidget* w) { return qobject_cast<ui::TQcDlg*>(w) != nullptr; },
                       [&](QWidget* w) {
                           auto* d = static_cast<ui::TQcDlg*>(w);
                           EXPECT_EQ(d->windowTitle(), QStringLiteral("Quality Control"));
                           const QList<QListWidgetItem*> items =
                               d->Captions->findItems(QStringLiteral("TEMPERATURE"), Qt::MatchExactly);
                           ASSERT_EQ(items.size(), 1);
                           // The row is scrolled into view first, so that visualItemRect gives a
                           // rectangle inside the viewport and the click lands on the row itself.
                           d->Captions->scrollToItem(items.first());
                           click(d->Captions->viewport(), d->Captions->visualItemRect(items.first()).center());
                           // The caption must be selected before any field is touched, because the
                           // fields show the limits of the selected channel.
                           ASSERT_EQ(d->caption(), QStringLiteral("TEMPERATURE"));

                           // -1 lies inside the suspect range (-2.5 to 35): refused, OK waits.
                           click(d->field(failMin));
                           // Ctrl+A selects the field's whole text, so the typing below replaces
                           // it instead of adding to it.
                           key(Qt::Key_A, Qt::ControlModifier);
                           type(QStringLiteral("-1"));
                           EXPECT_TRUE(d->refused(failMin));
                           EXPECT_TRUE(d->problem(0)->isVisible());
                           EXPECT_TRUE(d->problem(0)->text().startsWith(
                               QStringLiteral("the fail range lies inside the suspect range")));
                           // While the value is refused, both OK and the caption list stay
                           // disabled, so the operator can neither save the bad range nor move to
                           // another channel.
                           EXPECT_FALSE(d->OkBtn->isEnabled());
                           EXPECT_FALSE(d->Captions->isEnabled());
                           EXPECT_EQ(unfitTexts(d), QStringList());
                           screenshot(QStringLiteral("qc-dialog-refusing-range"));

                           // -4 lies below the suspect minimum of -2.5, so the fail range is
                           // outside the suspect range again and the refusal lifts.
                           key(Qt::Key_A, Qt::ControlModifier);
                           type(QStringLiteral("-4"));
                           EXPECT_FALSE(d->refused(failMin));
                           EXPECT_FALSE(d->problem(0)->isVisible());
                           EXPECT_TRUE(d->OkBtn->isEnabled());
                           click(d->OkBtn);
                       });
    chooseMenu(bar(), {"Display Type", "Quality Control..."});
    // The timeout is wider than the default five seconds.
    ASSERT_TRUE(waitFor([&] { return answer.answered() && !modal(); }, 30000));

    // The thresholds are read back from the file on disk, so the check proves the save. The other
    // limits keep their values and only the fail minimum changed.
    const qc::ChannelThresholds t = qc::readThresholds(IniFile(qc::thresholdsFile()), QStringLiteral("TEMPERATURE"));
    EXPECT_EQ(t.problem, QString());
    EXPECT_EQ(t.limits.grossRange.failMin, -4);
    EXPECT_EQ(t.limits.grossRange.suspectMin, -2.5);
    EXPECT_EQ(t.limits.grossRange.failMax, 40);
}

}  // namespace
}  // namespace kvr::e2e
