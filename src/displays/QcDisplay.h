#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "displays/GraphData.h"
#include "qc/QcColumns.h"

namespace kvr {

class SampleBuffer;
namespace qc {
struct Override;
}

// How the windows show the quality flags: in words, as a scroll cell's colours, as a chart's
// marks.

// "pass", "not evaluated", "suspect", "fail", "missing".
QString flagWord(quint8 flag);

// What the readout says of a flagged value: the aggregate's flag and the tests that gave it
// ("fail: gross range", "suspect: spike, rate of change"); empty for a value that passed or
// was not evaluated, and for a row beyond the flags.
QString flagText(const qc::ChannelFlags& flags, size_t row);
// The tests that gave a suspect or failed value its aggregate flag, as bits (1 << test); 0 for
// any other value.
quint8 testsThatGave(const qc::ChannelFlags& flags, size_t row);
// The readout's words for an aggregate flag and the tests (as bits) that gave it.
QString flagText(quint8 flag, quint8 tests);

// The same for a value an operator flagged: the operator's word and reason ("bad (operator:
// sensor fouled)").
QString overrideText(const qc::Override& o);

// A scroll cell's colours for its value's aggregate flag on a grid of the operator's colours:
// suspect amber, fail red, missing grey, light or dark as the grid is, so that the cell stands
// out from the grid; the text in the grid's text colour where it can be read on that, else
// black or white. None for a value that passed or was not evaluated: it stays plain.
// A flagged cell stands out from the grid by this ratio at least (light amber on white: 1.3).
constexpr double MinCellContrast = 1.2;
struct CellColours {
    Rgb background;
    Rgb text;
};
std::optional<CellColours> flagCellColours(quint8 flag, Rgb gridBackground, Rgb gridText);

// The colour of a chart's mark for a suspect or failed sample on the chart's plotting area.
Rgb flagMarkColour(quint8 flag, Rgb plotBackground);

// The flags of a rolling buffer's first channels against the limits of Setup/qc.ini, read again
// only when the channels' captions or the file changed (the windows follow the buffer ten
// times a second). A file that cannot be read (or written at the first start) flags nothing
// and says why in problem().
class BufferFlags {
public:
    const std::vector<qc::ChannelFlags>& check(const SampleBuffer& buffer, int channelCount,
                                               const QStringList& captions);
    const std::vector<qc::ChannelFlags>& flags() const { return flags_; }
    QString problem() const { return problem_; }

private:
    QStringList captions_;
    QDateTime modified_;
    qint64 size_ = -1;
    bool loaded_ = false;
    std::vector<qc::ChannelThresholds> limits_;
    std::vector<qc::ChannelFlags> flags_;
    QString problem_;
};

}  // namespace kvr
