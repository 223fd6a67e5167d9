#pragma once
#include <QFile>
#include <QIODevice>
#include <QList>
#include <QString>

#include "datafiles/LineParsers.h"

namespace kvr {

// The status text of a rejected line.
inline QString invalidDataFormatText() { return QStringLiteral("Invalid Data Format"); }

struct RejectedLine {
    qint64 line = 0;  // counted from 1, header lines included
    LineFault reason = LineFault::None;
};

// What a read did. Memory stays bounded however many lines are rejected: the first
// KeptRejects are kept with their numbers, the rest only counted.
struct DataReadReport {
    static constexpr int KeptRejects = 20;
    qint64 linesRead = 0;
    qint64 rowsStored = 0;  // every row appended, also those the buffer has dropped since
    qint64 rejectCount = 0;
    QList<RejectedLine> rejects;
    // The first line whose date and time lie before the row stored before it (an instrument's
    // clock set back); 0 when the times never go backwards.
    qint64 backwardsLine = 0;
    double lastStamp = 0;  // date + time of the row stored last

    void reject(qint64 line, LineFault reason)
    {
        if (rejects.size() < KeptRejects) rejects.append({line, reason});
        ++rejectCount;
    }
    void stored(qint64 line, double date, double time)
    {
        const double stamp = date + time;
        if (rowsStored > 0 && stamp < lastStamp && backwardsLine == 0) backwardsLine = line;
        lastStamp = stamp;
        ++rowsStored;
    }
};

// "date", "time", ...: what made a line invalid.
QString rejectReasonText(LineFault reason);

class LineReader;

// How a layout makes rows of its data lines, the lines after its header.
struct DataLineRule {
    LineParser parse = nullptr;
    // Free-running family 4: parse never rejects, and the times run from start by step.
    bool freeRunning = false;
    double start = 0;
    std::optional<int> step;  // milliseconds; none when the rate gives none: the times stand still

    // The time of the free-running row stored after `rows` others.
    double timeAfterRows(qint64 rows) const;
};

// The parser of the data lines of a captured family's files (1, 3, 5, 6, 8), nullptr for the
// others: every line of such a file is a data line.
LineParser capturedLineParser(int family);

// Family 4's files begin with a line naming the sampling mode; Family4HeaderLines lines follow
// before the data (free running: the rate, a line of no use here, the start date and time).
enum class Family4Mode { None, FreeRunning, PressureTrip };
constexpr int Family4HeaderLines = 3;
// None: a file of neither mode, of which no line is read.
Family4Mode family4Mode(QByteArrayView modeLine);
// How the data lines after `header` are read. Throws kvr::Error naming fileName when a free-running
// start does not convert.
DataLineRule family4Rule(Family4Mode mode, const QList<QByteArray>& header, const QString& fileName);

// Where the family layouts deliver what they read: the rolling buffer, or whole-file columns.
class RowSink {
public:
    virtual ~RowSink() = default;
    // A tag in the name chose this family; its layout runs next.
    virtual void family(int family) = 0;
    // The parameter set a translated file's header keeps when it names none.
    virtual int parameterSet() const = 0;
    // The channel list is known (for families 2 and 7 once the header names the sensors).
    virtual void channels(int family, int parameterSet) = 0;
    // The lines before a translated file's "Parameters installed" line.
    virtual void headerLine(QByteArrayView) {}
    // That line itself, before channels() is told the set it names.
    virtual void parameterLine(QByteArrayView) {}
    // true: rows carry only their date and time, and endRun parses the lines it kept.
    virtual bool stampOnly() const = 0;
    virtual void beginRun() {}
    virtual void row(QByteArrayView line, const LineRow& row) = 0;
    // After a layout's data lines, also when reading them failed.
    virtual void endRun(LineParser) {}
    // A sink may take the data lines left in `in` at once, on all cores, and leave `in` after
    // them; the rest go through row() one by one.
    virtual void readAtOnce(LineReader&, const DataLineRule&, DataReadReport&) {}
};

// One data line of a layout, numbered `number` in the file: a row into sink and report, or a
// rejected line into report. time is the running time of a free-running file, advanced past
// each row stored.
void takeDataLine(const DataLineRule& rule, QByteArrayView line, bool tooLong, qint64 number, LineRow& row,
                  RowSink& sink, DataReadReport& report, double& time);

// The family layouts over an open file: every tag in fullName runs its layout, rows go to
// sink, rejected lines into report. Throws kvr::Error as ReadDataFile does.
void readLayouts(QIODevice& file, const QString& fullName, RowSink& sink, DataReadReport& report);

// What a read kept, for the status bar: "3000 lines read, newest 1439 of 3000 rows shown,
// 2 lines rejected" (the rows part reads "1439 rows shown" when every stored row is shown).
QString readSummaryText(const DataReadReport& report, qint64 rowsShown);
// "Times go backwards at line 12": what an operator needs to know of a file whose clock was set
// back; empty when the times never go backwards.
QString backwardsTimeText(const DataReadReport& report);
// One line per kept reject, "Line 12: date", and a last line naming how many more were only
// counted.
QStringList rejectListLines(const DataReadReport& report);

// Opens a data file for reading. Only a regular file is read: a FIFO would stall the read until
// something writes to it, a device such as /dev/zero never ends. Throws kvr::Error naming the
// file otherwise.
void openDataFile(QFile& file, const QString& fullName);

// The whole read behind "Open File": reset through the settings read, family from the tag in
// the name, every data line into the sample buffer (each rejected line shows "Invalid Data
// Format" in status panel 0), then the current user display restored. Throws kvr::Error when
// the file cannot be opened.
DataReadReport FileOpen1Accept(const QString& fileName);

// The part of the read between the reset and the restore: the family from each tag in
// fullName, every data line of the open file into the sample buffer. Tells the operator
// nothing itself: the report says what was read and rejected. Throws kvr::Error when the file
// fails or a free-running start line does not convert.
DataReadReport ReadDataFile(QIODevice& file, const QString& fullName);

}  // namespace kvr
