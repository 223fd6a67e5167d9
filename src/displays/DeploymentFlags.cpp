#include "displays/DeploymentFlags.h"

#include <algorithm>
#include <cmath>

#include "datafiles/DeploymentData.h"
#include "displays/QcDisplay.h"

namespace kvr {

namespace {
bool namesChannel(const std::vector<qc::Override>& overrides, const QString& caption)
{
    return std::any_of(overrides.begin(), overrides.end(),
                       [&](const qc::Override& o) { return o.channels.contains(caption, Qt::CaseInsensitive); });
}
}  // namespace

void DeploymentFlags::noteValues(Channel& ch, const std::vector<double>& values, size_t from)
{
    for (size_t i = from; i < values.size(); ++i) {
        if (std::isnan(values[i])) continue;
        ch.valueBefore = ch.lastValue;
        ch.lastValue = qsizetype(i);
    }
}

void DeploymentFlags::compute(const DeploymentData& data, std::vector<qc::ChannelThresholds> limits,
                              std::vector<qc::Override> overrides)
{
    limits_ = std::move(limits);
    overrides_ = std::move(overrides);
    std::vector<qc::ChannelFlags> all = qc::checkDeployment(data, limits_);
    // The channels stay where they are, so that the chart's marks may keep reading them.
    if (channels_.size() != size_t(data.channelCount())) channels_.clear();
    rows_ = data.times.size();
    for (int k = 0; k < data.channelCount(); ++k) {
        if (channels_.size() == size_t(k)) channels_.push_back(std::make_unique<Channel>());
        Channel* ch = channels_[size_t(k)].get();
        qc::ChannelFlags& f = all[size_t(k)];
        // The operator's flags over the automatic ones, and which override set each row.
        ch->byOverride.clear();
        if (namesChannel(overrides_, data.captions[k]))
            ch->byOverride =
                qc::applyOverrides(data.times, data.values[size_t(k)], data.captions[k], overrides_, f.aggregate);
        ch->tests.resize(f.aggregate.size());
        for (size_t i = 0; i < f.aggregate.size(); ++i) ch->tests[i] = testsThatGave(f, i);
        ch->aggregate = std::move(f.aggregate);
        f = {};  // each channel's tests go as soon as they are read
        ch->lastValue = ch->valueBefore = -1;
        if (ch->levels)
            ch->levels->update(0);
        else
            ch->levels = std::make_unique<FlagLevels>(ch->aggregate);
        noteValues(*ch, data.values[size_t(k)], 0);
    }
}

void DeploymentFlags::grow(const DeploymentData& data)
{
    const size_t n = data.times.size();
    if (n < rows_ || int(channels_.size()) != data.channelCount()) {
        compute(data, limits_, overrides_);
        return;
    }
    if (n == rows_) return;
    const std::vector<double>& times = data.times;
    // The last row before grows a right neighbour: its spike is checked again.
    const size_t redo = rows_ > 0 ? rows_ - 1 : 0;
    const qc::Thresholds none;
    for (int k = 0; k < data.channelCount(); ++k) {
        Channel& ch = *channels_[size_t(k)];
        const std::vector<double>& values = data.values[size_t(k)];
        const bool usable = size_t(k) < limits_.size() && limits_[size_t(k)].problem.isEmpty();
        const qc::Thresholds& limits = usable ? limits_[size_t(k)].limits : none;
        // Where the check starts so that every row from `redo` on is flagged as over the whole
        // file: its left neighbour and a sample before the longest flat line window of `redo`;
        // and the value the rate of change of `redo` compares with, taken alone when only
        // missing values lie between it and the rest (a sensor silent for hours costs nothing).
        size_t start = redo > 0 ? redo - 1 : 0;
        const double window =
            std::max(limits.flatLine.suspectSeconds.value_or(0), limits.flatLine.failSeconds.value_or(0));
        if (limits.flatLine.set() && window > 0) {
            const auto at = std::lower_bound(times.begin(), times.begin() + std::ptrdiff_t(redo), times[redo] - window);
            start = std::min(start, size_t(std::max<std::ptrdiff_t>(0, at - times.begin() - 1)));
        }
        const qsizetype previous = ch.lastValue >= 0 && size_t(ch.lastValue) < redo ? ch.lastValue : ch.valueBefore;
        std::vector<double> t, v;
        size_t first = start;  // the slice's row 0 in the file's rows, when it is contiguous
        if (previous >= 0 && size_t(previous) + 1 < start) {
            t.reserve(n - start + 1);
            v.reserve(n - start + 1);
            t.push_back(times[size_t(previous)]);
            v.push_back(values[size_t(previous)]);
            first = start - 1;  // the slice's row of `redo` is redo - first
        } else if (previous >= 0) {
            start = first = std::min(start, size_t(previous));
        }
        t.insert(t.end(), times.begin() + std::ptrdiff_t(start), times.end());
        v.insert(v.end(), values.begin() + std::ptrdiff_t(start), values.end());
        qc::ChannelFlags tail = qc::checkColumn(v, t, limits);
        std::vector<int> by;
        if (namesChannel(overrides_, data.captions[k]))
            by = qc::applyOverrides(t, v, data.captions[k], overrides_, tail.aggregate);
        const size_t skip = redo - first;
        ch.aggregate.resize(n);
        ch.tests.resize(n);
        for (size_t i = skip; i < tail.aggregate.size(); ++i) {
            ch.aggregate[redo + i - skip] = tail.aggregate[i];
            ch.tests[redo + i - skip] = testsThatGave(tail, i);
        }
        if (!by.empty()) {
            ch.byOverride.resize(n, -1);
            std::copy(by.begin() + std::ptrdiff_t(skip), by.end(), ch.byOverride.begin() + std::ptrdiff_t(redo));
        }
        ch.levels->update(redo);
        noteValues(ch, values, rows_);
    }
    rows_ = n;
}

int DeploymentFlags::overrideAt(int channel, size_t row) const
{
    if (channel < 0 || channel >= channelCount()) return -1;
    const std::vector<int>& by = channels_[size_t(channel)]->byOverride;
    return row < by.size() ? by[row] : -1;
}

QString DeploymentFlags::text(int channel, size_t row) const
{
    if (channel < 0 || channel >= channelCount()) return QString();
    const int o = overrideAt(channel, row);
    if (o >= 0 && size_t(o) < overrides_.size()) return overrideText(overrides_[size_t(o)]);
    const Channel& ch = *channels_[size_t(channel)];
    return row < ch.aggregate.size() ? flagText(ch.aggregate[row], ch.tests[row]) : QString();
}

}  // namespace kvr
