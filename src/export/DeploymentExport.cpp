#include "export/DeploymentExport.h"

#include <span>

#include "core/Error.h"
#include "core/Families.h"
#include "core/OutputFile.h"
#include "core/Platform.h"
#include "export/CsvWriter.h"
#include "export/DeploymentWriter.h"
#include "export/NetCdfWriter.h"
#include "export/WriterThread.h"

namespace kvr {

namespace {
const ExportFormatInfo formats[] = {
    {ExportFormat::NetCdf, "netcdf", ".nc", "NetCDF", openNetCdfWriter},
    {ExportFormat::Csv, "csv", ".csv", "CSV", openCsvWriter},
};

QString existsText(const QString& path)
{
    return QStringLiteral("\"%1\" exists and is not replaced; --overwrite replaces it.").arg(path);
}

// The export's own words for a name that is taken, also when another writer took it meanwhile.
void orThrow(const FileResult& result, const QString& path)
{
    if (result.status == FileStatus::Exists) throw Error(existsText(path));
    result.orThrow();
}

// The output path's checks before anything is written, then the write under a temporary name
// beside it, put in place only when write returned.
template <typename Write>
void writeInPlace(const QString& path, const QString& input, bool overwrite, Write write)
{
    checkExportTarget(path, overwrite);
    OutputFile out;
    orThrow(out.open(path, {overwrite, {input}}), path);
    write(out);
    orThrow(out.commit(), path);
}

void requireKnownFamily(const DeploymentData& data)
{
    if (!isValidFamily(data.family))
        throw Error(QStringLiteral("\"%1\" is not a data file of a known instrument family.").arg(data.fileName));
}

// Runs write(writer) with the writer of options.format on the temporary file beside path.
template <typename Write>
void exportTo(const QString& input, const QString& path, const ExportOptions& options, Write write)
{
    writeInPlace(path, input, options.overwrite, [&](OutputFile& out) {
        const std::unique_ptr<DeploymentWriter> writer = exportFormatInfo(options.format).open(out, path, options);
        write(*writer);
    });
}
}  // namespace

const ExportFormatInfo& exportFormatInfo(ExportFormat format)
{
    for (const ExportFormatInfo& f : formats)
        if (f.format == format) return f;
    Q_UNREACHABLE();
}

std::optional<ExportFormat> exportFormatNamed(const QString& name)
{
    for (const ExportFormatInfo& f : formats)
        if (name == QLatin1String(f.name)) return f.format;
    return std::nullopt;
}

QString exportFormatNames()
{
    QStringList names;
    for (const ExportFormatInfo& f : formats) names.append(QLatin1String(f.name));
    return names.join(QStringLiteral(" or "));
}

namespace {
QString saveFilter(const ExportFormatInfo& f)
{
    return QStringLiteral("%1 (*%2)").arg(QLatin1String(f.caption), QLatin1String(f.extension));
}
}  // namespace

QString exportSaveFilters()
{
    QStringList filters;
    for (const ExportFormatInfo& f : formats) filters.append(saveFilter(f));
    return filters.join(QStringLiteral(";;"));
}

ExportFormat exportFormatForSave(const QString& path, const QString& chosenFilter)
{
    for (const ExportFormatInfo& f : std::span(formats).subspan(1))
        if (path.endsWith(QLatin1String(f.extension), Qt::CaseInsensitive) || chosenFilter == saveFilter(f))
            return f.format;
    return formats[0].format;
}

void checkExportTarget(const QString& path, bool overwrite)
{
    if (!overwrite && platform::entryKind(path) != platform::EntryKind::Missing) throw Error(existsText(path));
    checkReplaceable(path).orThrow();
}

QString defaultExportName(const QString& source, ExportFormat format)
{
    return source + QLatin1String(exportFormatInfo(format).extension);
}

void exportDeployment(const DeploymentData& data, const QString& path, const ExportOptions& options)
{
    requireKnownFamily(data);
    exportTo(data.fileName, path, options, [&](DeploymentWriter& writer) {
        writer.append(data);
        writer.finish(data);
    });
}

void exportFile(const QString& fileName, const QString& path, const ExportOptions& options, DataReadReport& report)
{
    // The target is checked and its temporary file made before the file is read.
    exportTo(fileName, path, options, [&](DeploymentWriter& writer) {
        WriterThread thread(writer);
        const DeploymentData facts = readDeploymentBlocks(fileName, report, ExportBlockRows,
                                                          [&](DeploymentData& block) { thread.append(block); });
        requireKnownFamily(facts);
        thread.finish(facts);
    });
}

}  // namespace kvr
