/*
 * Builds a pyramid of worst-flag ranks over a borrowed column of flags, so that worst() can find
 * the worst flag of any row span, and its first row, by stepping through the largest aligned whole
 * blocks. flagMarks uses this to give each pixel column one mark. update() must be called after
 * the column changes, because the levels only read it then.
 */
#include "displays/FlagLevels.h"

#include <algorithm>
#include <cmath>

#include "qc/QcTests.h"

namespace kvr {

namespace {
quint8 rank(quint8 flag) { return flag == qc::Fail ? 2 : flag == qc::Suspect ? 1 : 0; }
// Maps a rank back to its flag, the inverse of rank() for ranks 1 and 2.
constexpr quint8 flagOfRank[] = {0, qc::Suspect, qc::Fail};
}  // namespace

FlagLevels::FlagLevels(const std::vector<quint8>& flags) : flags_(&flags) { update(0); }

size_t FlagLevels::blockSize(size_t level) const
{
    size_t size = baseBlock;
    // Block size is baseBlock times factor to the power level, so level 2 covers 16*4*4 = 256
    // rows.
    for (size_t k = 0; k < level; ++k) size *= factor;
    return size;
}

void FlagLevels::update(size_t from)
{
    const std::vector<quint8>& flags = *flags_;
    const size_t n = flags.size();
    // A column that shrank has stale blocks anywhere, so it is rebuilt from row 0.
    if (n < built_) from = 0;
    from = std::min(from, n);
    built_ = n;
    // Level 0 from the rows, every level above from the one below; blocks before the one that
    // holds row `from` stand as they were.
    size_t block = from / baseBlock;
    // block starts as the level-0 block that holds `from` and is divided by factor at each level.
    // With from = 100, level 0 starts at block 6, level 1 at block 1 and level 2 at block 0.
    for (size_t level = 0;; ++level) {
        const size_t whole = n / blockSize(level);
        // Levels stop where not even one whole block fits, and higher levels left from a longer
        // column are dropped. With 300 rows there are 18, 4 and 1 blocks, then none at 1024 rows.
        if (whole == 0) {
            levels_.resize(level);
            break;
        }
        if (levels_.size() == level) levels_.emplace_back();
        std::vector<quint8>& here = levels_[level];
        here.resize(whole);
        // Only whole blocks are stored, and only those from the block holding `from` onwards are
        // recomputed.
        for (size_t k = std::min(block, whole); k < whole; ++k) {
            quint8 r = 0;
            if (level == 0) {
                for (size_t i = k * baseBlock; i < (k + 1) * baseBlock; ++i) r = std::max(r, rank(flags[i]));
            } else {
                const std::vector<quint8>& below = levels_[level - 1];
                for (size_t i = k * factor; i < (k + 1) * factor; ++i) r = std::max(r, below[i]);
            }
            here[k] = r;
        }
        block /= factor;
    }
}

// Descends from a block whose stored rank is r. Each stored rank is the maximum of its children,
// so some child always equals r, and the first such child is taken at each level down to the rows.
size_t FlagLevels::firstOfRank(size_t level, size_t block, quint8 r) const
{
    for (;; --level) {
        if (level == 0) {
            for (size_t i = block * baseBlock;; ++i)
                if (rank((*flags_)[i]) == r) return i;
        }
        const std::vector<quint8>& below = levels_[level - 1];
        size_t child = block * factor;
        while (below[child] != r) ++child;
        block = child;
    }
}

WorstFlag FlagLevels::worst(size_t first, size_t last) const
{
    const std::vector<quint8>& flags = *flags_;
    last = std::min(last, flags.size());
    quint8 best = 0;
    size_t bestRow = 0;
    // Left to right in the largest whole blocks that fit, so that the first stretch holding the
    // worst rank holds its first row.
    size_t i = first;
    // The scan stops early once a Fail is seen, since no rank is higher.
    while (i < last && best < 2) {
        size_t level = 0, size = 0;
        // Takes the largest level whose block starts exactly at i and ends by last. For 32..300, i
        // = 64 takes a 64-row block (64 % 256 != 0), while 288 takes none and falls to a row scan.
        for (size_t l = 0, s = baseBlock; l < levels_.size() && i % s == 0 && i + s <= last; ++l, s *= factor) {
            level = l;
            size = s;
        }
        if (size == 0) {
            // For an unaligned start or a short tail, rows are read one by one up to the next
            // 16-row boundary or to last.
            const size_t end = std::min(last, (i / baseBlock + 1) * baseBlock);
            for (; i < end; ++i) {
                const quint8 r = rank(flags[i]);
                if (r > best) {
                    best = r;
                    bestRow = i;
                    if (best == 2) break;
                }
            }
            continue;
        }
        const quint8 r = levels_[level][i / size];
        // Only a strictly higher rank replaces the best, so a tie keeps the earlier stretch and
        // its first row.
        if (r > best) {
            best = r;
            bestRow = firstOfRank(level, i / size, r);
        }
        i += size;
    }
    return best ? WorstFlag{flagOfRank[best], bestRow} : WorstFlag{};
}

void flagMarks(const std::vector<double>& times, const std::vector<double>& values, const std::vector<quint8>& flags,
               const FlagLevels& levels, double from, double to, int columns, std::vector<FlagMark>& out)
{
    out.clear();
    const size_t n = std::min({times.size(), values.size(), flags.size()});
    if (n == 0 || !(to > from) || columns < 1) return;
    const auto tEnd = times.begin() + std::ptrdiff_t(n);
    // lo..hi are the rows whose times fall within [from, to].
    const size_t lo = size_t(std::lower_bound(times.begin(), tEnd, from) - times.begin());
    const size_t hi = size_t(std::upper_bound(times.begin(), tEnd, to) - times.begin());
    auto mark = [&](double key, size_t row, quint8 flag) {
        if (!std::isnan(values[row])) out.push_back({key, values[row], flag, row});
    };
    // A sparse window marks every Suspect or Fail sample at its own time.
    if (hi - lo <= 2 * size_t(columns)) {
        for (size_t i = lo; i < hi; ++i)
            if (flags[i] == qc::Fail || flags[i] == qc::Suspect) mark(times[i], i, flags[i]);
        return;
    }
    const double width = (to - from) / columns;
    size_t begin = lo;
    for (int c = 0; c < columns && begin < hi; ++c) {
        const double end = c + 1 == columns ? to : from + width * (c + 1);
        size_t stop =
            size_t(std::upper_bound(times.begin() + std::ptrdiff_t(begin), times.begin() + std::ptrdiff_t(hi), end) -
                   times.begin());
        // The last column takes every remaining row, so rounding in the column edges cannot drop
        // any.
        if (c + 1 == columns) stop = hi;
        if (stop == begin) continue;
        const WorstFlag w = levels.worst(begin, stop);
        // The mark sits at the column's centre time, with the value of the worst row.
        if (w.any()) mark(from + width * (c + 0.5), w.row, w.flag);
        begin = stop;
    }
}

}  // namespace kvr
