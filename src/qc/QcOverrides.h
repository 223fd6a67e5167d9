#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <span>
#include <vector>

#include "qc/QcColumns.h"

namespace kvr {
struct DeploymentData;
}

namespace kvr::qc {

// An operator's judgement of a time range of some channels: it wins over what the tests flagged
// in the aggregate (a missing value stays missing).
struct Override {
    QString who;
    QDateTime when;        // UTC
    double from = 0;       // seconds of the data file's clock, as DeploymentData's times; inclusive
    double to = 0;         // inclusive
    QStringList channels;  // captions, as the qc.ini sections name them
    quint8 flag = Pass;    // Pass ("good"), Suspect ("suspect") or Fail ("bad")
    QString reason;

    bool operator==(const Override&) const = default;
};

// "good", "suspect", "bad": the operator's words for Pass, Suspect and Fail.
QString overrideFlagWord(quint8 flag);
// The flag of such a word (case ignored); NotEvaluated when it is none.
quint8 overrideFlagFromWord(const QString& word);

// Why the override cannot be kept (no channel, no reason, a range that ends before it starts,
// a flag that is not good, suspect or bad), in the operator's words; empty when it can.
QString overrideProblem(const Override& o);

// The file beside the data file that keeps its overrides: the data file's name and ".flags.txt".
QString overridesFile(const QString& dataFile);

// The overrides as the file keeps them: a comment line, a heading line, then one tab-separated
// line each (who, when as UTC ISO text, from, to as the data file's clock to the millisecond,
// channels joined by ",", flag word, reason), in the order they were made. A tab or line break
// in a text becomes a blank.
QByteArray overridesText(const QString& dataFile, const std::vector<Override>& overrides,
                         const QList<QByteArray>& unread = {});

// The overrides read from such a text. A line that cannot be read is left out and named in
// problems with its line number, so that one damaged line loses no other.
// The lines left out are kept too, so that a write of the file keeps them as comments ("# not
// read: " and the line) for the operator to mend, and a later read keeps them again.
struct OverridesRead {
    std::vector<Override> overrides;
    QStringList problems;
    QList<QByteArray> unread;
};
OverridesRead parseOverrides(const QByteArray& text);

// The overrides kept beside dataFile: none when there is no such file. Throws kvr::Error when
// the file exists and cannot be read.
OverridesRead readOverrides(const QString& dataFile);
// Keeps overrides beside dataFile through the one safe writer, replacing what was kept; with
// none left (and no unread line), the file is removed. Throws kvr::Error when it cannot.
void writeOverrides(const QString& dataFile, const std::vector<Override>& overrides,
                    const QList<QByteArray>& unread = {});

// Puts the overrides for caption into a channel's aggregate (later overrides over earlier
// ones): every row whose time lies in an override's range and whose value is not missing takes
// the override's flag. Returns, per row, the index of the override that set it, or -1.
std::vector<int> applyOverrides(std::span<const double> times, std::span<const double> values, const QString& caption,
                                const std::vector<Override>& overrides, std::span<quint8> aggregate);

// The flags of every channel of a whole file with the overrides in the aggregates.
std::vector<ChannelFlags> flagDeployment(const DeploymentData& data, const std::vector<ChannelThresholds>& limits,
                                         const std::vector<Override>& overrides);

// One line per override for a history: "WHEN WHO flagged CHANNELS FLAG from FROM to TO: REASON".
QStringList overridesHistory(const std::vector<Override>& overrides);

// A time of the data file's clock as the overrides file writes it: "yyyy-MM-dd HH:mm:ss.zzz".
QString overrideTimeText(double seconds);

}  // namespace kvr::qc
