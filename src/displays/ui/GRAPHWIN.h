#pragma once
#include <QSet>
#include <memory>
#include <vector>

#include "displays/FlagLevels.h"
#include "displays/QcDisplay.h"

#include "displays/ui/SensorWindow.h"

class QCustomPlot;
class QCPAxis;
class QCPGraph;
class QCPItemText;

namespace kvr::ui {

class Frame;
class TChartScaleDlg;
struct DisplayPlacement;

// "Graph Window": the buffered rows as time-series lines, one per channel switched on in this
// window, each against its own axis, over a common date-and-time axis.
class TMDIGraph : public SensorWindow {
    Q_OBJECT
public:
    // A click on a channel axis asks scaleDlg (none: the axis keeps the stored choice).
    TMDIGraph(Frame& frame, TChartScaleDlg* scaleDlg);
    ChildWindowInfo windowInfo() const override;

    QCustomPlot* Chart1 = nullptr;
    QAction* ChartActionCopy1 = nullptr;
    QAction* ChartActionSave1 = nullptr;

    // The channel axes, series j drawn against axis j, in slot order.
    const QList<QCPAxis*>& CustomAxes() const { return axes_; }
    QCPGraph* Series(int j) const;
    int SeriesCount() const;

    // The notice an empty chart shows instead of an axis of 01/01/70; empty when data is drawn.
    QString emptyNotice() const;

    // Adds the whole buffer to the series.
    void InitialUpdate();
    void followBuffer() override;
    // A click on an axis: the Chart Scale dialog, then its choice applied to that axis. The
    // date-and-time axis opens nothing while a series is shown.
    void Chart1ClickAxis(QCPAxis* axis);
    // The chart as a PNG image.
    void ChartActionSave1Accept(const QString& fileName);

protected:
    void RebuildDisplay() override;
    void restoreFinished() override;
    void flagsToggled() override;

private:
    // The shown channels' samples in time order with their aggregate flags, from which each
    // series marks its suspect and failed samples.
    struct SeriesFlags {
        std::vector<double> times, values;
        std::vector<quint8> flags;
        std::unique_ptr<FlagLevels> levels;
    };
    void followFlags(const QVector<double>& keys, bool sorted);
    bool isDateTimeAxis(QCPAxis* axis) const;
    void replotLater();
    // Shows the notice, and hides the time labels, while there is nothing to draw.
    void showWhetherEmpty();
    // The notice of an empty chart shrinks with a small window rather than run past its edges.
    void fitNotice();

    QList<QCPAxis*> axes_;
    // Axes the operator gave a range in the Chart Scale dialog.
    QSet<QCPAxis*> fixedAxes_;
    QCPItemText* noData_ = nullptr;
    TChartScaleDlg* scaleDlg_ = nullptr;
    BufferFlags bufferFlags_;
    std::vector<std::unique_ptr<SeriesFlags>> seriesFlags_;
};

// OpenGraph1Execute: creates, places, numbers and fills a graph window.
TMDIGraph* openGraphWindow(Frame& frame, const DisplayPlacement& placement, TChartScaleDlg* scaleDlg);

}  // namespace kvr::ui
