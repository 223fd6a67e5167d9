#pragma once
#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "datafiles/DeploymentData.h"
#include "export/DeploymentWriter.h"

namespace kvr {

class ExportQc;

// The quality flags of a series that comes block by block: each block's flags are those that
// checkColumn gives over the whole column, with the operator's overrides put over the
// aggregate. A block is held until a row after it is known (the spike test looks at the next
// value); of the rows before the held ones, those of the longest flat-line window are kept (and,
// for a channel whose kept values are all missing, its last value before them, which the rate
// of change needs). Memory holds a few blocks and one window, never the series; blocks are
// flagged in runs at least as long as the kept rows, so that the work per row stays the same
// however long the window is.
//
// Times are taken as they come. Where a clock was set back, the flat line (and so the aggregate)
// of the rows after the step may differ from a pass over the whole column, which expects times
// that never go back, and the kept rows grow until the clock has passed the step again.
class FlagStream {
public:
    using Emit = std::function<void(DeploymentData& block, const BlockFlags& flags)>;
    FlagStream(ExportQc& qc, Emit emit) : qc_(qc), emit_(std::move(emit)) {}

    // Takes the block's rows and hands on, in order, the held blocks whose flags are now known.
    void add(DeploymentData& block);
    // Hands on every block still held. facts give the channels when no block came.
    void finish(const DeploymentData& facts);

    // Rows held and kept at the moment, for the benchmark's figures.
    qsizetype rowsInMemory() const { return heldRows_ + qsizetype(keptTimes_.size()); }

private:
    void start(const DeploymentData& data);
    // Flags the first `blocks` held blocks, with the first row of next after them (none at the
    // end), hands them on and keeps what the next blocks' tests look back at.
    void flag(size_t blocks, const DeploymentData* next);
    void keepFor(std::optional<double> nextTime);

    ExportQc& qc_;
    Emit emit_;
    bool started_ = false;
    double window_ = 0;
    std::deque<DeploymentData> held_;
    qsizetype heldRows_ = 0;
    // Rows before the held ones that their tests look at: the times, and the values of the
    // flagged channels (no values for the others).
    std::vector<double> keptTimes_;
    std::vector<std::vector<double>> keptValues_;
    // Per channel its last value before the kept rows, as (time, value).
    std::vector<std::optional<std::pair<double, double>>> before_;
};

}  // namespace kvr
