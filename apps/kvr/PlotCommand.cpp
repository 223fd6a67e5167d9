/*
 * Runs kvr plot: reads the options, reads the whole data file and prints its rejects, draws the
 * chosen channels over the chosen time range with DeploymentChart, saves the picture and prints
 * its name. Ends of the range not given come from the chart's full range.
 */
#include <QDateTime>
#include <QFileInfo>
#include <cmath>
#include <cstdio>
#include <memory>

#include "CommandLine.h"
#include "Commands.h"
#include "core/DateTimeFormat.h"
#include "core/Error.h"
#include "datafiles/DeploymentData.h"
#include "displays/plot/ChartPicture.h"
#include "displays/plot/DeploymentChart.h"

namespace {
// A time of the instrument's clock as the program writes it (dd/mm/yyyy hh:mm:ss) or as ISO
// 8601 without a zone.
double timeValue(const OptionValue& v)
{
    const QString& text = v.text;
    // The program's own format is tried first: the whole part is the day and the remainder the
    // time of day, passed apart to deploymentTime.
    if (const auto dt = kvr::parseDateTime(text)) {
        const double day = std::trunc(*dt);
        return kvr::deploymentTime(day, *dt - day);
    }
    QDateTime iso = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!iso.isValid()) throw kvr::Error(QStringLiteral("%1: \"%2\" is not a date and time").arg(v.option, text));
    // The parsed fields are read as UTC, so no local zone shifts them; the result is seconds since
    // 1970.
    iso.setTimeSpec(Qt::UTC);
    return double(iso.toMSecsSinceEpoch()) / 1000.0;
}

// Channel numbers from 1 or captions (any case), separated by commas.
QList<int> channelList(const QString& list, const kvr::DeploymentData& data)
{
    QList<int> out;
    for (const QString& item : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString name = item.trimmed();
        bool isNumber = false;
        const int n = name.toInt(&isNumber);
        int channel = -1;
        // A number picks channel n-1 only within 1 to the count; a numeric item is never compared
        // with captions, so "0" or "99" is an error.
        if (isNumber && n >= 1 && n <= data.channelCount()) channel = n - 1;
        // With two equal captions the later channel wins; an item named twice in the list is added
        // twice.
        for (int c = 0; !isNumber && c < data.channelCount(); ++c)
            if (data.captions[c].compare(name, Qt::CaseInsensitive) == 0) channel = c;
        if (channel < 0)
            throw kvr::Error(QStringLiteral("--channels: the file has no channel \"%1\" (it has %2)")
                                 .arg(name, data.captions.join(QStringLiteral(", "))));
        out.append(channel);
    }
    return out;
}
}  // namespace

int cmdPlot(const QStringList& args)
{
    QString channels, out, file;
    std::optional<double> from, to;
    int width = 1600, height = 900;
    bool overlay = false;
    CommandLine("plot")
        .value("--channels", [&](const OptionValue& v) { channels = v.text; })
        .value("--from", [&](const OptionValue& v) { from = timeValue(v); })
        .value("--to", [&](const OptionValue& v) { to = timeValue(v); })
        .value("--size",
               [&](const OptionValue& v) {
                   // "800x600" splits into two parts; "800" gives one, leaves okW false and is
                   // refused.
                   const QStringList wh = v.text.split(QLatin1Char('x'));
                   bool okW = false, okH = false;
                   if (wh.size() == 2) {
                       width = wh[0].toInt(&okW);
                       height = wh[1].toInt(&okH);
                   }
                   if (!okW || !okH || width < 100 || height < 100 || width > 20000 || height > 20000)
                       throw kvr::Error(
                           QStringLiteral("--size: \"%1\" is not WxH with 100 to 20000 pixels each").arg(v.text));
               })
        .flag("--overlay", [&] { overlay = true; })
        .value("-o", [&](const OptionValue& v) { out = v.text; })
        .file([&](const QString& name) { file = name; })
        .read(args);
    // The row takes at most one FILE but does not require it, and -o is an option, so both are
    // checked here.
    if (file.isEmpty() || out.isEmpty()) throw UsageError();
    if (!kvr::ui::pictureFormat(out)) throw kvr::Error(QStringLiteral("-o: name a .png, .pdf or .svg file"));

    kvr::DataReadReport report;
    auto data = std::make_shared<const kvr::DeploymentData>(kvr::readDeployment(file, report));
    printRejects(file, report);
    QCustomPlot chart;
    kvr::ui::DeploymentChart plot(&chart, data);
    QList<int> chosen;
    if (channels.isEmpty())
        for (int c = 0; c < data->channelCount(); ++c) chosen.append(c);
    else
        chosen = channelList(channels, *data);
    const QCPRange all = plot.fullRange();
    const double lower = from.value_or(all.lower);
    const double upper = to.value_or(all.upper);
    // Also refuses equal ends, and a --from at or after the end of the file when --to is left out.
    if (!(upper > lower)) throw kvr::Error(QStringLiteral("--to must lie after --from"));
    chart.resize(width, height);
    plot.setRange(lower, upper);
    if (overlay) plot.setArrangement(kvr::ui::DeploymentChart::Arrangement::Overlay);
    plot.setChannels(chosen);
    plot.save(out, width, height);
    std::printf("%s\n", out.toLocal8Bit().constData());
    return 0;
}
