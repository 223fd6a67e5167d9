#include "export/OdvWriter.h"

#include <QFileInfo>
#include <cmath>

#include "core/Error.h"
#include "core/Families.h"
#include "core/OutputFile.h"
#include "export/ExportText.h"

namespace kvr {

namespace {
// A field or comment never breaks a line or a column, whatever the record holds.
QByteArray field(const QString& text)
{
    QByteArray out = text.toUtf8();
    for (char& c : out)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return out;
}

QByteArray numberField(std::optional<double> v) { return v ? shortestNumberText(*v) : QByteArray(); }

// The instrument as the station when the record names none: "0936 SN 1234", or its family's
// code and the data file's name without extension.
QString instrumentName(const DeploymentData& data)
{
    const QString code = QLatin1String(familyInfo(data.family).code);
    if (!data.serialNumber.isEmpty()) return code + QStringLiteral(" SN ") + data.serialNumber;
    return code + QLatin1Char(' ') + QFileInfo(data.fileName).completeBaseName();
}

class OdvWriter : public DeploymentWriter {
public:
    OdvWriter(OutputFile& file, const QString& shownName, const ExportOptions& options)
        : file_(file), shownName_(shownName), options_(options)
    {
        out_.reserve(1 << 20);
    }
    void append(const DeploymentData& block) override
    {
        header(block);
        for (qsizetype r = 0; r < block.rowCount(); ++r) {
            out_ += rowStart_;
            appendIsoMilliseconds(out_, utcSeconds(block.times[size_t(r)], options_.utcOffsetHours()));
            out_ += position_;
            for (const auto& column : block.values) {
                out_ += '\t';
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
    // Cruise and station are the series' own: taken from the first file of a series.
    void header(const DeploymentData& data)
    {
        if (headed_) return;
        headed_ = true;
        const DeploymentRecord& record = options_.record;
        out_ += "//<DataField>Ocean</DataField>\n//<DataType>TimeSeries</DataType>\n";
        for (const RecordKeyInfo& k : recordKeys()) {
            if (!record.has(k.key)) continue;
            out_ += "//" + QByteArray(k.name) + ": " + field(record.value(k.key)) + '\n';
        }
        out_ +=
            "Cruise\tStation\tType\tyyyy-mm-ddThh:mm:ss.sss\tLongitude [degrees_east]\tLatitude "
            "[degrees_north]\tBot. Depth [m]";
        // The record's depth is the instrument's, not the bottom's: a column of its own.
        if (options_.depth()) out_ += "\tDepth [m]";
        for (int c = 0; c < data.channelCount(); ++c) {
            out_ += '\t' + field(data.captions[c]);
            if (!data.units[c].isEmpty()) out_ += " [" + field(data.units[c]) + ']';
        }
        out_ += '\n';

        const QString cruise =
            record.has(RecordKey::Project) ? record.value(RecordKey::Project) : QFileInfo(data.fileName).fileName();
        const QString station =
            record.has(RecordKey::PlatformName) ? record.value(RecordKey::PlatformName) : instrumentName(data);
        rowStart_ = field(cruise) + '\t' + field(station) + "\t*\t";
        position_ = '\t' + numberField(options_.longitude()) + '\t' + numberField(options_.latitude()) + '\t';
        if (options_.depth()) position_ += '\t' + numberField(options_.depth());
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
    const ExportOptions& options_;
    QByteArray out_;
    QByteArray rowStart_;  // cruise, station and type, before the time
    QByteArray position_;  // after the time: longitude, latitude, bottom depth and depth
    bool headed_ = false;
};
}  // namespace

std::unique_ptr<DeploymentWriter> openOdvWriter(OutputFile& out, const QString& shownName, const ExportOptions& options)
{
    return std::make_unique<OdvWriter>(out, shownName, options);
}

}  // namespace kvr
