#include "export/OdvWriter.h"

#include <QFileInfo>
#include <cmath>

#include "core/Error.h"
#include "core/Families.h"
#include "core/OutputFile.h"
#include "export/ExportText.h"
#include "export/TextRowsWriter.h"
#include "qc/QcTests.h"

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

class OdvWriter : public TextRowsWriter {
public:
    OdvWriter(OutputFile& file, const QString& shownName, const ExportOptions& options, const ExportQc* qc)
        : TextRowsWriter(file, shownName, options, qc, '\t'), options_(options)
    {
    }

private:
    // Cruise and station are the series' own: taken from the first file of a series.
    void heading(const DeploymentData& data, QByteArray& out) override
    {
        const DeploymentRecord& record = options_.record;
        out += "//<DataField>Ocean</DataField>\n//<DataType>TimeSeries</DataType>\n";
        for (const RecordKeyInfo& k : recordKeys()) {
            if (!record.has(k.key)) continue;
            out += "//" + QByteArray(k.name) + ": " + field(record.value(k.key)) + '\n';
        }
        out +=
            "Cruise\tStation\tType\tyyyy-mm-ddThh:mm:ss.sss\tLongitude [degrees_east]\tLatitude "
            "[degrees_north]\tBot. Depth [m]";
        // The record's depth is the instrument's, not the bottom's: a column of its own.
        if (options_.depth()) out += "\tDepth [m]";
        for (int c = 0; c < data.channelCount(); ++c) {
            out += '\t' + field(data.captions[c]);
            if (!data.units[c].isEmpty()) out += " [" + field(data.units[c]) + ']';
            // ODV takes a quality column right after the variable it qualifies, in one of the
            // flag schemes it knows. Its "QARTOD" scheme is the older numbering (1 bad, 3 good),
            // which would turn a pass into a bad value: SeaDataNet's scale holds every QARTOD
            // flag under a number of its own.
            if (flagged(c)) out += "\tQV:SEADATANET";
        }
        out += '\n';

        const QString cruise =
            record.has(RecordKey::Project) ? record.value(RecordKey::Project) : QFileInfo(data.fileName).fileName();
        const QString station =
            record.has(RecordKey::PlatformName) ? record.value(RecordKey::PlatformName) : instrumentName(data);
        rowStart = field(cruise) + '\t' + field(station) + "\t*\t";
        afterTime = '\t' + numberField(options_.longitude()) + '\t' + numberField(options_.latitude()) + '\t';
        if (options_.depth()) afterTime += '\t' + numberField(options_.depth());
    }
    void appendTime(QByteArray& out, double utcSeconds) const override { appendIsoMilliseconds(out, utcSeconds); }
    char flagText(quint8 qartod) const override { return seaDataNetFlag(qartod); }

    const ExportOptions& options_;
};
}  // namespace

char seaDataNetFlag(quint8 qartod)
{
    switch (qartod) {
        case qc::Pass: return '1';          // good value
        case qc::NotEvaluated: return '0';  // no quality control
        case qc::Suspect: return '3';       // probably bad value
        case qc::Fail: return '4';          // bad value
        default: return '9';                // missing value
    }
}

std::unique_ptr<DeploymentWriter> openOdvWriter(OutputFile& out, const QString& shownName, const ExportOptions& options,
                                                const ExportQc* qc)
{
    return std::make_unique<OdvWriter>(out, shownName, options, qc);
}

}  // namespace kvr
