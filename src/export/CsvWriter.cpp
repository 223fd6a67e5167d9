/*
 * Writes an export as comma-separated text. The shared row writing comes from TextRowsWriter,
 * which is given ',' as the separator, and this class adds only the heading line and the text of
 * the time column. openCsvWriter is the opening function for this format.
 */
#include "export/CsvWriter.h"

#include "export/ExportText.h"
#include "export/TextRowsWriter.h"

namespace kvr {

namespace {
class CsvWriter : public TextRowsWriter {
public:
    CsvWriter(OutputFile& file, const QString& shownName, const ExportOptions& options, const ExportQc* qc)
        : TextRowsWriter(file, shownName, options, qc, ',')
    {
    }

private:
    void heading(const DeploymentData& data, QByteArray& out) override
    {
        out += "time (UTC)";
        // Each channel adds one column, or two when it is flagged, and the order matches the value
        // columns the rows get.
        for (int c = 0; c < data.channelCount(); ++c) {
            out += ',';
            out += data.captions[c].toUtf8();
            if (!data.units[c].isEmpty()) out += " (" + data.units[c].toUtf8() + ')';
            // The flag column comes right after its channel's column. For example, caption
            // "Temperature" with unit "degC" gives "Temperature (degC),Temperature QARTOD flag".
            if (flagged(c)) out += ',' + data.captions[c].toUtf8() + " QARTOD flag";
        }
        out += '\n';
    }
    void appendTime(QByteArray& out, double utcSeconds) const override { appendIsoUtc(out, utcSeconds); }
};
}  // namespace

std::unique_ptr<DeploymentWriter> openCsvWriter(OutputFile& out, const QString& shownName, const ExportOptions& options,
                                                const ExportQc* qc)
{
    return std::make_unique<CsvWriter>(out, shownName, options, qc);
}

}  // namespace kvr
