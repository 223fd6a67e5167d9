#pragma once
#include <vector>

#include "displays/MinMaxLevels.h"
#include "displays/plot/ChannelGraph.h"

namespace kvr::ui {

// One channel of a whole deployment as a chart graph whose points are made when it is drawn,
// for the time range and the pixel width of the plotting area at that moment: each pixel
// column's smallest and largest sample (or the samples themselves when they are few). Making
// them at drawing time, after the chart has laid itself out, is what keeps the picture true
// whatever changed the width: a first show, a resize, maximising, tiling, a saved picture of
// another size. A sample standing alone between gaps is marked as on every channel graph. The
// columns, times and levels must outlive the graph.
class EnvelopeGraph : public ChannelGraph {
public:
    EnvelopeGraph(QCPAxis* keyAxis, QCPAxis* valueAxis, const std::vector<double>& times,
                  const std::vector<double>& values, const MinMaxLevels& levels, double gapSeconds);

    // What the points were last made for.
    struct Made {
        double from = 0;
        double to = 0;
        int columns = 0;
        bool operator==(const Made&) const = default;
    };
    const Made& made() const { return made_; }
    // Makes the points for the key axis's range and the plotting area's width now, unless
    // they were made for exactly these.
    void update();
    // The columns grew (or the break in the lines changed): the points are made again at the
    // next drawing, even for the same range and width.
    void dataGrew(double gapSeconds);

protected:
    void draw(QCPPainter* painter) override;

private:
    const std::vector<double>& times_;
    const std::vector<double>& values_;
    const MinMaxLevels& levels_;
    double gapSeconds_;
    Made made_;
    ChartPoints points_;
};

}  // namespace kvr::ui
