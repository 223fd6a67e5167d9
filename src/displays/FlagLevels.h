#pragma once
#include <QtGlobal>
#include <cstddef>
#include <vector>

namespace kvr {

// The worst quality flag of a stretch that a chart marks: Fail over Suspect; none (flag 0)
// when the stretch holds neither. row is the first row of the stretch that holds it.
struct WorstFlag {
    quint8 flag = 0;
    size_t row = 0;
    bool any() const { return flag != 0; }
};

// Precomputed worst flags of one column of flags over blocks of 16, 64, 256, ... rows, beside
// MinMaxLevels: the worst flag of any stretch, and where it is, costs a few dozen lookups
// however long the stretch is, so that a chart that draws each pixel column's extremes can
// still show the column's failed sample. Keeps a reference to the column, which must outlive it.
class FlagLevels {
public:
    explicit FlagLevels(const std::vector<quint8>& flags);

    // Takes in the flags appended since the levels were built, and those changed in place from
    // row `from` on (a tail checked again): only the blocks from there on are made again. A
    // column that shrank is built again whole.
    void update(size_t from);
    void extend() { update(built_); }

    WorstFlag worst(size_t first, size_t last) const;
    size_t size() const { return flags_->size(); }

private:
    static constexpr size_t baseBlock = 16;
    static constexpr size_t factor = 4;
    size_t blockSize(size_t level) const;
    // The first row of block `block` of `level` whose flag has rank `rank`.
    size_t firstOfRank(size_t level, size_t block, quint8 rank) const;

    const std::vector<quint8>* flags_;
    size_t built_ = 0;
    // Level k: the rank (2 fail, 1 suspect, 0 neither) of each whole block of baseBlock * factor^k
    // rows; a last, partial block is read row by row.
    std::vector<std::vector<quint8>> levels_;
};

// A mark a chart draws on a flagged sample, at the sample's value: at its own time where the
// chart draws the samples themselves, at the pixel column's time where it draws the column's
// extremes (the mark then stands on the column's line).
struct FlagMark {
    double key = 0;
    double value = 0;
    quint8 flag = 0;  // Suspect or Fail
    size_t row = 0;
};

// The marks of one channel between the times from and to across `columns` pixel columns,
// columns counted as envelopePoints counts them: with no more than two samples per column every
// suspect and failed sample, otherwise each column's worst. A flagged sample without a value
// (a gap) gets no mark. times must be in ascending order; flags has the values' size.
void flagMarks(const std::vector<double>& times, const std::vector<double>& values, const std::vector<quint8>& flags,
               const FlagLevels& levels, double from, double to, int columns, std::vector<FlagMark>& out);

}  // namespace kvr
