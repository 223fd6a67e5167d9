/*
 * Keeps the quality flags an operator sets by hand in a tab-separated text beside the data file,
 * and lays them over the automatic aggregates. overridesText writes a comment, the heading, any
 * lines that could not be read before, and then one line for each override. parseOverrides reads
 * such a text back. It sets aside each line it cannot read, with a numbered problem, so that a
 * later write keeps that line as a "# not read: " comment. readOverrides and writeOverrides wrap
 * the file access, and a write with nothing left removes the file. applyOverrides and
 * flagDeployment go through the overrides in order, so a later override wins a row.
 */
#include "qc/QcOverrides.h"

#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <algorithm>
#include <cmath>

#include "core/Error.h"
#include "core/OutputFile.h"
#include "core/Platform.h"
#include "core/SafeFile.h"
#include "datafiles/DeploymentData.h"

namespace kvr::qc {

namespace {
// Used by overrideTimeText for writing and tried first by secondsOf for reading.
const QString TimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
// Matches the seven columns of Heading.
constexpr int FieldCount = 7;
const char* const Heading = "who\twhen (UTC)\tfrom\tto\tchannels\tflag\treason";
// Starts with '#', so parseOverrides must test for it before it skips comment lines.
const QByteArray NotRead = "# not read: ";

// Turns tabs and line breaks into blanks so that a text cannot split a field or a record, then
// trims. For example, "a\tb\n" becomes "a b".
QString oneLine(QString text)
{
    for (QChar& c : text)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) c = QLatin1Char(' ');
    return text.trimmed();
}

std::optional<double> secondsOf(const QString& text)
{
    // Tries the millisecond form first, then whole seconds.
    QDateTime t = QDateTime::fromString(text.trimmed(), TimeFormat);
    if (!t.isValid()) t = QDateTime::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!t.isValid()) return std::nullopt;
    // The clock fields are taken as UTC, whatever the local zone is, so the seconds match what
    // overrideTimeText wrote.
    t.setTimeZone(QTimeZone::utc());
    return double(t.toMSecsSinceEpoch()) / 1000.0;
}
}  // namespace

QString overrideFlagWord(quint8 flag)
{
    switch (flag) {
        case Pass: return QStringLiteral("good");
        case Suspect: return QStringLiteral("suspect");
        case Fail: return QStringLiteral("bad");
        // NotEvaluated, Missing and any other byte give an empty word, which overrideProblem
        // rejects.
        default: return {};
    }
}

quint8 overrideFlagFromWord(const QString& word)
{
    // The word is trimmed and the case ignored, so " BAD " gives Fail.
    for (quint8 f : {quint8(Pass), quint8(Suspect), quint8(Fail)})
        if (word.trimmed().compare(overrideFlagWord(f), Qt::CaseInsensitive) == 0) return f;
    return NotEvaluated;
}

QString overrideProblem(const Override& o)
{
    // The first problem found is the only one reported.
    if (overrideFlagWord(o.flag).isEmpty()) return QStringLiteral("The flag must be good, suspect or bad.");
    if (o.channels.isEmpty()) return QStringLiteral("Choose at least one channel.");
    if (oneLine(o.reason).isEmpty()) return QStringLiteral("Give the reason, so that others can follow the judgement.");
    // isfinite rejects NaN and both infinities.
    if (!std::isfinite(o.from) || !std::isfinite(o.to)) return QStringLiteral("The range has no valid times.");
    // from equal to to is allowed: a range of one instant.
    if (o.to < o.from) return QStringLiteral("The range ends before it starts.");
    return {};
}

QString overridesFile(const QString& dataFile) { return dataFile + QStringLiteral(".flags.txt"); }

QString overrideTimeText(double seconds)
{
    // Rounds to the nearest millisecond, so 12.3456 seconds is written with ".346".
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)), QTimeZone::utc())
        .toString(TimeFormat);
}

QByteArray overridesText(const QString& dataFile, const std::vector<Override>& overrides,
                         const QList<QByteArray>& unread)
{
    // Only the file name goes into the comment, not its folder.
    QByteArray text = "# Quality flags set by hand for " + QFileInfo(dataFile).fileName().toUtf8() +
                      ": they win over the automatic flags. Times are the data file's clock.\n";
    text += Heading;
    text += '\n';
    // Lines that could not be read come before the overrides, each behind the NotRead prefix.
    for (const QByteArray& line : unread) text += NotRead + line + '\n';
    for (const Override& o : overrides) {
        QStringList channels;
        for (const QString& c : o.channels) channels.append(oneLine(c));
        // who, reason and each channel pass through oneLine. The ISO date of when holds no tab or
        // line break.
        const QStringList fields{oneLine(o.who),         o.when.toUTC().toString(Qt::ISODate), overrideTimeText(o.from),
                                 overrideTimeText(o.to), channels.join(QLatin1Char(',')),      overrideFlagWord(o.flag),
                                 oneLine(o.reason)};
        text += fields.join(QLatin1Char('\t')).toUtf8() + '\n';
    }
    return text;
}

