#pragma once
#include <QList>
#include <memory>
#include <vector>

#include "datafiles/DeploymentData.h"
#include "displays/MinMaxLevels.h"
#include "displays/plot/ChartLook.h"

namespace kvr::ui {

// The whole of a data file drawn in a chart with the graph window's look: one axis per chosen
// channel, each pixel column showing the smallest and largest sample under it, so no spike is
// lost at any zoom; every change of the time range draws again from the full data, down to
// single samples. Shared by the Deployment Graph window and `kvr plot`.
class DeploymentChart {
public:
    DeploymentChart(QCustomPlot* chart, std::shared_ptr<const DeploymentData> data);

    // The rows in time order (as the file holds them unless its times go backwards).
    const DeploymentData& data() const { return *data_; }
    QCustomPlot* chart() const { return chart_; }
    // The channels drawn, by index into the data's channel list, in ascending order.
    const QList<int>& channels() const { return channels_; }
    void setChannels(const QList<int>& channels);
    const QList<QCPAxis*>& axes() const { return axes_; }
    // First and last time of the file (seconds since 1970).
    QCPRange fullRange() const;
    // Shows [from, to]; the channel axes fit the samples in view.
    void setRange(double from, double to);
    // Draws the time range in view again for the plotting area's width.
    void redraw();
    // The extremes of a channel's samples between two times.
    MinMax extremes(int channel, double from, double to) const;
    const MinMaxLevels& levels(int channel) const { return *levels_[size_t(channel)]; }
    // Index of the sample nearest to t, -1 without samples.
    qsizetype nearestRow(double t) const;
    // Picture of the chart at width x height pixels; the extension of path (.png, .pdf, .svg)
    // chooses the format. Throws kvr::Error when it cannot be written.
    void save(const QString& path, int width, int height);

private:
    QCustomPlot* chart_;
    std::shared_ptr<const DeploymentData> data_;
    std::vector<std::unique_ptr<MinMaxLevels>> levels_;
    QList<int> channels_;
    QList<QCPAxis*> axes_;
    ChartPoints points_;
    bool drawing_ = false;
};

}  // namespace kvr::ui
