#pragma once
#include <QString>
#include <functional>

class QAction;
class QCustomPlot;
class QMenu;
class QWidget;

namespace kvr::ui {

// The "&Copy" and "&Save..." entries of a chart window's "Chart" menu.
struct ChartFileActions {
    QAction* copy = nullptr;  // the chart as a bitmap on the clipboard
    QAction* save = nullptr;  // a save dialog in the data folder offering filters, then accept
};

// Adds ChartActionCopy1 and ChartActionSave1, owned by window, to the end of menu.
ChartFileActions addChartFileActions(QWidget* window, QMenu* menu, QCustomPlot* chart, const QString& saveHint,
                                     const QString& filters, std::function<void(const QString&)> accept);

// The name a chart is saved under: the name given, with ".png" when it has no extension.
QString chartFileName(const QString& name);

}  // namespace kvr::ui
