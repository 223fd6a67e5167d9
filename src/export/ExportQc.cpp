/*
 * Collects one export's quality-control inputs: overrides read at construction, and thresholds
 * loaded on the first setChannels call. flagged gates the other queries.
 */
#include "export/ExportQc.h"

#include <algorithm>

namespace kvr {

ExportQc::ExportQc(const QString& dataFile)
{
    qc::OverridesRead read = qc::readOverrides(dataFile);
    overrides_ = std::move(read.overrides);
    problems_ = std::move(read.problems);
}

void ExportQc::setChannels(const QStringList& captions)
{
    // Later calls are ignored, so captions and limits stay those of the first block.
    if (loaded_) return;
    loaded_ = true;
    captions_ = captions;
    limits_ = qc::loadThresholds(captions);
}

bool ExportQc::flagged(int channel) const
{
    // An out-of-range channel is treated as not flagged.
    if (channel < 0 || size_t(channel) >= limits_.size()) return false;
    const qc::ChannelThresholds& t = limits_[size_t(channel)];
    return t.problem.isEmpty() && t.limits.any();
}

double ExportQc::longestWindow() const
{
    double longest = 0;
    for (int c = 0; c < int(limits_.size()); ++c) {
        if (!flagged(c)) continue;
        const qc::FlatLineLimits& f = limits(c).flatLine;
        if (!f.set()) continue;
        // Suspect 600 and fail 1800 give 1800; an unset bound counts as 0.
        longest = std::max({longest, f.suspectSeconds.value_or(0), f.failSeconds.value_or(0)});
    }
    return longest;
}

QStringList ExportQc::history() const
{
    std::vector<qc::Override> written;
    for (const qc::Override& o : overrides_) {
        bool named = false;
        // Captions match case-insensitively. An override naming only unflagged channels is left
        // out.
        for (int c = 0; c < captions_.size() && !named; ++c)
            named = flagged(c) && o.channels.contains(captions_[c], Qt::CaseInsensitive);
        if (named) written.push_back(o);
    }
    return qc::overridesHistory(written);
}

}  // namespace kvr
