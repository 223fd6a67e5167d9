#pragma once
#include <QList>
#include <memory>
#include <vector>

#include "datafiles/DeploymentData.h"
#include "displays/DeploymentFlags.h"
#include "displays/MinMaxLevels.h"
#include "displays/plot/ChartLook.h"

namespace kvr::ui {

// The whole of a data file drawn in a chart with the graph window's look: one axis per chosen
// channel, in a lane of its own (all lanes sharing the time axis) or all over one another,
// each pixel column showing the smallest and largest sample under it, so no spike is
// lost at any zoom; every change of the time range draws again from the full data, down to
// single samples. Shared by the Deployment Graph window and `kvr plot`.
class DeploymentChart {
public:
    // Lanes: the channels stacked one above the other, each in its own plotting area. Overlay:
    // every channel across the whole plotting area, the axes side by side.
    enum class Arrangement { Lanes, Overlay };

    DeploymentChart(QCustomPlot* chart, std::shared_ptr<const DeploymentData> data);

    // The rows in time order (as the file holds them unless its times go backwards).
    const DeploymentData& data() const { return *data_; }
    QCustomPlot* chart() const { return chart_; }
    // The channels drawn, by index into the data's channel list, in ascending order.
    const QList<int>& channels() const { return channels_; }
    void setChannels(const QList<int>& channels);
    const QList<QCPAxis*>& axes() const { return axes_; }
    Arrangement arrangement() const { return arrangement_; }
    void setArrangement(Arrangement arrangement);
    // The plotting areas from top to bottom: one per drawn channel in lanes (channel j of
    // channels() in the j-th), the chart's one area otherwise. The first is the chart's own
    // axis rect, whose time axis (the chart's xAxis) leads the others; the last one's time axis
    // carries the labels.
    const QList<QCPAxisRect*>& plotRects() const { return rects_; }
    // The plotting area at pixel pos, nullptr outside every one.
    QCPAxisRect* plotRectAt(const QPointF& pos) const;
    // First and last time of the file (seconds since 1970).
    QCPRange fullRange() const;
    // Shows [from, to]; the channel axes fit the samples in view.
    void setRange(double from, double to);
    // Fits the channel axes to the time range in view and draws again; each graph makes its
    // points for the plotting area's width as it is drawn.
    void redraw();
    // Takes in the rows appended to the data since the chart was made or last told, for a
    // series that grows while it is shown (times never going back): every channel's levels
    // take in the new samples alone, and the break in the lines is estimated again once the
    // rows have grown by an eighth. A view that reached the end of the data follows the new
    // end keeping its width, one that showed the whole deployment shows the whole again, any
    // other stays where the operator put it. Then draws again. Costs the new rows, not the
    // whole series. (A series whose times went backwards was copied in time order when the
    // chart was made: its growth does not reach the chart.)
    void dataGrew();
    // The quality flags of the data's channels (they must outlive the chart, or be replaced
    // first): each drawn channel marks its suspect and failed samples, and the readout names
    // the flags. None: no marks, a readout of values alone.
    void setFlags(const DeploymentFlags* flags);
    const DeploymentFlags* flags() const { return flags_; }
    // The flags changed in place (checked again, an override, grown): the marks are made again.
    void flagsChanged();
    void setFlagsShown(bool shown);
    bool flagsShown() const { return flagsShown_; }
    // Said in the chart body while there are no rows; empty when there are.
    QString emptyNotice() const;
    // The extremes of a channel's samples between two times.
    MinMax extremes(int channel, double from, double to) const;
    const MinMaxLevels& levels(int channel) const { return *levels_[size_t(channel)]; }
    // Index of the sample nearest to t, -1 without samples.
    qsizetype nearestRow(double t) const;
    // The break in the lines: a longer step from one sample to the next means nothing was
    // measured in between.
    double gapSeconds() const { return gapSeconds_; }

    // One pixel column of the plotting area as the graphs draw it: its time span and the rows
    // of the samples under it, [first, last).
    struct Column {
        double from = 0;
        double to = 0;
        size_t first = 0;
        size_t last = 0;
        size_t count() const { return last - first; }
    };
    // The column at pixel x of the chart.
    Column columnAt(double x) const;
    // Where the cursor goes for the pointer at pixel x: the pointer's column, or a column
    // within `reach` pixels whose samples stand out beyond the pointer's column by more than
    // two pixels on a drawn channel (a spike), the one that stands out most. `channel` (index
    // into channels(), -1 for none) and `value` say which extreme it snapped to.
    struct Snap {
        Column column;
        int channel = -1;
        double value = 0;
    };
    Snap snapAt(double x, int reach = 4) const;
    // The readout of a column: its time (the span when it holds several samples, and their
    // number) and every channel's sample, or smallest and largest sample, each with (while the
    // flags are shown) the worst flag among them where one is suspect or failed and what set
    // it; a column without samples reads out the nearest sample.
    QString readout(const Column& column) const;
    // The cursor: a line at time `at` down every plotting area, and a ring on the sample of
    // drawn channel `channel` (index into channels(), -1 for none) at `value`. Gone when the
    // channels or their arrangement change.
    void showCursor(double at, int channel, double value);
    bool cursorShown() const { return !cursorLines_.isEmpty(); }
    // Picture of the chart at width x height pixels; the extension of path (.png, .pdf, .svg)
    // chooses the format. Throws kvr::Error when it cannot be written.
    void save(const QString& path, int width, int height);

private:
    void balanceLanes();
    QCustomPlot* chart_;
    std::shared_ptr<const DeploymentData> data_;
    std::vector<std::unique_ptr<MinMaxLevels>> levels_;
    QList<int> channels_;
    void clearChannels();
    void addLane(int index);
    void giveFlags();
    const DeploymentFlags* flags_ = nullptr;
    bool flagsShown_ = true;

    QList<QCPAxis*> axes_;
    QList<QCPAxisRect*> rects_;
    QList<QCPItemText*> laneLabels_;
    QList<QCPItemStraightLine*> cursorLines_;
    QCPItemTracer* marker_ = nullptr;
    QCPItemText* noRows_ = nullptr;
    Arrangement arrangement_ = Arrangement::Lanes;
    double gapSeconds_ = 0;  // a longer step between samples breaks the lines
    size_t rows_ = 0;        // the rows the levels and the view have taken in
    size_t gapRows_ = 0;     // the rows gapSeconds_ was estimated on
    void showWhetherEmpty();
};

}  // namespace kvr::ui
