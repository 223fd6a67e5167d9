#include "datafiles/LinePieces.h"

#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "core/Error.h"
#include "datafiles/LineReader.h"

namespace kvr {

namespace {
// Automatic pieces: several per thread, so that a core slowed by other work takes fewer, yet
// large enough that reading the bytes twice costs little against parsing them.
constexpr qint64 MinAutoPieceBytes = qint64(1) << 20;
constexpr qint64 MaxAutoPieceBytes = qint64(16) << 20;
constexpr int AutoPiecesPerThread = 8;
// Fewer bytes of lines are read line by line: the threads would cost more than they save.
constexpr qint64 MinBytesForPieces = qint64(1) << 20;
// A piece reads this far past its end for the line that starts in it and ends behind it: far
// enough to tell whether that line is too long.
constexpr qint64 TailBytes = LineReader::MaxLineLength + 2;

// The device has one position: one thread at a time seeks and reads.
class SpanReader {
public:
    explicit SpanReader(QIODevice& device) : device_(device) {}

    // Bytes [from, to) of the device, fewer when it ends sooner.
    QByteArrayView read(qint64 from, qint64 to, QByteArray& buffer)
    {
        buffer.resize(to - from);
        qint64 got = 0;
        const std::lock_guard lock(mutex_);
        if (!device_.seek(from)) fail();
        while (got < to - from) {
            const qint64 n = device_.read(buffer.data() + got, to - from - got);
            if (n < 0) fail();
            if (n == 0) break;
            got += n;
        }
        return QByteArrayView(buffer.constData(), got);
    }

private:
    [[noreturn]] void fail() const
    {
        throw Error(QStringLiteral("The file cannot be read: %1").arg(device_.errorString()));
    }
    QIODevice& device_;
    std::mutex mutex_;
};

struct Piece {
    qint64 begin = 0;  // its lines are those that start in [begin, end)
    qint64 end = 0;
    qint64 lines = 0;
    qint64 tooLong = 0;
    // What reading it gave, its lines numbered from 1.
    DataReadReport report;
    double firstStamp = 0;
    qint64 firstStoredLine = 0;
    bool done = false;
};

// Calls take(line, tooLong) for every line of the piece, as LineReader cuts them: span holds
// the file's bytes from `at` (the piece's begin, or the byte before it when a line may end
// there) and reaches TailBytes past the piece's end or to the end of the file.
template <typename Take>
void forEachLine(QByteArrayView span, qint64 at, bool spanReachesEnd, const Piece& piece, Take take)
{
    const char* const base = span.data();
    const qint64 size = span.size();
    const qint64 owned = std::min(piece.end - at, size);  // starts before this are the piece's
    qint64 s = piece.begin - at;
    if (s > 0) {
        // A line starts only after the end of one, and may be the byte before the piece.
        const void* nl = owned > 0 ? std::memchr(base, '\n', size_t(owned - 1)) : nullptr;
        if (!nl) return;
        s = static_cast<const char*>(nl) - base + 1;
    }
    while (s < owned) {
        const void* nl = std::memchr(base + s, '\n', size_t(size - s));
        qint64 length, next;
        if (nl) {
            length = static_cast<const char*>(nl) - (base + s);
            next = s + length + 1;
        } else if (spanReachesEnd) {
            length = size - s;  // the last line, without a terminator
            next = size;
        } else {
            take(QByteArrayView(), true);  // runs on past the tail: too long
            return;
        }
        QByteArrayView line(base + s, length);
        if (line.endsWith('\r')) line.chop(1);
        take(line, line.size() > LineReader::MaxLineLength);
        s = next;
    }
}

// A piece's rows go to its own slots, never past the slots its lines were given.
class SliceSink : public RowSink {
public:
    SliceSink(PieceRows& rows, qint64 firstSlot, qint64 slots) : rows_(rows), next_(firstSlot), end_(firstSlot + slots)
    {
    }
    void family(int) override {}
    int parameterSet() const override { return 0; }
    void channels(int, int) override {}
    bool stampOnly() const override { return false; }
    void row(QByteArrayView, const LineRow& row) override
    {
        if (next_ == end_) changedWhileRead();
        rows_.put(next_++, row);
    }
    [[noreturn]] static void changedWhileRead()
    {
        throw Error(QStringLiteral("The file changed while it was read; nothing was read. Open it again."));
    }

private:
    PieceRows& rows_;
    qint64 next_;
    qint64 end_;
};

// The piece's report after those of the pieces before it, its lines after lineOffset others.
void addPieceReport(DataReadReport& report, const Piece& piece, qint64 lineOffset)
{
    const DataReadReport& p = piece.report;
    for (const RejectedLine& r : p.rejects) report.reject(lineOffset + r.line, r.reason);
    report.rejectCount += p.rejectCount - p.rejects.size();
    if (p.rowsStored == 0) return;
    if (report.backwardsLine == 0) {
        if (report.rowsStored > 0 && piece.firstStamp < report.lastStamp)
            report.backwardsLine = lineOffset + piece.firstStoredLine;
        else if (p.backwardsLine > 0)
            report.backwardsLine = lineOffset + p.backwardsLine;
    }
    report.rowsStored += p.rowsStored;
    report.lastStamp = p.lastStamp;
}

std::vector<Piece> cut(qint64 from, qint64 to, qint64 pieceBytes)
{
    std::vector<Piece> pieces;
    for (qint64 b = from; b < to; b += pieceBytes) {
        Piece p;
        p.begin = b;
        p.end = std::min(to, b + pieceBytes);
        pieces.push_back(p);
    }
    return pieces;
}
}  // namespace

int pieceThreads(const PieceOptions& options)
{
    return options.threads > 0 ? options.threads : std::max(1, QThread::idealThreadCount());
}

void onThreads(int threads, qint64 count, const std::function<void(qint64)>& work)
{
    std::atomic<qint64> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex failureMutex;
    const auto run = [&] {
        for (qint64 i = next++; i < count && !failed; i = next++) {
            try {
                work(i);
            } catch (...) {
                const std::lock_guard lock(failureMutex);
                if (!failure) failure = std::current_exception();
                failed = true;
            }
        }
    };
    std::vector<std::thread> others;
    const qint64 wanted = std::min<qint64>(threads, count) - 1;
    try {
        for (qint64 t = 0; t < wanted; ++t) others.emplace_back(run);
    } catch (const std::system_error&) {
        // No more threads to be had: those running do the rest.
    }
    run();
    for (std::thread& t : others) t.join();
    if (failure) std::rethrow_exception(failure);
}

void readInPieces(LineReader& in, const DataLineRule& rule, PieceRows& rows, DataReadReport& report,
                  const PieceOptions& options)
{
    const int threads = pieceThreads(options);
    QIODevice& device = in.device();
    if (threads == 1 && options.pieceBytes == 0) return;
    if (device.isSequential()) return;
    const qint64 from = in.offset();
    const qint64 to = device.size();
    if (to <= from) return;
    qint64 pieceBytes = options.pieceBytes;
    if (pieceBytes <= 0) {
        if (to - from < MinBytesForPieces) return;
        pieceBytes = std::clamp((to - from) / (threads * AutoPiecesPerThread), MinAutoPieceBytes, MaxAutoPieceBytes);
    }
    std::vector<Piece> pieces = cut(from, to, pieceBytes);
    SpanReader reader(device);
    // One buffer for each piece being read, reused: no piece allocates its own.
    std::vector<QByteArray> freeBuffers;
    std::mutex buffersMutex;
    const auto withSpan = [&](const Piece& piece, const auto& use) {
        QByteArray buffer;
        {
            const std::lock_guard lock(buffersMutex);
            if (!freeBuffers.empty()) {
                buffer = std::move(freeBuffers.back());
                freeBuffers.pop_back();
            }
        }
        const qint64 at = piece.begin > from ? piece.begin - 1 : piece.begin;
        const qint64 want = std::min(to, piece.end + TailBytes);
        const QByteArrayView span = reader.read(at, want, buffer);
        use(span, at, at + span.size() == to || at + span.size() < want);
        const std::lock_guard lock(buffersMutex);
        freeBuffers.push_back(std::move(buffer));
    };

    // First the lines of every piece are counted, which gives each its first slot, its first
    // line number and (free-running) the rows before it.
    onThreads(threads, qint64(pieces.size()), [&](qint64 k) {
        Piece& piece = pieces[size_t(k)];
        withSpan(piece, [&](QByteArrayView span, qint64 at, bool reachesEnd) {
            forEachLine(span, at, reachesEnd, piece, [&](QByteArrayView, bool tooLong) {
                ++piece.lines;
                piece.tooLong += tooLong ? 1 : 0;
            });
        });
    });
    qint64 lines = 0;
    for (const Piece& p : pieces) lines += p.lines;
    const qint64 firstSlot = rows.makeRoom(lines, threads);
    std::vector<qint64> slot(pieces.size()), rowsBefore(pieces.size());
    for (size_t k = 1; k < pieces.size(); ++k) {
        slot[k] = slot[k - 1] + pieces[k - 1].lines;
        rowsBefore[k] = rowsBefore[k - 1] + pieces[k - 1].lines - pieces[k - 1].tooLong;
    }

    const auto readPiece = [&](qint64 k) {
        Piece& piece = pieces[size_t(k)];
        SliceSink sink(rows, firstSlot + slot[size_t(k)], piece.lines);
        LineRow row;
        double time = rule.timeAfterRows(rowsBefore[size_t(k)]);
        qint64 number = 0;
        withSpan(piece, [&](QByteArrayView span, qint64 at, bool reachesEnd) {
            forEachLine(span, at, reachesEnd, piece, [&](QByteArrayView line, bool tooLong) {
                if (++number > piece.lines) SliceSink::changedWhileRead();
                takeDataLine(rule, line, tooLong, number, row, sink, piece.report, time);
                if (piece.report.rowsStored == 1 && piece.firstStoredLine == 0) {
                    piece.firstStamp = piece.report.lastStamp;
                    piece.firstStoredLine = number;
                }
            });
        });
        if (number != piece.lines) SliceSink::changedWhileRead();
        piece.done = true;
    };
    qint64 lineOffset = in.lineNumber();
    const auto addReports = [&] {
        std::vector<PieceRows::Filled> filled;
        for (const Piece& p : pieces) {
            if (!p.done) break;
            addPieceReport(report, p, lineOffset);
            lineOffset += p.lines;
            filled.push_back({firstSlot + slot[filled.size()], p.report.rowsStored});
        }
        rows.closeUp(firstSlot, filled, threads);
    };
    try {
        onThreads(threads, qint64(pieces.size()), readPiece);
    } catch (...) {
        // What the pieces before the failure read still counts, as in a read line by line.
        addReports();
        throw;
    }
    addReports();
    in.resumeAt(to, lineOffset);
}

}  // namespace kvr