OverridesRead parseOverrides(const QByteArray& text)
{
    OverridesRead result;
    // A final newline leaves an empty last element, which the blank-line test skips.
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        // Lines ending in CR LF read the same as lines ending in LF.
        if (line.endsWith('\r')) line.chop(1);
        if (line.startsWith(NotRead)) {
            result.unread.append(line.mid(NotRead.size()));
            continue;
        }
        // The heading must match exactly. Any other line starting with '#' is a comment.
        if (line.trimmed().isEmpty() || line.startsWith('#') || line == Heading) continue;
        const QStringList f = QString::fromUtf8(line).split(QLatin1Char('\t'));
        const auto problem = [&](const QString& why) {
            // Line numbers count from 1.
            result.problems.append(QStringLiteral("line %1: %2").arg(i + 1).arg(why));
            // The line is kept without its CR, so a rewrite keeps it as it was.
            result.unread.append(line);
        };
        // Any count other than seven rejects the line. oneLine keeps tabs out of written texts.
        if (f.size() != FieldCount) {
            problem(QStringLiteral("%1 fields where %2 belong").arg(f.size()).arg(FieldCount));
            continue;
        }
        Override o;
        o.who = f[0];
        // overrideProblem does not check this time, so an unreadable one does not reject the line.
        o.when = QDateTime::fromString(f[1], Qt::ISODate).toUTC();
        const std::optional<double> from = secondsOf(f[2]);
        const std::optional<double> to = secondsOf(f[3]);
        if (!from || !to) {
            problem(QStringLiteral("the range \"%1\" to \"%2\" is no time").arg(f[2], f[3]));
            continue;
        }
        o.from = *from;
        o.to = *to;
        // A caption that is blank ("A, ,B") names no channel, as an empty one does.
        for (const QString& c : f[4].split(QLatin1Char(',')))
            if (const QString caption = c.trimmed(); !caption.isEmpty()) o.channels.append(caption);
        // An unknown word gives NotEvaluated, which overrideProblem then rejects.
        o.flag = overrideFlagFromWord(f[5]);
        o.reason = f[6];
        if (const QString why = overrideProblem(o); !why.isEmpty()) {
            problem(why);
            continue;
        }
        result.overrides.push_back(std::move(o));
    }
    return result;
}

OverridesRead readOverrides(const QString& dataFile)
{
    const QString path = overridesFile(dataFile);
    // A missing file reads as no overrides and no problems, not as an error.
    if (platform::entryKind(path) == platform::EntryKind::Missing) return {};
    QFile file;
    openForRead(file, path).orThrow();
    const QByteArray bytes = file.readAll();
    if (file.error() != QFile::NoError)
        throw Error(QStringLiteral("Unable to read %1: %2").arg(path, file.errorString()));
    return parseOverrides(bytes);
}

void writeOverrides(const QString& dataFile, const std::vector<Override>& overrides, const QList<QByteArray>& unread)
{
    const QString path = overridesFile(dataFile);
    // With nothing to keep, the file is removed, or left alone when it is already absent.
    if (overrides.empty() && unread.isEmpty()) {
        if (platform::entryKind(path) == platform::EntryKind::Missing) return;
        if (const QString why = platform::removeFile(path); !why.isEmpty())
            throw Error(QStringLiteral("Unable to remove %1: %2").arg(path, why));
        return;
    }
    OutputFile out;
    OutputOptions options;
    // Replaces whatever the file held before.
    options.overwrite = true;
    options.inputs = {dataFile};
    out.open(path, options).orThrow();
    out.device().write(overridesText(dataFile, overrides, unread));
    // Written in full, then committed; a failed commit throws.
    out.commit().orThrow();
}

namespace {
// Every override of the channel over the rows (a few overrides at most: rows times overrides).
template <typename OnRow>
void eachOverriddenRow(std::span<const double> times, std::span<const double> values, const QString& caption,
                       const std::vector<Override>& overrides, OnRow onRow)
{
    // Goes through the overrides in order, so a later override overwrites an earlier one on the
    // same row.
    for (size_t k = 0; k < overrides.size(); ++k) {
        const Override& o = overrides[k];
        // A caption matches whatever its case.
        if (!o.channels.contains(caption, Qt::CaseInsensitive)) continue;
        for (size_t i = 0; i < times.size() && i < values.size(); ++i)
            if (times[i] >= o.from && times[i] <= o.to && !std::isnan(values[i])) onRow(i, k);
    }
}
}  // namespace

std::vector<int> applyOverrides(std::span<const double> times, std::span<const double> values, const QString& caption,
                                const std::vector<Override>& overrides, std::span<quint8> aggregate)
{
    // -1 marks a row that no override set.
    std::vector<int> by(aggregate.size(), -1);
    // Times are cut to the aggregate's length, so neither aggregate nor by is indexed past its
    // end.
    eachOverriddenRow(times.first(std::min(times.size(), aggregate.size())), values, caption, overrides,
                      [&](size_t i, size_t k) {
                          aggregate[i] = overrides[k].flag;
                          by[i] = int(k);
                      });
    return by;
}

std::vector<ChannelFlags> flagDeployment(const DeploymentData& data, const std::vector<ChannelThresholds>& limits,
                                         const std::vector<Override>& overrides)
{
    std::vector<ChannelFlags> flags = checkDeployment(data, limits);
    // Each channel is matched by its own caption.
    for (int k = 0; k < data.channelCount(); ++k) {
        std::vector<quint8>& aggregate = flags[size_t(k)].aggregate;
        eachOverriddenRow(data.times, data.values[size_t(k)], data.captions[k], overrides,
                          [&](size_t i, size_t o) { aggregate[i] = overrides[o].flag; });
    }
    return flags;
}

QStringList overridesHistory(const std::vector<Override>& overrides)
{
    QStringList lines;
    // One line per override, in stored order; captions are joined as they are, without oneLine.
    for (const Override& o : overrides)
        lines.append(QStringLiteral("%1 %2 flagged %3 %4 from %5 to %6: %7")
                         .arg(o.when.toUTC().toString(Qt::ISODate), oneLine(o.who),
                              o.channels.join(QLatin1String(", ")), overrideFlagWord(o.flag), overrideTimeText(o.from),
                              overrideTimeText(o.to), oneLine(o.reason)));
    return lines;
}

}  // namespace kvr::qc
