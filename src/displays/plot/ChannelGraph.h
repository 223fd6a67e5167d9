#pragma once
#include <vector>

#include "displays/FlagLevels.h"
#include "displays/plot/QCustomPlotInclude.h"

namespace kvr::ui {

// A channel's line that also marks every sample standing alone (a gap or nothing on either
// side): a line needs two points, so a one-row file or a value between gaps would not show.
// Given its samples' quality flags, it marks the suspect (amber triangle) and failed (red
// diamond) samples too, each pixel column's worst, made for the range and width it is drawn at.
class ChannelGraph : public QCPGraph {
public:
    ChannelGraph(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPGraph(keyAxis, valueAxis) {}

    // The samples and their aggregate flags; they must outlive the graph (or the next source)
    // and the times must ascend. The marks are made again at the next drawing.
    struct FlagSource {
        const std::vector<double>* times = nullptr;
        const std::vector<double>* values = nullptr;
        const std::vector<quint8>* flags = nullptr;
        const FlagLevels* levels = nullptr;
    };
    void setFlagSource(const FlagSource& source);
    void clearFlagSource();
    // The flags changed (or grew) in place: the marks are made again at the next drawing.
    void flagsChanged() { marksMade_ = {}; }
    void setFlagsShown(bool shown) { flagsShown_ = shown; }
    bool flagsShown() const { return flagsShown_; }
    // The marks as last drawn (none while hidden or without flags).
    const std::vector<FlagMark>& marks() const { return marks_; }

protected:
    void draw(QCPPainter* painter) override;

private:
    void drawMarks(QCPPainter* painter);

    FlagSource source_;
    bool flagsShown_ = true;
    struct Made {
        double from = 0, to = 0;
        int columns = 0;
        bool operator==(const Made&) const = default;
    };
    Made marksMade_;
    std::vector<FlagMark> marks_;
};

}  // namespace kvr::ui
