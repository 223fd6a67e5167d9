#pragma once
#include <QtGlobal>
#include <functional>

#include "datafiles/DataReader.h"

namespace kvr {

// How a whole-file read spreads over the cores.
struct PieceOptions {
    int threads = 0;        // 0: one per core; 1: one thread, line by line
    qint64 pieceBytes = 0;  // 0: chosen from the length of the file; else at least 1
};

// Where the rows of a read in pieces go: columns with one slot for every line, which the
// pieces fill at once, each from its own first slot on.
class PieceRows {
public:
    virtual ~PieceRows() = default;
    // Room for `lines` more rows behind those held; returns the first new slot.
    virtual qint64 makeRoom(qint64 lines, int threads) = 0;
    virtual void put(qint64 slot, const LineRow& row) = 0;
    struct Filled {
        qint64 slot = 0;
        qint64 rows = 0;
    };
    // The pieces' rows, in file order, closed up behind the rows held before makeRoom; the
    // slots left over are given up.
    virtual void closeUp(qint64 firstSlot, const std::vector<Filled>& pieces, int threads) = 0;
};

// Reads the data lines left in `in` to the end of its device in pieces cut at line starts, on
// all cores, into rows; then `in` goes on after them. Rows, rejects, line numbers, the first
// line whose time goes back and the running times of a free-running file are those of a read
// line by line. Reads nothing when the options ask for one thread, the device is sequential or
// (pieceBytes 0) the lines are too few to be worth it.
void readInPieces(LineReader& in, const DataLineRule& rule, PieceRows& rows, DataReadReport& report,
                  const PieceOptions& options);

// Runs work(i) for every i in [0, count) on up to `threads` threads, the caller's among them.
// A failure stops the work not yet begun and is thrown again once every thread is done.
void onThreads(int threads, qint64 count, const std::function<void(qint64)>& work);

// The threads a read with these options uses: one per core unless told.
int pieceThreads(const PieceOptions& options);

}  // namespace kvr
