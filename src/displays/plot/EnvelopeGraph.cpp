/*
 * Builds a channel graph's points at drawing time: draw calls update, which compares the key axis
 * range and the plotting area's width with what made_ recorded and only then refills the points
 * through envelopePoints. dataGrew clears made_, so the next drawing rebuilds even for an
 * unchanged view.
 */
#include "displays/plot/EnvelopeGraph.h"

namespace kvr::ui {

EnvelopeGraph::EnvelopeGraph(QCPAxis* keyAxis, QCPAxis* valueAxis, const std::vector<double>& times,
                             const std::vector<double>& values, const MinMaxLevels& levels, double gapSeconds)
    : ChannelGraph(keyAxis, valueAxis), times_(times), values_(values), levels_(levels), gapSeconds_(gapSeconds)
{
    setAdaptiveSampling(false);  // the points are already one or two per pixel column
}

void EnvelopeGraph::update()
{
    const QCPRange range = keyAxis()->range();
    // qMax keeps at least one column while the axis rect has no width yet.
    const Made now{range.lower, range.upper, qMax(1, keyAxis()->axisRect()->width())};
    // Same range and width as before: the stored points still fit, so a replot that changed
    // neither costs nothing.
    if (now == made_) return;
    made_ = now;
    envelopePoints(times_, values_, levels_, now.from, now.to, now.columns, points_, gapSeconds_);
    QVector<QCPGraphData> pts(qsizetype(points_.keys.size()));
    for (size_t i = 0; i < points_.keys.size(); ++i)
        pts[qsizetype(i)] = QCPGraphData(points_.keys[i], points_.values[i]);
    data()->set(pts, true);
}

void EnvelopeGraph::dataGrew(double gapSeconds)
{
    gapSeconds_ = gapSeconds;
    // A default Made can only equal an unset one.
    made_ = Made{};
}

void EnvelopeGraph::draw(QCPPainter* painter)
{
    update();
    ChannelGraph::draw(painter);
}

}  // namespace kvr::ui
