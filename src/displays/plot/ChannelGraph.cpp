/*
 * Draws a channel's line through QCPGraph, then adds dots for samples that stand alone and shapes
 * for suspect and failed samples. The flag marks are cached in marks_. flagMarks makes them again
 * only when the key range or plot width differs from marksMade_, and setFlagSource,
 * clearFlagSource and flagsChanged reset marksMade_ to force that. Marks are clipped to a slightly
 * enlarged plot area and drawn suspect first, then failed.
 */
#include "displays/plot/ChannelGraph.h"

#include "displays/MinMaxLevels.h"
#include "displays/QcDisplay.h"
#include "displays/plot/ChartLook.h"
#include "qc/QcTests.h"

namespace kvr::ui {

void ChannelGraph::setFlagSource(const FlagSource& source)
{
    source_ = source;
    // A drawn Made always has at least one column, so it never equals the reset value, and the
    // next draw makes the marks again.
    flagsChanged();
}

void ChannelGraph::clearFlagSource()
{
    source_ = {};
    marks_.clear();
    flagsChanged();
}

void ChannelGraph::draw(QCPPainter* painter)
{
    QCPGraph::draw(painter);
    // Pixel positions cannot be worked out without both axes.
    if (!keyAxis() || !valueAxis()) return;
    // The marks come from the flag source, not from the graph's data, so they are drawn even when
    // the graph holds no points.
    drawMarks(painter);
    if (mDataContainer->isEmpty()) return;
    QCPGraphDataContainer::const_iterator begin, end;
    getVisibleDataBounds(begin, end, QCPDataRange(0, dataCount()));
    const auto first = mDataContainer->constBegin();
    const auto last = mDataContainer->constEnd();
    // For example, a pen 1.5 wide gives a dot radius of 3. A thin pen still gives 2.
    const double radius = qMax(2.0, pen().widthF() * 2.0);
    painter->setPen(QPen(pen().color(), 1));
    painter->setBrush(pen().color());
    for (auto it = begin; it != end; ++it) {
        // At either end of the whole data a missing neighbour counts as a gap (NaN), so a lone
        // first or last sample is still dotted.
        const double before = it == first ? qQNaN() : (it - 1)->value;
        const double after = it + 1 == last ? qQNaN() : (it + 1)->value;
        if (!standsAlone(before, it->value, after)) continue;
        painter->drawEllipse(coordsToPixels(it->key, it->value), radius, radius);
    }
}

void ChannelGraph::drawMarks(QCPPainter* painter)
{
    // While hidden or without flags, the cache is emptied and reset, so marks() reports none and
    // the next draw with marks shown makes them again.
    if (!flagsShown_ || !source_.flags || !source_.levels) {
        marks_.clear();
        marksMade_ = {};
        return;
    }
    const QCPRange range = keyAxis()->range();
    // The width is at least 1, so flagMarks always gets a positive column count.
    const Made now{range.lower, range.upper, qMax(1, keyAxis()->axisRect()->width())};
    if (now != marksMade_) {
        marksMade_ = now;
        flagMarks(*source_.times, *source_.values, *source_.flags, *source_.levels, now.from, now.to, now.columns,
                  marks_);
    }
    const Rgb plot = plotBackground();
    const Rgb fail = flagMarkColour(qc::Fail, plot), suspect = flagMarkColour(qc::Suspect, plot);
    const QPen failPen(Qt::white, 1), suspectPen(Qt::black, 1);
    constexpr double r = 5;  // half the mark's height, in pixels
    // A sample on the edge of the plotting area (an axis fitted to the samples puts the
    // extremes there) is marked whole: the marks may reach a mark's size beyond the area.
    const QRect area = keyAxis()->axisRect()->rect();
    // A mark centre up to 2 px outside the plotting area is still drawn. Centres further out are
    // skipped.
    const QRectF centres = QRectF(area).adjusted(-2, -2, 2, 2);
    painter->save();
    // The clip reaches r + 2 = 7 px beyond each side, enough for a whole mark centred on the
    // enlarged edge.
    painter->setClipRect(area.adjusted(-int(r) - 2, -int(r) - 2, int(r) + 2, int(r) + 2));
    painter->setRenderHint(QPainter::Antialiasing, true);
    // Suspect marks first, so that a failed sample's mark is never hidden under one.
    for (const quint8 flag : {quint8(qc::Suspect), quint8(qc::Fail)}) {
        const bool failed = flag == qc::Fail;
        painter->setPen(failed ? failPen : suspectPen);
        const Rgb c = failed ? fail : suspect;
        painter->setBrush(QColor(c.r, c.g, c.b));
        for (const FlagMark& m : marks_) {
            if (m.flag != flag) continue;
            const QPointF p = coordsToPixels(m.key, m.value);
            if (!centres.contains(p)) continue;
            if (failed) {
                const QPointF diamond[] = {
                    {p.x(), p.y() - r}, {p.x() + r, p.y()}, {p.x(), p.y() + r}, {p.x() - r, p.y()}};
                painter->drawPolygon(diamond, 4);
            } else {
                const QPointF triangle[] = {
                    {p.x(), p.y() - r}, {p.x() + r, p.y() + r * 0.8}, {p.x() - r, p.y() + r * 0.8}};
                painter->drawPolygon(triangle, 3);
            }
        }
    }
    painter->restore();
}

}  // namespace kvr::ui
