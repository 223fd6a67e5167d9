#pragma once
#include <QString>
#include <memory>
#include <vector>

#include "displays/FlagLevels.h"
#include "qc/QcOverrides.h"

namespace kvr {

struct DeploymentData;

// The quality flags of every channel of a whole file as the deployment graph shows them: the
// aggregate of the tests against the limits with the operator's overrides in it, which tests
// gave it and which override set each row, and each aggregate's worst-flag levels for the
// chart's marks. A file that grows
// while it is shown (a live capture) has only its new tail checked.
class DeploymentFlags {
public:
    // Every channel of data checked against limits (one per channel, as loadThresholds gives
    // them for the data's captions), with overrides. Checked again, the channels' flags stay
    // where they were (the chart's graphs read them), unless the number of channels changed.
    void compute(const DeploymentData& data, std::vector<qc::ChannelThresholds> limits,
                 std::vector<qc::Override> overrides);
    // The rows appended to data since compute() or the last grow() (times never going back):
    // the rows whose flags can change with them (the last rows before, as far back as a flat
    // line window or a rate of change reaches) are checked again with the new ones, as
    // compute() would flag them. Costs the new rows and those windows, not the file.
    void grow(const DeploymentData& data);

    size_t rows() const { return rows_; }
    int channelCount() const { return int(channels_.size()); }
    const std::vector<quint8>& aggregate(int channel) const { return channels_[size_t(channel)]->aggregate; }
    // Per row, the tests that gave a suspect or failed value its flag (testsThatGave's bits).
    const std::vector<quint8>& tests(int channel) const { return channels_[size_t(channel)]->tests; }
    const FlagLevels& levels(int channel) const { return *channels_[size_t(channel)]->levels; }
    const std::vector<qc::Override>& overrides() const { return overrides_; }
    // The index into overrides() of the override that set the row's aggregate, -1 for none.
    int overrideAt(int channel, size_t row) const;
    // The readout's words for a row's flag: the tests that gave it, or the operator's reason.
    QString text(int channel, size_t row) const;

private:
    // Two bytes a value: the aggregate, and which tests gave it (the readout names them), not
    // the four tests' flags.
    struct Channel {
        std::vector<quint8> aggregate;
        std::vector<quint8> tests;
        std::vector<int> byOverride;  // empty while no override names the channel
        std::unique_ptr<FlagLevels> levels;
        // The last two rows with a value: the rate of change of a new row reaches back to them.
        qsizetype lastValue = -1, valueBefore = -1;
    };
    void noteValues(Channel& ch, const std::vector<double>& values, size_t from);

    std::vector<qc::ChannelThresholds> limits_;
    std::vector<qc::Override> overrides_;
    std::vector<std::unique_ptr<Channel>> channels_;
    size_t rows_ = 0;
};

}  // namespace kvr
