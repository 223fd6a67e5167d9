#include "datafiles/DataReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <cstring>
#include <optional>
#include <vector>

#include "core/AppState.h"
#include "core/DateTimeFormat.h"
#include "core/Error.h"
#include "core/Families.h"
#include "core/Host.h"
#include "core/ParameterSets.h"
#include "core/Platform.h"
#include "core/SafeFile.h"
#include "core/Settings.h"
#include "datafiles/LineParsers.h"
#include "datafiles/LineReader.h"

namespace kvr {

namespace {
// Families in the order their tags are tested.
constexpr int tagOrder[] = {1, 2, 7, 8, 3, 5, 6, 4};

// The newest rows of one layout's run, held as their raw lines. The buffer keeps only its
// last BufferLines-1 rows, so only those are decoded and appended; a long file costs one pass
// over its bytes and no more memory than a short one. Appending them at the end of the run
// leaves the buffer exactly as appending every row on its arrival would.
class RetainedRows {
public:
    explicit RetainedRows(int capacity) : slots_(size_t(capacity > 0 ? capacity : 1)) {}

    void keep(QByteArrayView line, double date, double time)
    {
        const size_t cap = slots_.size();
        Slot* slot;
        if (count_ < cap) {
            slot = &slots_[(start_ + count_++) % cap];
        } else {
            slot = &slots_[start_];
            start_ = (start_ + 1) % cap;
        }
        slot->line.resize(line.size());  // keeps the slot's capacity
        if (!line.isEmpty()) std::memcpy(slot->line.data(), line.data(), size_t(line.size()));
        slot->date = date;
        slot->time = time;
    }

