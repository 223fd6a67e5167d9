/*
 * Computes quality flags for an export that arrives in blocks, holding back only as many rows as
 * the tests need. add holds blocks until the rows waiting behind the newest at least match the
 * kept context. It then flags every held block but the newest, using the newest block's first row
 * as the row after them. finish flags whatever is still held, with no row after. After each pass,
 * keepFor trims the context to the flat-line window and remembers each channel's last valid value
 * before it.
 */
#include "export/FlagStream.h"

#include <algorithm>
#include <cmath>

#include "export/ExportQc.h"

namespace kvr {

// Called once, with the first block or with finish's facts, so the channels and window come from
// there.
void FlagStream::start(const DeploymentData& data)
{
    started_ = true;
    qc_.setChannels(data.captions);
    window_ = qc_.longestWindow();
    keptValues_.assign(size_t(data.channelCount()), {});
    before_.assign(size_t(data.channelCount()), std::nullopt);
}

void FlagStream::add(DeploymentData& block)
{
    if (!started_) start(block);
    // Empty blocks are neither held nor flagged.
    if (block.rowCount() == 0) return;
    heldRows_ += block.rowCount();
    held_.push_back(block.takeRows());
    const qsizetype waiting = heldRows_ - held_.back().rowCount();
    // With 100 kept rows, held blocks of 60 and 50 and a new block of 70, waiting is 110, so the
    // 60- and 50-row blocks are flagged and the 70-row block stays held.
    if (held_.size() >= 2 && waiting >= qsizetype(keptTimes_.size())) flag(held_.size() - 1, &held_.back());
}

void FlagStream::finish(const DeploymentData& facts)
{
    if (!started_) start(facts);
    if (!held_.empty()) flag(held_.size(), nullptr);
}

void FlagStream::flag(size_t blocks, const DeploymentData* next)
{
    const size_t kept = keptTimes_.size();
    // Times run as kept context, then the held blocks, then the next block's first time.
    std::vector<double> times = keptTimes_;
    for (size_t b = 0; b < blocks; ++b) times.insert(times.end(), held_[b].times.begin(), held_[b].times.end());
    if (next) times.push_back(next->times.front());

    const int channels = int(keptValues_.size());
    std::vector<BlockFlags> out(blocks, BlockFlags(size_t(channels)));
    std::vector<double> values, ownTimes;
    for (int c = 0; c < channels; ++c) {
        if (!qc_.flagged(c)) continue;
        const std::vector<double>& kv = keptValues_[size_t(c)];
        // When a channel's kept values are all NaN, or none are kept, its remembered value and
        // time go in front, so the test still has a previous value.
        const bool prepend =
            before_[size_t(c)] && std::all_of(kv.begin(), kv.end(), [](double v) { return std::isnan(v); });
        values.clear();
        if (prepend) values.push_back(before_[size_t(c)]->second);
        values.insert(values.end(), kv.begin(), kv.end());
        for (size_t b = 0; b < blocks; ++b) {
            const std::vector<double>& v = held_[b].values[size_t(c)];
            values.insert(values.end(), v.begin(), v.end());
        }
        if (next) values.push_back(next->values[size_t(c)].front());
        std::span<const double> t = times;
        if (prepend) {
            ownTimes.assign(1, before_[size_t(c)]->first);
            ownTimes.insert(ownTimes.end(), times.begin(), times.end());
            t = ownTimes;
        }
        const qc::ChannelFlags f = qc::checkColumn(values, t, qc_.limits(c));
        // at skips the context rows and any prepended one, so each block's flags are sliced from
        // the column results. The flags of the next row are computed but dropped.
        size_t at = kept + (prepend ? 1 : 0);
        for (size_t b = 0; b < blocks; ++b) {
            const auto rows = std::ptrdiff_t(held_[b].times.size());
            qc::ChannelFlags& into = out[b][size_t(c)];
            const auto from = std::ptrdiff_t(at);
            for (int k = 0; k < qc::TestCount; ++k)
                into.tests[size_t(k)].assign(f.tests[size_t(k)].begin() + from,
                                             f.tests[size_t(k)].begin() + from + rows);
            into.aggregate.assign(f.aggregate.begin() + from, f.aggregate.begin() + from + rows);
            // Overrides are applied per block, against that block's own times and values.
            qc::applyOverrides(held_[b].times, held_[b].values[size_t(c)], qc_.captions()[c], qc_.overrides(),
                               into.aggregate);
            at += size_t(rows);
        }
    }

    size_t rows = 0;
    for (size_t b = 0; b < blocks; ++b) {
        const DeploymentData& block = held_[b];
        rows += block.times.size();
        // Flagged blocks join the context. Unflagged channels keep no values, since they are never
        // checked.
        keptTimes_.insert(keptTimes_.end(), block.times.begin(), block.times.end());
        for (int c = 0; c < channels; ++c)
            if (qc_.flagged(c))
                keptValues_[size_t(c)].insert(keptValues_[size_t(c)].end(), block.values[size_t(c)].begin(),
                                              block.values[size_t(c)].end());
    }
    // With no next row (from finish), keepFor keeps only the last row.
    keepFor(next ? std::optional<double>(next->times.front()) : std::nullopt);

    // Each block goes out with its own flags, then leaves the held list.
    for (size_t b = 0; b < blocks; ++b) emit_(held_[b], out[b]);
    held_.erase(held_.begin(), held_.begin() + std::ptrdiff_t(blocks));
    heldRows_ -= qsizetype(rows);
}

// The next rows' tests look back at the row before them (spike) and at the rows of their
// flat-line window, of which the last row before the window tells that it is whole. Values
// before what is kept leave only each channel's last one (rate of change).
void FlagStream::keepFor(std::optional<double> nextTime)
{
    const size_t n = keptTimes_.size();
    if (n == 0) return;
    // Without a window or a next time, only the last row is kept.
    size_t from = n - 1;
    if (window_ > 0 && nextTime) {
        // With window 600 and next time 1000, start is 400. The last row earlier than 400 and
        // every row after it stay; when no row is earlier, all stay.
        const double start = *nextTime - window_;
        size_t last = n;
        for (size_t r = n; r-- > 0;)
            if (keptTimes_[r] < start) {
                last = r;
                break;
            }
        from = last == n ? 0 : std::min(last, n - 1);
    }
    if (from == 0) return;
    for (size_t c = 0; c < keptValues_.size(); ++c) {
        std::vector<double>& v = keptValues_[c];
        if (v.empty()) continue;
        // Remembers the newest non-NaN value among the dropped rows. If all of them are NaN, the
        // older remembered value stays.
        for (size_t r = from; r-- > 0;)
            if (!std::isnan(v[r])) {
                before_[c] = std::pair(keptTimes_[r], v[r]);
                break;
            }
        v.erase(v.begin(), v.begin() + std::ptrdiff_t(from));
    }
    keptTimes_.erase(keptTimes_.begin(), keptTimes_.begin() + std::ptrdiff_t(from));
}

}  // namespace kvr
