#include "export/CsvWriter.h"

#include <cmath>

#include "core/Error.h"
#include "core/OutputFile.h"
#include "export/ExportText.h"

namespace kvr {

namespace {
class CsvWriter : public DeploymentWriter {
public:
    CsvWriter(OutputFile& file, const QString& shownName, const ExportOptions& options)
        : file_(file), shownName_(shownName), utcOffsetHours_(options.utcOffsetHours())
    {
        out_.reserve(1 << 20);
    }
    void append(const DeploymentData& block) override
    {
        header(block);
        for (qsizetype r = 0; r < block.rowCount(); ++r) {
            appendIsoUtc(out_, utcSeconds(block.times[size_t(r)], utcOffsetHours_));
            for (const auto& column : block.values) {
                out_ += ',';
                if (!std::isnan(column[size_t(r)])) appendNumber(out_, column[size_t(r)]);
            }
            out_ += '\n';
            if (out_.size() > (1 << 20) - 4096) flush();
        }
    }
    void finish(const DeploymentData& facts) override
    {
        header(facts);
        flush();
        if (!file_.flush()) failed();
    }

private:
    void header(const DeploymentData& data)
    {
        if (headed_) return;
        headed_ = true;
        out_ += "time (UTC)";
        for (int c = 0; c < data.channelCount(); ++c) {
            out_ += ',';
            out_ += data.captions[c].toUtf8();
            if (!data.units[c].isEmpty()) out_ += " (" + data.units[c].toUtf8() + ')';
        }
        out_ += '\n';
    }
    void flush()
    {
        // A write cut short (a full disk) gives no reason; the next one fails with it.
        for (qsizetype done = 0; done < out_.size();) {
            const qint64 n = file_.device().write(out_.constData() + done, out_.size() - done);
            if (n <= 0) failed();
            done += n;
        }
        out_.clear();
    }
    [[noreturn]] void failed()
    {
        throw Error(QStringLiteral("Cannot write \"%1\": %2.").arg(shownName_, file_.writeError()));
    }

    OutputFile& file_;
    QString shownName_;
    const double utcOffsetHours_;  // read from the record once, not per row
    QByteArray out_;
    bool headed_ = false;
};
}  // namespace

std::unique_ptr<DeploymentWriter> openCsvWriter(OutputFile& out, const QString& shownName, const ExportOptions& options)
{
    return std::make_unique<CsvWriter>(out, shownName, options);
}

}  // namespace kvr
