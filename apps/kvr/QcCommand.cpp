/*
 * Runs quality control over a deployment file and prints one tab-separated line per channel and
 * test, plus an aggregate line per channel. It reads the data and reports rejected lines first. It
 * then loads each channel's thresholds and the operator overrides, reporting problems with either
 * on stderr. Finally it flags the deployment and tabulates the flags. Thresholds and flags are
 * indexed by channel number, so both must hold at least channelCount entries.
 */
#include <QByteArray>
#include <QStringList>
#include <cstdio>
#include <optional>

#include "CommandLine.h"
#include "Commands.h"
#include "datafiles/DeploymentData.h"
#include "export/DeploymentExport.h"
#include "qc/QcColumns.h"
#include "qc/QcOverrides.h"

namespace {
// Enough first failures to find them in the file; the counts say how many there are.
constexpr qsizetype FirstFailures = 5;

// Builds one output line: the five flag counts for this channel and test, then the times of up to
// FirstFailures rows from firstFailures, joined by commas. Each row is an index into times, and
// its local time is shifted by utcOffsetHours to UTC.
QByteArray countsLine(const QString& channel, const char* test, std::span<const quint8> flags,
                      const std::vector<double>& times, double utcOffsetHours)
{
    const kvr::qc::FlagCounts c = kvr::qc::countFlags(flags);
    QStringList firsts;
    for (qsizetype row : kvr::qc::firstFailures(flags, FirstFailures))
        firsts.append(kvr::isoUtcText(kvr::utcSeconds(times[size_t(row)], utcOffsetHours)));
    const QStringList fields{channel,
                             QString::fromLatin1(test),
                             QString::number(c.pass),
                             QString::number(c.notEvaluated),
                             QString::number(c.suspect),
                             QString::number(c.fail),
                             QString::number(c.missing),
                             firsts.join(QLatin1Char(','))};
    return fields.join(QLatin1Char('\t')).toLocal8Bit() + '\n';
}
}  // namespace

// Problems are named against the overrides file that belongs to the data file, not the data file
// itself. The flush puts them out before the tabulated output.
void printOverrideProblems(const QString& dataFile, const QStringList& problems)
{
    const QByteArray name = kvr::qc::overridesFile(dataFile).toLocal8Bit();
    for (const QString& problem : problems)
        std::fprintf(stderr, "%s: %s; the line is left out\n", name.constData(), problem.toLocal8Bit().constData());
    std::fflush(stderr);
}

int cmdQc(const QStringList& args)
{
    std::optional<QString> file;
    double utcOffsetHours = 0;
    // number() bounds --utc-offset to -14..14 hours.
    CommandLine("qc")
        .value("--utc-offset", [&](const OptionValue& v) { utcOffsetHours = v.number(-14, 14); })
        .file([&](const QString& name) { file = name; })
        .read(args);
    // A missing file raises UsageError, which main turns into the command's usage line with exit
    // code 2.
    if (!file) throw UsageError();

    kvr::DataReadReport report;
    const kvr::DeploymentData data = kvr::readDeployment(*file, report);
    printRejects(*file, report);
    const std::vector<kvr::qc::ChannelThresholds> limits = kvr::qc::loadThresholds(data.captions);
    // A channel whose thresholds carry a problem text is still tabulated below. The message says
    // it is not evaluated.
    for (int k = 0; k < data.channelCount(); ++k)
        if (!limits[size_t(k)].problem.isEmpty())
            std::fprintf(stderr, "%s [%s]: %s; the channel is not evaluated\n",
                         kvr::qc::thresholdsFile().toLocal8Bit().constData(),
                         data.captions[k].toLocal8Bit().constData(),
                         limits[size_t(k)].problem.toLocal8Bit().constData());
    std::fflush(stderr);
    const kvr::qc::OverridesRead overrides = kvr::qc::readOverrides(*file);
    printOverrideProblems(*file, overrides.problems);

    // Each channel's entry holds one flag vector per test, indexed by the Test value, plus an
    // aggregate vector.
    const std::vector<kvr::qc::ChannelFlags> flags = kvr::qc::flagDeployment(data, limits, overrides.overrides);
    QByteArray out = "channel\ttest\tpass\tnot_evaluated\tsuspect\tfail\tmissing\tfirst_failures\n";
    for (int k = 0; k < data.channelCount(); ++k) {
        const QString channel = data.title(k);
        for (kvr::qc::Test t : kvr::qc::allTests)
            out += countsLine(channel, kvr::qc::testName(t), flags[size_t(k)].tests[size_t(t)], data.times,
                              utcOffsetHours);
        out += countsLine(channel, "aggregate", flags[size_t(k)].aggregate, data.times, utcOffsetHours);
    }
    // The whole table is built first and written at once, so stdout gets nothing if anything
    // before this throws.
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fflush(stdout);
    return 0;
}
