#include "displays/plot/ChannelGraph.h"

#include "displays/MinMaxLevels.h"

namespace kvr::ui {

void ChannelGraph::draw(QCPPainter* painter)
{
    QCPGraph::draw(painter);
    if (!keyAxis() || !valueAxis() || mDataContainer->isEmpty()) return;
    QCPGraphDataContainer::const_iterator begin, end;
    getVisibleDataBounds(begin, end, QCPDataRange(0, dataCount()));
    const auto first = mDataContainer->constBegin();
    const auto last = mDataContainer->constEnd();
    const double radius = qMax(2.0, pen().widthF() * 2.0);
    painter->setPen(QPen(pen().color(), 1));
    painter->setBrush(pen().color());
    for (auto it = begin; it != end; ++it) {
        const double before = it == first ? qQNaN() : (it - 1)->value;
        const double after = it + 1 == last ? qQNaN() : (it + 1)->value;
        if (!standsAlone(before, it->value, after)) continue;
        painter->drawEllipse(coordsToPixels(it->key, it->value), radius, radius);
    }
}

}  // namespace kvr::ui