    // Values come from parsing the kept line again; date and time are the ones kept.
    void appendToBuffer(LineParser parse)
    {
        auto& s = state();
        const int channelCount = int(s.ChannelNames.size());
        LineRow row;
        for (size_t i = 0; i < count_; ++i) {
            const Slot& slot = slots_[(start_ + i) % slots_.size()];
            parse(slot.line, row);
            s.Samples.append(slot.date, slot.time, row.valueTexts(), channelCount);
        }
        count_ = 0;
        start_ = 0;
    }

private:
    struct Slot {
        QByteArray line;
        double date = 0;
        double time = 0;
    };
    std::vector<Slot> slots_;
    size_t start_ = 0;
    size_t count_ = 0;
};

// The rolling buffer as the layouts' destination.
class BufferSink : public RowSink {
public:
    void family(int family) override { state().InstrumentFamily = family; }
    int parameterSet() const override { return state().ParameterSet; }
    void channels(int, int parameterSet) override
    {
        state().ParameterSet = parameterSet;
        ApplyChannelLabels();
    }
    bool stampOnly() const override { return true; }
    void beginRun() override { rows_.emplace(state().Samples.lines() - 1); }
    void row(QByteArrayView line, const LineRow& row) override { rows_->keep(line, row.date, row.time); }
    void endRun(LineParser parse) override
    {
        if (!rows_) return;
        rows_->appendToBuffer(parse);
        rows_.reset();
    }

private:
    std::optional<RetainedRows> rows_;
};

// Runs body between the sink's beginRun and endRun, also when the body fails.
template <typename Body>
void storeRows(RowSink& sink, LineParser parse, Body body)
{
    sink.beginRun();
    try {
        body();
    } catch (...) {
        sink.endRun(parse);
        throw;
    }
    sink.endRun(parse);
}

DataLineRule parsedBy(LineParser parse)
{
    DataLineRule rule;
    rule.parse = parse;
    return rule;
}

// Every remaining line is a data line; a line whose date or time does not convert is
// reported and not counted.
void readDataLines(LineReader& in, const DataLineRule& rule, RowSink& sink, DataReadReport& report)
{
    storeRows(sink, rule.parse, [&] {
        const qint64 storedBefore = report.rowsStored;
        sink.readAtOnce(in, rule, report);
        double time = rule.timeAfterRows(report.rowsStored - storedBefore);
        LineRow row;
        row.stampOnly = sink.stampOnly();
        QByteArrayView line;
        while (in.next(line)) takeDataLine(rule, line, in.lastLineTooLong(), in.lineNumber(), row, sink, report, time);
    });
}

void readTranslated(LineReader& in, int family, RowSink& sink, DataReadReport& report)
{
    int parameterSet = sink.parameterSet();
    for (int i = 0; i < 4 && !in.atEnd(); ++i) sink.headerLine(in.nextOrEmpty());
    if (!in.atEnd()) {
        const QByteArrayView line = in.nextOrEmpty();
        sink.parameterLine(line);
        parameterSet = parameterSetFromLine(family, line, parameterSet);
    }
    sink.channels(family, parameterSet);
    for (int i = 0; i < 2 && !in.atEnd(); ++i) in.nextOrEmpty();
    readDataLines(in, parsedBy(&parseTranslatedLine), sink, report);
}

void readCaptured(LineReader& in, int family, LineParser parse, RowSink& sink, DataReadReport& report)
{
    sink.channels(family, sink.parameterSet());
    readDataLines(in, parsedBy(parse), sink, report);
}

void readFamily4(LineReader& in, const QString& fileName, RowSink& sink, DataReadReport& report)
{
    sink.channels(4, sink.parameterSet());
    const Family4Mode mode = family4Mode(in.nextOrEmpty());
    if (mode == Family4Mode::None) return;
    QList<QByteArray> header;
    for (int i = 0; i < Family4HeaderLines; ++i) header.append(in.nextOrEmpty().toByteArray());
    readDataLines(in, family4Rule(mode, header, fileName), sink, report);
}

void readLayout(LineReader& in, int family, const QString& fileName, RowSink& sink, DataReadReport& report)
{
    switch (family) {
        case 2:
        case 7: return readTranslated(in, family, sink, report);
        case 4: return readFamily4(in, fileName, sink, report);
    }
    if (const LineParser parse = capturedLineParser(family)) readCaptured(in, family, parse, sink, report);
}

void showRejects(const DataReadReport& report)
{
    for (qint64 i = 0; i < report.rejectCount; ++i) host().setStatus(0, invalidDataFormatText());
}
}  // namespace

LineParser capturedLineParser(int family)
{
    switch (family) {
        case 1: return &parseFamily1Line;
        case 3: return &parseFamily3Line;
        case 5: return &parseFamily5Line;
        case 6: return &parseFamily6Line;
        case 8: return &parseFamily8Line;
    }
    return nullptr;
}

Family4Mode family4Mode(QByteArrayView modeLine)
{
    if (modeLine.contains(QByteArrayView("FREE RUNNING"))) return Family4Mode::FreeRunning;
    if (modeLine.contains(QByteArrayView("PRESSURE TRIP"))) return Family4Mode::PressureTrip;
    return Family4Mode::None;
}

DataLineRule family4Rule(Family4Mode mode, const QList<QByteArray>& header, const QString& fileName)
{
    if (mode != Family4Mode::FreeRunning) return parsedBy(&parsePressureTripLine);
    // The rate, a line of no use here, and the start.
    DataLineRule rule = parsedBy(&parseFreeRunningLine);
    rule.freeRunning = true;
    rule.step = freeRunningStep(header.value(0));
    const QString startText = freeRunningStartText(header.value(2));
    const std::optional<double> start = parseDateTime(startText);
    if (!start)
        throw Error(QStringLiteral("The start date and time \"%1\" in line 4 of %2 is not a valid date and time.")
                        .arg(startText, fileName));
    rule.start = *start;
    return rule;
}

double DataLineRule::timeAfterRows(qint64 rows) const
{
    if (rows == 0 || !step) return start;
    // The same as advancing row by row: whole milliseconds go through the day fraction and
    // back unchanged for any date of four-digit years.
    return fromMilliseconds(toMilliseconds(start) + rows * *step);
}

void takeDataLine(const DataLineRule& rule, QByteArrayView line, bool tooLong, qint64 number, LineRow& row,
                  RowSink& sink, DataReadReport& report, double& time)
{
    if (tooLong) {
        report.reject(number, LineFault::TooLong);
        return;
    }
    if (!rule.freeRunning) {
        if (rule.parse(line, row)) {
            sink.row(line, row);
            report.stored(number, row.date, row.time);
        } else {
            report.reject(number, row.fault);
        }
        return;
    }
    if (!sink.stampOnly()) rule.parse(line, row);
    const DayAndTime split = splitDateTime(time);
    row.date = split.date;
    row.time = split.time;
    sink.row(line, row);
    report.stored(number, row.date, row.time);
    // A rate that is not a digit, or 0, gives no step: the row stays, the time stands still.
    if (!rule.step) {
        report.reject(number, LineFault::Rate);
        return;
    }
    time = advanceMilliseconds(time, *rule.step);
}

QString rejectReasonText(LineFault reason)
{
    switch (reason) {
        case LineFault::DateTime: return QStringLiteral("date and time");
        case LineFault::Date: return QStringLiteral("date");
        case LineFault::Time: return QStringLiteral("time");
        case LineFault::Rate: return QStringLiteral("sample rate");
        case LineFault::TooLong: return QStringLiteral("line too long");
        case LineFault::None: break;
    }
    return {};
}

// Fills report as it goes, so that a read that fails part-way still tells what it rejected.
void readLayouts(QIODevice& file, const QString& fullName, RowSink& sink, DataReadReport& report)
{
    LineReader in(file);
    const auto count = qScopeGuard([&] { report.linesRead = in.lineNumber(); });
    // Each tag is tested on its own; every one found runs its layout on the open file.
    for (const int family : tagOrder) {
        if (!fullName.contains(QLatin1String(familyInfo(family).tag))) continue;
        sink.family(family);
        readLayout(in, family, fullName, sink, report);
    }
}

namespace {
QString counted(qint64 n, const char* one, const char* many)
{
    return QString::number(n) + QLatin1Char(' ') + QString::fromLatin1(n == 1 ? one : many);
}
}  // namespace

QString readSummaryText(const DataReadReport& report, qint64 rowsShown)
{
    const QString rows = rowsShown < report.rowsStored
                             ? QStringLiteral("newest %1 of %2 rows shown").arg(rowsShown).arg(report.rowsStored)
                             : counted(rowsShown, "row shown", "rows shown");
    return counted(report.linesRead, "line read", "lines read") + QStringLiteral(", ") + rows + QStringLiteral(", ") +
           counted(report.rejectCount, "line rejected", "lines rejected");
}

QString backwardsTimeText(const DataReadReport& report)
{
    if (report.backwardsLine == 0) return {};
    return QStringLiteral("Times go backwards at line %1").arg(report.backwardsLine);
}

QStringList rejectListLines(const DataReadReport& report)
{
    QStringList out;
    for (const RejectedLine& r : report.rejects)
        out.append(QStringLiteral("Line %1: %2").arg(r.line).arg(rejectReasonText(r.reason)));
    const qint64 more = report.rejectCount - report.rejects.size();
    if (more > 0) out.append(QStringLiteral("... and %1 more, not listed").arg(more));
    return out;
}

void openDataFile(QFile& file, const QString& fullName) { openForRead(file, fullName).orThrow(); }

DataReadReport ReadDataFile(QIODevice& file, const QString& fullName)
{
    DataReadReport report;
    BufferSink sink;
    readLayouts(file, fullName, sink, report);
    return report;
}

DataReadReport FileOpen1Accept(const QString& fileName)
{
    auto& s = state();
    host().processMessages();
    s.Samples.forgetRows();
    {
        // From now on a user display is loaded over the data without a reset.
        const auto noMoreResets = qScopeGuard([] { state().ResetOnRead = 0; });
        readSettings({.reset = true});
    }
    s.ActionFlags.append(0);

    host().setFileOpenEnabled(false);
    const auto enable = qScopeGuard([] { host().setFileOpenEnabled(true); });

    const QString fullName =
        fileName.isEmpty() ? fileName : QDir::toNativeSeparators(platform::absoluteFileName(fileName));
    DataReadReport report;
    {
        QFile file;
        openDataFile(file, fullName);
        host().setStatus(1, fullName);
        // Status panel 0 shows "Invalid Data Format" once for every rejected line.
        try {
            BufferSink sink;
            readLayouts(file, fullName, sink, report);
        } catch (...) {
            showRejects(report);
            throw;
        }
        showRejects(report);
    }
    host().processMessages();
    readSettings({.restoreDisplay = true});
    host().processMessages();
    return report;
}

}  // namespace kvr
