/*
 * Drives the file size dialog through an operator's steps while it waits in showAndWait. The field
 * holds the line count. Set shows the estimate of lines times RecordInterval. OK stores the count
 * in LinesPerFile and hides the dialog. A field that does not convert goes to the error sink, and
 * the dialog stays open. Escape does not close it either, so only a valid OK ends the wait.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "core/AppState.h"
#include "core/ui/KvrApplication.h"
#include "seawater/ui/FileSizeSelect.h"
#include "support/TestSupport.h"

namespace kvr::ui {
namespace {

class SelectFileSize : public test::HomeTest {
protected:
    void SetUp() override
    {
        HomeTest::SetUp();
        // Collects each error text so the steps can compare the exact messages.
        setErrorSink([this](const QString& text) { errors << text; });
    }
    void TearDown() override
    {
        // Cleared before the base tear-down so that no later error reaches a lambda bound to this
        // finished fixture.
        setErrorSink(nullptr);
        HomeTest::TearDown();
    }
    // Runs the operator's steps while the dialog waits; a step list that never presses a valid
    // OK is ended by a generous safety timer so that a fault fails instead of hanging.
    void showAndOperate(std::function<void()> operate)
    {
        bool safetyFired = false;
        // A zero-delay timer runs the steps once the dialog's wait has begun.
        QTimer::singleShot(0, &dialog, operate);
        QTimer safety;
        safety.setSingleShot(true);
        QObject::connect(&safety, &QTimer::timeout, &dialog, [&] {
            safetyFired = true;
            // Hiding is what ends showAndWait, so the test returns even when no valid OK came.
            dialog.hide();
        });
        safety.start(60000);
        dialog.showAndWait();
        EXPECT_FALSE(safetyFired) << "the dialog was still waiting for a valid OK";
    }

    TSelectFileSize dialog;
    QStringList errors;
};

TEST_F(SelectFileSize, EstimateOkAndTheLastConfirmedValue)
{
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select File Size"));
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(dialog.Label1->text(), QStringLiteral("Spreadsheet lines"));
    EXPECT_EQ(dialog.MaskEdit1->toolTip(), QStringLiteral("Enter Required Number Of Spreadsheet Lines"));
    EXPECT_EQ(dialog.Panel2->toolTip(),
              QStringLiteral("Displays Estimated Time Span In Seconds For Selected Number Of Spreadsheet Lines"));
    EXPECT_EQ(dialog.BitBtn1->text(), QStringLiteral("OK"));
    EXPECT_EQ(dialog.BitBtn2->text(), QStringLiteral("Set"));

    // The first showing fills the field with 16360 regardless of LinesPerFile, and the estimate is
    // 16360 × 2 = 32720.
    state().RecordInterval = 2;
    state().LinesPerFile = 7;
    showAndOperate([&] {
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_FALSE(dialog.isModal());
        EXPECT_EQ(dialog.MaskEdit1->text(), QStringLiteral("16360"));
        EXPECT_EQ(dialog.Panel2->text(), QStringLiteral("32720"));
        EXPECT_EQ(dialog.focusWidget(), dialog.BitBtn1);

        dialog.MaskEdit1->setText(QStringLiteral("1000"));
        EXPECT_EQ(dialog.Panel2->text(), QStringLiteral("32720")) << "the estimate does not follow typing";
        dialog.BitBtn2->click();
        // Set recomputes the estimate: 1000 lines × 2 s = 2000.
        EXPECT_EQ(dialog.Panel2->text(), QStringLiteral("2000"));

        // An empty field cannot be converted: the error is shown and the dialog stays.
        dialog.MaskEdit1->clear();
        dialog.BitBtn2->click();
        dialog.BitBtn1->click();
        // Set and OK each reported the same conversion error, and neither changed the estimate or
        // the stored count.
        EXPECT_EQ(errors, QStringList(2, QStringLiteral("'' is not a valid integer value")));
        EXPECT_EQ(dialog.Panel2->text(), QStringLiteral("2000"));
        EXPECT_EQ(state().LinesPerFile, 7);
        EXPECT_TRUE(dialog.isVisible());
        dialog.reject();  // Escape
        EXPECT_TRUE(dialog.isVisible());

        dialog.MaskEdit1->setText(QStringLiteral("1000"));
        dialog.BitBtn1->click();
    });
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(state().LinesPerFile, 1000);

    // The next showing keeps the last value; the estimate follows the new log's interval, in
    // 64 bits.
    state().RecordInterval = Q_INT64_C(21474181125);
    showAndOperate([&] {
        EXPECT_EQ(dialog.MaskEdit1->text(), QStringLiteral("1000"));
        EXPECT_EQ(dialog.Panel2->text(), QStringLiteral("21474181125000"));
        // Leading zeros convert to 0, which OK accepts and stores.
        dialog.MaskEdit1->setText(QStringLiteral("00000"));
        dialog.BitBtn1->click();
    });
    EXPECT_EQ(state().LinesPerFile, 0);
}

TEST_F(SelectFileSize, FieldTakesAtMostFiveDigits)
{
    QLineEdit* edit = dialog.MaskEdit1;
    edit->clear();
    // Only the first five digits are kept.
    edit->insert(QStringLiteral("1234567"));
    EXPECT_EQ(edit->text(), QStringLiteral("12345"));
    edit->clear();
    edit->insert(QStringLiteral("99999"));
    EXPECT_EQ(edit->text(), QStringLiteral("99999"));
    edit->clear();
    // An insert containing any non-digit is refused whole, leaving the field empty.
    edit->insert(QStringLiteral("1 2"));
    edit->insert(QStringLiteral("x"));
    EXPECT_EQ(edit->text(), QString());
}

}  // namespace
}  // namespace kvr::ui
