#pragma once
#include <QDialog>

namespace kvr::ui {

// "Chart Scale": fixes or frees the range of a clicked chart axis.
class TChartScaleDlg : public QDialog {
    Q_OBJECT
public:
    explicit TChartScaleDlg(QWidget* parent = nullptr);
};

}  // namespace kvr::ui
