#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

#include "qc/QcTests.h"

namespace kvr {
class IniFile;
}

namespace kvr::qc {

// The limits of one channel, as the operator sets them in a section of Setup/qc.ini named
// after the channel's caption.
struct Thresholds {
    GrossRangeLimits grossRange;
    SpikeLimits spike;
    std::optional<double> rateOfChange;  // units per second
    FlatLineLimits flatLine;

    bool any() const { return grossRange.set() || spike.set() || rateOfChange || flatLine.set(); }
};

// The keys of a section, in the order the default file lists them.
const QStringList& thresholdKeys();

// Why the limits cannot be used together (a fail range inside the suspect range, a fail spike
// below the suspect one, a window without a tolerance, ...), in the operator's words; empty
// when they can.
QString qcThresholdProblem(const Thresholds& limits);

// Why text is no value for key (not a number, or a negative length or tolerance); empty when
// it is one. An empty text is an unset key.
QString qcValueProblem(const QString& key, const QString& text);

// The channel's limits read from its section, with an empty problem when
// every value is one, otherwise no limits at all and the problem (the first found), so that a
// half-read section never flags anything.
struct ChannelThresholds {
    Thresholds limits;
    QString problem;
};
ChannelThresholds readThresholds(const IniFile& ini, const QString& caption);

// Setup/qc.ini.
QString thresholdsFile();

// The file written at the first start: a commented section for every caption the families
// know, the gross range from what their sensors can measure, the other tests off.
QByteArray defaultThresholdsText();

// Writes the default file when there is none yet. Returns true when it wrote one; throws
// kvr::Error when it could not.
bool ensureThresholdsFile();

// The limits of each caption (in the given order) from Setup/qc.ini, written first when missing.
std::vector<ChannelThresholds> loadThresholds(const QStringList& captions);

}  // namespace kvr::qc
