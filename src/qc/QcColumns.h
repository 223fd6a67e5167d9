#pragma once
#include <QtGlobal>
#include <array>
#include <span>
#include <vector>

#include "qc/QcThresholds.h"

namespace kvr {
struct DeploymentData;
class SampleBuffer;
}  // namespace kvr

namespace kvr::qc {

// The flags of one channel: one per value and test, in the order of allTests, and the aggregate.
struct ChannelFlags {
    std::array<std::vector<quint8>, TestCount> tests;
    std::vector<quint8> aggregate;
};

// Every test and the aggregate over one column, into spans of the column's size (the caller
// owns the memory: one byte per value per test, nothing more).
void checkColumn(std::span<const double> values, std::span<const double> times, const Thresholds& limits,
                 const std::array<std::span<quint8>, TestCount>& tests, std::span<quint8> aggregate);
ChannelFlags checkColumn(std::span<const double> values, std::span<const double> times, const Thresholds& limits);

// The flags of every channel of a whole file, limits[k] for channel k (a channel without an
// entry, or whose entry has a problem, is not evaluated). Channels run on all cores.
std::vector<ChannelFlags> checkDeployment(const DeploymentData& data, const std::vector<ChannelThresholds>& limits);

// The buffered rows of the first channelCount channels as columns: a value text that is empty
// or no number is missing; times are seconds as a whole file's are.
struct BufferColumns {
    std::vector<double> times;
    std::vector<std::vector<double>> values;
};
BufferColumns bufferColumns(const SampleBuffer& buffer, int channelCount);
// The flags of the rolling buffer's rows, oldest first.
std::vector<ChannelFlags> checkSampleBuffer(const SampleBuffer& buffer, int channelCount,
                                            const std::vector<ChannelThresholds>& limits);

// How many values got each flag.
struct FlagCounts {
    qint64 pass = 0, notEvaluated = 0, suspect = 0, fail = 0, missing = 0;
};
FlagCounts countFlags(std::span<const quint8> flags);
// The rows of the first `most` Fail flags, in row order.
std::vector<qsizetype> firstFailures(std::span<const quint8> flags, qsizetype most);

}  // namespace kvr::qc
