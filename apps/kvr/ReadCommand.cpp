/*
 * Implements the read command and provides printRejects, which qc also uses. The command loads a
 * file through FileOpen1Accept and reports rejected lines and backwards times on stderr. It then
 * writes the buffered rows from the global state as tab-separated text to stdout. While reading, a
 * ReadHost stands in for the console, so the reader's per-line status is replaced by printRejects'
 * numbered list. rowsText reads the state that the read fills, so it must run after it.
 */
#include <QByteArray>
#include <QScopeGuard>
#include <cstdio>
#include <optional>

#include "CommandLine.h"
#include "Commands.h"
#include "ConsoleHost.h"
#include "core/AppState.h"
#include "core/DateTimeFormat.h"
#include "datafiles/DataReader.h"

namespace {
// The rejected lines are listed from the read's report, with their numbers, instead of one
// bare status line each.
class ReadHost : public ConsoleHost {
public:
    // Panel 0's invalid-format status goes to SilentHost's handler, because printRejects lists
    // those lines with their numbers. Every other status still reaches the console.
    void setStatus(int panel, const QString& text) override
    {
        if (panel == 0 && text == kvr::invalidDataFormatText())
            SilentHost::setStatus(panel, text);
        else
            ConsoleHost::setStatus(panel, text);
    }
};

}  // namespace

// "FILE:N: Invalid Data Format" for the first rejected lines, then the total; and where the
// times go backwards.
void printRejects(const QString& file, const kvr::DataReadReport& report)
{
    const QByteArray name = file.toLocal8Bit();
    if (report.backwardsLine > 0) {
        std::fprintf(stderr, "%s: %s\n", name.constData(), kvr::backwardsTimeText(report).toLocal8Bit().constData());
        std::fflush(stderr);
    }
    // With no rejects, nothing but a possible backwards-time line is printed.
    if (report.rejectCount == 0) return;
    const QByteArray invalid = kvr::invalidDataFormatText().toLocal8Bit();
    for (const kvr::RejectedLine& r : report.rejects)
        std::fprintf(stderr, "%s:%lld: %s\n", name.constData(), static_cast<long long>(r.line), invalid.constData());
    // When more lines were rejected than the report kept, say 120 with 20 kept, the summary ends
    // with ", the first 20 listed".
    const QByteArray listed = report.rejectCount > report.rejects.size()
                                  ? QByteArray(", the first ") + QByteArray::number(report.rejects.size()) + " listed"
                                  : QByteArray();
    std::fprintf(stderr, "%s: %lld of %lld lines rejected (%s)%s\n", name.constData(),
                 static_cast<long long>(report.rejectCount), static_cast<long long>(report.linesRead),
                 invalid.constData(), listed.constData());
    std::fflush(stderr);
}

namespace {
// The buffered rows as tab-separated text: a heading of captions and units, then one line per
// row, oldest first.
QByteArray rowsText()
{
    const auto& s = kvr::state();
    const auto& b = s.Samples;
    const int n = int(s.ChannelNames.size());
    QString out;
    // Reserves about 24 characters for date and time plus 12 per channel on each line, heading
    // included, so the string rarely grows.
    out.reserve((b.SampleCount + 1) * (24 + 12 * n));
    out += QStringLiteral("Date\tTime");
    for (int k = 0; k < n; ++k) {
        // Channels beyond the units list get an empty unit after the ';'.
        const QString unit = k < s.ChannelUnits.size() ? s.ChannelUnits[k] : QString();
        out += QLatin1Char('\t') + s.ChannelNames[k] + QLatin1Char(';') + unit;
    }
    out += QLatin1Char('\n');
    for (int r = 0; r < b.SampleCount; ++r) {
        out += kvr::dateText(b.date(r));
        out += QLatin1Char('\t');
        out += kvr::timeText(b.time(r));
        for (int k = 0; k < n; ++k) {
            out += QLatin1Char('\t');
            out += b.value(k, r);
        }
        out += QLatin1Char('\n');
    }
    return out.toLocal8Bit();
}
}  // namespace

int cmdRead(const QStringList& args)
{
    std::optional<QString> file;
    CommandLine("read").file([&](const QString& name) { file = name; }).read(args);
    if (!file) throw UsageError();
    ReadHost console;
    kvr::setHost(&console);
    // The guard clears the host on every way out, including an exception from the read.
    const auto unset = qScopeGuard([] { kvr::setHost(nullptr); });
    printRejects(*file, kvr::FileOpen1Accept(*file));
    const QByteArray text = rowsText();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
    return 0;
}
