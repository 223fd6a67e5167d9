#include "displays/ui/CHARTSCALEWIN.h"

namespace kvr::ui {

TChartScaleDlg::TChartScaleDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ChartScaleDlg"));
    setWindowTitle(QStringLiteral("Chart Scale"));
}

}  // namespace kvr::ui
