/*
 * Passes a capture's lines, one at a time, through its family's data-line rule. start() resets the
 * shared buffer, channel tables and the capture's totals, then newFile() resets the per-file state
 * and chooses a phase. Family 4 first reads a mode line, then Family4HeaderLines header lines that
 * build its rule. Other families use capturedLineParser's parser, or ignore every line when there
 * is none. Data lines go through takeDataLine into LiveSink. report_ and outOfOrder_ run across
 * files, while lineNumber_ restarts with each file.
 */
#include "datafiles/LiveCapture.h"

#include "core/AppState.h"
#include "core/DateTimeFormat.h"
#include "core/Error.h"
#include "core/Families.h"
#include "datafiles/LineReader.h"

namespace kvr {

namespace {
// The rolling buffer and the series as one capture's destination.
class LiveSink : public RowSink {
public:
    LiveSink(DeploymentData& series, qint64& outOfOrder) : series_(series), outOfOrder_(outOfOrder) {}
    void family(int) override {}
    int parameterSet() const override { return state().ParameterSet; }
    void channels(int, int) override {}
    bool stampOnly() const override { return false; }
    void row(QByteArrayView, const LineRow& row) override
    {
        auto& s = state();
        // The buffer takes every row before the order check, so it keeps rows the series leaves
        // out.
        s.Samples.append(row.date, row.time, row.valueTexts(), int(s.ChannelNames.size()));
        const auto& times = series_.times;
        // A row earlier than the series' last is only counted, which keeps the series in time
        // order.
        if (!times.empty() && deploymentTime(row.date, row.time) < times.back())
            ++outOfOrder_;
        else
            appendDeploymentRow(series_, row);
    }

private:
    DeploymentData& series_;
    qint64& outOfOrder_;
};
}  // namespace

void LiveCapture::start(int family, const QString& fileName)
{
    auto& s = state();
    // What a read of the file sets: no row, no other file's cell, the family's channels.
    const DayAndTime now = splitDateTime(nowDateTime());
    s.Samples.forgetRows();
    s.Samples.reset(now.date, now.time);
    s.InstrumentFamily = family;
    s.ChannelNames.clear();
    // One empty unit per channel slot.
    s.ChannelUnits = QStringList(ChannelSlots, QString());
    ApplyChannelLabels();
    family_ = family;
    report_ = {};
    outOfOrder_ = 0;
    active_ = true;
    newFile(fileName);
}

void LiveCapture::newFile(const QString& fileName)
{
    fileName_ = fileName;
    lineNumber_ = 0;
    problem_.clear();
    header_.clear();
    // The buffer keeps only this file's rows, but report_ goes on counting across files.
    state().Samples.forgetRows();
    // A fresh object, so whoever holds the old pointer keeps the previous file's rows.
    series_ = std::make_shared<DeploymentData>();
    series_->fileName = fileName;
    setDeploymentChannels(*series_, family_, state().ParameterSet);
    rule_ = {};
    if (family_ == 4) {
        phase_ = Phase::Mode;
    } else if (const LineParser parse = capturedLineParser(family_)) {
        rule_.parse = parse;
        phase_ = Phase::Data;
    } else {
        phase_ = Phase::Ignored;
    }
    // For family 4, rule_ is still the default here; time_ is set again once the header gives the
    // real rule.
    time_ = rule_.start;
}

void LiveCapture::take(QByteArrayView line)
{
    if (!active_) return;
    // Mode and header lines are counted too, so reject numbers match the line in the file.
    ++lineNumber_;
    ++report_.linesRead;
    switch (phase_) {
        case Phase::Mode:
            mode_ = family4Mode(line);
            // An unknown mode leaves the rest of the file ignored.
            phase_ = mode_ == Family4Mode::None ? Phase::Ignored : Phase::Header;
            return;
        case Phase::Header:
            header_.append(line.toByteArray());
            if (header_.size() < Family4HeaderLines) return;
            try {
                rule_ = family4Rule(mode_, header_, fileName_);
                time_ = rule_.start;
                phase_ = Phase::Data;
            } catch (const Error& e) {
                // The header's failure is kept for problem(); the remaining lines are still
                // counted as read.
                problem_ = e.text();
                phase_ = Phase::Ignored;
            }
            return;
        case Phase::Data: return dataLine(line);
        case Phase::Ignored: return;
    }
}

void LiveCapture::dataLine(QByteArrayView line)
{
    LiveSink sink(*series_, outOfOrder_);
    // These lines did not pass through LineReader, so they are cut and flagged here the same way,
    // and rejects match a later read of the file.
    const bool tooLong = line.size() > LineReader::MaxLineLength;
    takeDataLine(rule_, tooLong ? line.first(LineReader::MaxLineLength) : line, tooLong, lineNumber_, row_, sink,
                 report_, time_);
}

}  // namespace kvr
