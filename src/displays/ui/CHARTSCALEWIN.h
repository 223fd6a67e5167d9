#pragma once
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

namespace kvr::ui {

// "Chart Scale": fixes the range of a clicked chart axis (OK) or lets it scale itself ("Auto").
// The choice is one process-wide state: ChartScaleMin, ChartScaleMax and ChartScaleAuto.
class TChartScaleDlg : public QDialog {
    Q_OBJECT
public:
    explicit TChartScaleDlg(QWidget* parent = nullptr);

    QLineEdit* VrNumEdit1 = nullptr;  // "Minimum Value"
    QLineEdit* VrNumEdit2 = nullptr;  // "Maximum Value"
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;  // "Auto"

    // The title names the axis the dialog is about to scale; an empty label leaves the caption.
    void showForAxis(const QString& axisLabel);

    void OKBtnClick();
    void CancelBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QSize baseSize_;
};

// A decimal number as the edit boxes hold it ("1.5", "-3", "2,5"); throws kvr::Error naming
// the text otherwise.
double scaleValueOf(const QString& text);
// The range value as the edit boxes show it: no exponent, no trailing zeros.
QString scaleValueText(double value);

}  // namespace kvr::ui
