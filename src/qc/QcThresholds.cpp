/*
 * Reads, checks and writes the per-caption quality control limits kept in qc.ini in the setup
 * folder. loadThresholds makes sure the file exists first, writing the default text built from
 * knownCaptions and defaultRanges when it does not. It then reads one section per requested
 * caption through readThresholds. There each key's text is checked alone by qcValueProblem and
 * stored through field into a Thresholds, and the whole set is then checked by qcThresholdProblem.
 * The key constants are shared by the reader, the checks and the default text.
 */
#include "qc/QcThresholds.h"

#include <QSet>
#include <cmath>

#include "core/Cp1252.h"
#include "core/Error.h"
#include "core/Families.h"
#include "core/IniFile.h"
#include "core/OutputFile.h"
#include "core/ParameterSets.h"
#include "core/Paths.h"
#include "core/Platform.h"

namespace kvr::qc {

namespace {
// The gross range keys all begin with "gross", which mustNotBeNegative and defaultThresholdsText
// use to tell them from the other tests' keys.
const QString GrossFailMin = QStringLiteral("gross_range_fail_min");
const QString GrossFailMax = QStringLiteral("gross_range_fail_max");
const QString GrossSuspectMin = QStringLiteral("gross_range_suspect_min");
const QString GrossSuspectMax = QStringLiteral("gross_range_suspect_max");
const QString SpikeSuspect = QStringLiteral("spike_suspect");
const QString SpikeFail = QStringLiteral("spike_fail");
const QString RateThreshold = QStringLiteral("rate_of_change_threshold");
const QString FlatSuspectSeconds = QStringLiteral("flat_line_suspect_seconds");
const QString FlatFailSeconds = QStringLiteral("flat_line_fail_seconds");
const QString FlatTolerance = QStringLiteral("flat_line_tolerance");

// Parses the trimmed text; text that is not a number, or that parses to infinity or NaN, gives no
// value, so every stored limit is finite. For example " 12.5 " gives 12.5 and "12 m" gives none.
std::optional<double> number(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Only a gross range limit may lie below zero.
bool mustNotBeNegative(const QString& key) { return !key.startsWith(QLatin1String("gross")); }

// Gives nullptr for a key outside the ten; every key of thresholdKeys has a field here, which
// readThresholds depends on when it stores through the returned pointer.
std::optional<double>* field(Thresholds& t, const QString& key)
{
    if (key == GrossFailMin) return &t.grossRange.failMin;
    if (key == GrossFailMax) return &t.grossRange.failMax;
    if (key == GrossSuspectMin) return &t.grossRange.suspectMin;
    if (key == GrossSuspectMax) return &t.grossRange.suspectMax;
    if (key == SpikeSuspect) return &t.spike.suspect;
    if (key == SpikeFail) return &t.spike.fail;
    if (key == RateThreshold) return &t.rateOfChange;
    if (key == FlatSuspectSeconds) return &t.flatLine.suspectSeconds;
    if (key == FlatFailSeconds) return &t.flatLine.failSeconds;
    if (key == FlatTolerance) return &t.flatLine.tolerance;
    return nullptr;
}

// True only when both are set and the first is larger, so an unset side never conflicts: a lone
// minimum or maximum passes every order check, and equal limits pass too.
bool above(const std::optional<double>& a, const std::optional<double>& b) { return a && b && *a > *b; }

// What the sensors of the families can measure: beyond the fail limits a reading is not
// physical; beyond the suspect limits it is rare in the sea and worth a look.
struct DefaultRange {
    const char* caption;
    std::optional<double> failMin, failMax, suspectMin, suspectMax;
    const char* why;
};
const DefaultRange defaultRanges[] = {
    {"IMPELLER SPEED", 0, 50, std::nullopt, 25, "revolutions per second of the impeller"},
    {"VELOCITY", 0, 5, std::nullopt, 3, "an impeller's speed through the water, never negative"},
    {"PULSES", 0, std::nullopt, std::nullopt, std::nullopt, "a count"},
    {"TIME", 0, std::nullopt, std::nullopt, std::nullopt, "a counting interval"},
    {"SPEED", 0, 5, std::nullopt, 3, "currents above 3 m/s are rare"},
    {"DIRECTION", 0, 360, std::nullopt, std::nullopt, "degrees of the compass"},
    {"PRESSURE", -5, 7000, -1, 6000, "dbar below the surface; a little below zero at the surface"},
    {"TEMPERATURE", -5, 40, -2.5, 35, "sea water freezes near -2 C"},
    {"CONDUCTIVITY", 0, 90, std::nullopt, 70, "mS/cm; sea water stays below 70"},
    {"SALINITY", 0, 45, std::nullopt, 42, "PSU"},
    {"DENSITY", -5, 75, -2, 60, "density anomaly, kg/m3 above 1000"},
    {"SOS", 1350, 1650, 1400, 1600, "speed of sound in water, m/s"},
    {"SPEED OF SOUND", 1350, 1650, 1400, 1600, "m/s"},
    {"AVERAGE SOS", 1350, 1650, 1400, 1600, "m/s"},
    {"SPEED X", -5, 5, -3, 3, "a current component, either sign"},
    {"SPEED Y", -5, 5, -3, 3, "a current component, either sign"},
    {"FLUOROMETER", -1, 100, std::nullopt, 50, "chlorophyll a, ug/l; a little below zero from the offset"},
    {"GAIN", 0, std::nullopt, std::nullopt, std::nullopt, "the fluorometer's gain setting"},
};

// Every caption the families give a data file, each once, in family order.
QStringList knownCaptions()
{
    // The set does the duplicate check while the list keeps first-seen order, so a caption shared
    // by several families or parameter sets gets a single section where it first appears.
    QStringList captions;
    QSet<QString> seen;
    auto add = [&](const std::vector<ChannelLabel>& labels) {
        for (const ChannelLabel& l : labels) {
            const QString c = QString::fromLatin1(l.caption);
            if (!seen.contains(c)) {
                seen.insert(c);
                captions.append(c);
            }
        }
    };
    // Within each family the labels of code 0 come first, then those of that family's parameter
    // sets; sets of other families wait for their own family's turn.
    for (int family = 1; family <= FamilyCount; ++family) {
        add(channelLabels(family, 0));
        for (const ParameterSetInfo& set : parameterSets())
            if (set.family == family) add(channelLabels(family, set.code));
    }
    return captions;
}

// Ten significant digits: 1350 gives "1350", -2.5 gives "-2.5".
QString numberText(double v) { return QString::number(v, 'g', 10); }
}  // namespace

const QStringList& thresholdKeys()
{
    static const QStringList keys{GrossFailMin, GrossFailMax,  GrossSuspectMin,    GrossSuspectMax, SpikeSuspect,
                                  SpikeFail,    RateThreshold, FlatSuspectSeconds, FlatFailSeconds, FlatTolerance};
    return keys;
}

QString qcValueProblem(const QString& key, const QString& text)
{
    // A blank value means an unset key, not an error, so an emptied key simply switches that limit
    // off.
    if (text.trimmed().isEmpty()) return {};
    const std::optional<double> v = number(text);
    if (!v) return QStringLiteral("%1: \"%2\" is not a number").arg(key, text.trimmed());
    // Only the sign is checked here; zero passes, and a zero window length is refused later by
    // qcThresholdProblem.
    if (mustNotBeNegative(key) && *v < 0) return QStringLiteral("%1 must not be negative").arg(key);
    return {};
}

// Returns the first conflict in a fixed order: the gross range order, then signs, then window
// lengths, then the suspect-before-fail order, then the pairing of windows and tolerance. Example:
// failMin -5 with suspectMin -2.5 passes, while failMin 0 with suspectMin -1 gives the fail-range
// message.
QString qcThresholdProblem(const Thresholds& t)
{
    const GrossRangeLimits& g = t.grossRange;
    if (above(g.failMin, g.failMax)) return QStringLiteral("%1 lies above %2").arg(GrossFailMin, GrossFailMax);
    if (above(g.suspectMin, g.suspectMax))
        return QStringLiteral("%1 lies above %2").arg(GrossSuspectMin, GrossSuspectMax);
    // A value between the two minimums would fail without ever having been suspect.
    if (above(g.failMin, g.suspectMin) || above(g.suspectMax, g.failMax) || above(g.failMin, g.suspectMax) ||
        above(g.suspectMin, g.failMax))
        return QStringLiteral(
            "the fail range lies inside the suspect range: the fail limits must lie outside the "
            "suspect limits");
    const auto negative = [](const std::optional<double>& v) { return v && *v < 0; };
    for (const auto& [key, v] :
         {std::pair{SpikeSuspect, t.spike.suspect}, std::pair{SpikeFail, t.spike.fail},
          std::pair{RateThreshold, t.rateOfChange}, std::pair{FlatTolerance, t.flatLine.tolerance}})
        if (negative(v)) return QStringLiteral("%1 must not be negative").arg(key);
    for (const auto& [key, v] :
         {std::pair{FlatSuspectSeconds, t.flatLine.suspectSeconds}, std::pair{FlatFailSeconds, t.flatLine.failSeconds}})
        if (v && *v <= 0) return QStringLiteral("%1 must be more than 0").arg(key);
    if (above(t.spike.suspect, t.spike.fail))
        return QStringLiteral("%1 lies above %2: a spike would fail before it is suspect").arg(SpikeSuspect, SpikeFail);
    if (above(t.flatLine.suspectSeconds, t.flatLine.failSeconds))
        return QStringLiteral("%1 is longer than %2: a flat line would fail before it is suspect")
            .arg(FlatSuspectSeconds, FlatFailSeconds);
    // FlatLineLimits::set needs a tolerance and a window, so either one alone is reported instead
    // of leaving the test quietly off.
    const bool seconds = t.flatLine.suspectSeconds || t.flatLine.failSeconds;
    if (seconds && !t.flatLine.tolerance) return QStringLiteral("the flat line needs %1").arg(FlatTolerance);
    if (!seconds && t.flatLine.tolerance)
        return QStringLiteral("%1 needs %2 or %3").arg(FlatTolerance, FlatSuspectSeconds, FlatFailSeconds);
    return {};
}

// Stops at the first bad value and returns all-unset limits with that problem. The limits are kept
// only when every value and the whole set pass, so a section with a problem flags nothing. A key
// missing from the section reads as empty and stays unset.
ChannelThresholds readThresholds(const IniFile& ini, const QString& caption)
{
    ChannelThresholds result;
    Thresholds t;
    for (const QString& key : thresholdKeys()) {
        const QString text = ini.readString(caption, key, QString()).trimmed();
        if (text.isEmpty()) continue;
        if (QString p = qcValueProblem(key, text); !p.isEmpty()) {
            result.problem = p;
            return result;
        }
        *field(t, key) = number(text);
    }
    result.problem = qcThresholdProblem(t);
    if (result.problem.isEmpty()) result.limits = t;
    return result;
}

QString thresholdsFile() { return paths::setupDir() + QStringLiteral("/qc.ini"); }

// Lines are joined with CRLF and encoded as CP-1252. After the header comes, for each known
// caption, an empty line and the section name. When defaultRanges has that caption, its note and
// its set gross range keys follow.
QByteArray defaultThresholdsText()
{
    QStringList lines{
        QStringLiteral("; Quality control limits, one section per channel caption, as data centres flag values:"),
        QStringLiteral("; 1 pass, 2 not evaluated, 3 suspect, 4 fail, 9 missing."),
        QStringLiteral("; gross_range_fail_min / _max: beyond them a value fails; gross_range_suspect_min / _max:"),
        QStringLiteral(";   beyond them it is suspect (the fail limits lie outside the suspect limits)."),
        QStringLiteral("; spike_suspect, spike_fail: how far a value may lie from the mean of its neighbours."),
        QStringLiteral("; rate_of_change_threshold: units per second between a value and the one before it."),
        QStringLiteral("; flat_line_suspect_seconds, flat_line_fail_seconds, flat_line_tolerance: values that stay"),
        QStringLiteral(";   within the tolerance for that long are suspect, or fail."),
        QStringLiteral("; A test without its keys is not run. Remove the \";\" before a key to set it."),
    };
    for (const QString& caption : knownCaptions()) {
        lines.append(QString());
        lines.append(QLatin1Char('[') + caption + QLatin1Char(']'));
        const DefaultRange* range = nullptr;
        for (const DefaultRange& r : defaultRanges)
            if (caption == QLatin1String(r.caption)) range = &r;
        if (range) {
            lines.append(QStringLiteral("; ") + QString::fromLatin1(range->why));
            const std::pair<const QString*, std::optional<double>> values[] = {{&GrossFailMin, range->failMin},
                                                                               {&GrossFailMax, range->failMax},
                                                                               {&GrossSuspectMin, range->suspectMin},
                                                                               {&GrossSuspectMax, range->suspectMax}};
            // Unset limits are skipped, so PULSES gets only gross_range_fail_min=0.
            for (const auto& [key, v] : values)
                if (v) lines.append(*key + QLatin1Char('=') + numberText(*v));
        }
        // Every other key is written after ";" with no value, so it reads as a comment and its
        // test stays off until the operator removes the ";" and gives a number.
        for (const QString& key : thresholdKeys())
            if (!key.startsWith(QLatin1String("gross"))) lines.append(QStringLiteral(";") + key + QLatin1Char('='));
    }
    return text::toCp1252(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// An existing file is never rewritten, whatever it holds. open and commit throw through orThrow,
// so a false return only means the file was already there.
bool ensureThresholdsFile()
{
    const QString path = thresholdsFile();
    if (QFile::exists(path)) return false;
    platform::makeFolders(paths::setupDir());
    OutputFile out;
    out.open(path).orThrow();
    out.device().write(defaultThresholdsText());
    out.commit().orThrow();
    return true;
}

std::vector<ChannelThresholds> loadThresholds(const QStringList& captions)
{
    ensureThresholdsFile();
    const IniFile ini(thresholdsFile());
    std::vector<ChannelThresholds> result;
    result.reserve(size_t(captions.size()));
    // One entry per caption at the caption's own index, so callers pair them by position; a
    // repeated caption is read again.
    for (const QString& c : captions) result.push_back(readThresholds(ini, c));
    return result;
}

}  // namespace kvr::qc
