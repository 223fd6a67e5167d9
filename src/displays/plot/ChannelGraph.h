#pragma once
#include "displays/plot/QCustomPlotInclude.h"

namespace kvr::ui {

// A channel's line that also marks every sample standing alone (a gap or nothing on either
// side): a line needs two points, so a one-row file or a value between gaps would not show.
class ChannelGraph : public QCPGraph {
public:
    ChannelGraph(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPGraph(keyAxis, valueAxis) {}

protected:
    void draw(QCPPainter* painter) override;
};

}  // namespace kvr::ui
