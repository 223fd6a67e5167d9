/*
 * Builds each text export in one buffer and writes that buffer to the file in large pieces. The
 * subclass's heading goes first, made once from whichever of append or finish runs first, and one
 * line per row follows. The buffer is written out whenever it nears a megabyte, and again at
 * finish. Any write that fails becomes an Error that names the shown file.
 */
#include "export/TextRowsWriter.h"

#include <cmath>

#include "core/Error.h"
#include "core/OutputFile.h"
#include "export/ExportQc.h"
#include "export/ExportText.h"

namespace kvr {

TextRowsWriter::TextRowsWriter(OutputFile& file, const QString& shownName, const ExportOptions& options,
                               const ExportQc* qc, char separator)
    : file_(file), shownName_(shownName), qc_(qc), utcOffsetHours_(options.utcOffsetHours()), separator_(separator)
{
    // Reserving the megabyte up front keeps the buffer from being regrown while rows fill it up to
    // the flush threshold.
    out_.reserve(1 << 20);
}

bool TextRowsWriter::flagged(int channel) const { return qc_ && qc_->flagged(channel); }

void TextRowsWriter::append(const DeploymentData& block, const BlockFlags& flags)
{
    headOnce(block);
    // The aggregate of each column that has flags, else none.
    std::vector<const quint8*> aggregates(block.values.size(), nullptr);
    for (size_t c = 0; c < block.values.size(); ++c)
        if (flagged(int(c))) aggregates[c] = flags.at(c).aggregate.data();
    for (qsizetype r = 0; r < block.rowCount(); ++r) {
        out_ += rowStart;
        appendTime(out_, utcSeconds(block.times[size_t(r)], utcOffsetHours_));
        out_ += afterTime;
        for (size_t c = 0; c < block.values.size(); ++c) {
            const double v = block.values[c][size_t(r)];
            out_ += separator_;
            // A NaN leaves the field empty but keeps its separator, so every later column stays in
            // its place.
            if (!std::isnan(v)) appendNumber(out_, v);
            if (aggregates[c]) {
                out_ += separator_;
                out_ += flagText(aggregates[c][r]);
            }
        }
        out_ += '\n';
        // The check runs after each whole line, so the buffer is flushed 4096 bytes short of the
        // reserve, which leaves room for the next line in most cases.
        if (out_.size() > (1 << 20) - 4096) flush();
    }
}

void TextRowsWriter::finish(const DeploymentData& facts)
{
    // A file that got no blocks still gets its heading, made from the facts.
    headOnce(facts);
    flush();
    if (!file_.flush()) failed();
}

void TextRowsWriter::headOnce(const DeploymentData& data)
{
    if (headed_) return;
    headed_ = true;
    heading(data, out_);
}

void TextRowsWriter::flush()
{
    // A write cut short (a full disk) gives no reason; the next one fails with it.
    for (qsizetype done = 0; done < out_.size();) {
        const qint64 n = file_.device().write(out_.constData() + done, out_.size() - done);
        if (n <= 0) failed();
        done += n;
    }
    out_.clear();
}

void TextRowsWriter::failed()
{
    throw Error(QStringLiteral("Cannot write \"%1\": %2.").arg(shownName_, file_.writeError()));
}

}  // namespace kvr
