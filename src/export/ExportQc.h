#pragma once
#include <QString>
#include <QStringList>
#include <vector>

#include "qc/QcOverrides.h"
#include "qc/QcThresholds.h"

namespace kvr {

// What an export with quality flags (ExportOptions::qualityFlags) writes beside the channels:
// the flags of every channel that has limits in Setup/qc.ini it can use, with the operator's
// overrides kept beside the data file (a numbered set's first file) put over the aggregate.
class ExportQc {
public:
    // Reads the overrides kept beside dataFile; a line that cannot be read is left out (see
    // overrideProblems). Throws kvr::Error when the file is there and cannot be read.
    explicit ExportQc(const QString& dataFile);

    // Loads the channels' limits (Setup/qc.ini, written first when missing) the first time;
    // every later block of one export has the same channels.
    void setChannels(const QStringList& captions);
    const QStringList& captions() const { return captions_; }
    // The channel gets flags: its section sets limits and none is refused.
    bool flagged(int channel) const;
    const qc::Thresholds& limits(int channel) const { return limits_[size_t(channel)].limits; }
    // The longest flat-line window of a flagged channel, in seconds; 0 when none has one.
    double longestWindow() const;

    const std::vector<qc::Override>& overrides() const { return overrides_; }
    const QStringList& overrideProblems() const { return problems_; }
    // overridesHistory's lines of the overrides that name a flagged channel: those that went
    // into an aggregate the export writes.
    QStringList history() const;

private:
    std::vector<qc::Override> overrides_;
    QStringList problems_;
    QStringList captions_;
    std::vector<qc::ChannelThresholds> limits_;
    bool loaded_ = false;
};

}  // namespace kvr
