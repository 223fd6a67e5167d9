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

    void OKBtnClick();
    void CancelBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// A whole number as the edit boxes hold it; throws kvr::Error naming the text otherwise.
int scaleValueOf(const QString& text);

}  // namespace kvr::ui
