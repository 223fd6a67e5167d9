#include "export/DeploymentExport.h"

#include <span>

#include "core/Error.h"
#include "core/Families.h"
#include "core/OutputFile.h"
#include "core/Platform.h"
#include "export/CsvWriter.h"
#include "export/DeploymentWriter.h"
#include "export/ExportQc.h"
#include "export/FlagStream.h"
#include "export/NetCdfWriter.h"
#include "export/OdvWriter.h"
#include "export/WriterThread.h"

namespace kvr {

namespace {
const ExportFormatInfo formats[] = {
    {ExportFormat::NetCdf, "netcdf", ".nc", "NetCDF", openNetCdfWriter},
    {ExportFormat::Csv, "csv", ".csv", "CSV", openCsvWriter},
    {ExportFormat::Odv, "odv", ".txt", "ODV spreadsheet", openOdvWriter},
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
void writeInPlace(const QString& path, const QStringList& inputs, bool overwrite, Write write)
{
    checkExportTarget(path, overwrite);
    OutputFile out;
    orThrow(out.open(path, {overwrite, inputs}), path);
    write(out);
    orThrow(out.commit(), path);
}

void requireKnownFamily(const DeploymentData& data)
{
    if (!isValidFamily(data.family))
        throw Error(QStringLiteral("\"%1\" is not a data file of a known instrument family.").arg(data.fileName));
}

// Runs write(writer, qc) with the writer of options.format on the temporary file beside path;
// qc is null unless options ask for quality flags, then it holds the overrides kept beside the
// first input.
template <typename Write>
void exportTo(const QStringList& inputs, const QString& path, const ExportOptions& options, Write write)
{
    checkExportTarget(path, options.overwrite);
    std::optional<ExportQc> qc;
    if (options.qualityFlags) qc.emplace(inputs.first());
    ExportQc* const flags = qc ? &*qc : nullptr;
    writeInPlace(path, inputs, options.overwrite, [&](OutputFile& out) {
        const std::unique_ptr<DeploymentWriter> writer =
            exportFormatInfo(options.format).open(out, path, options, flags);
        write(*writer, flags);
    });
}

// The flags computed on a thread of their own, between the read and the writer's thread: the
// read, the flags and the write each take a core (the read and the write of a NetCDF file are
// of one speed, the CSV text's write is slower than both).
class FlagStage : public DeploymentWriter {
public:
    FlagStage(DeploymentWriter& writer, ExportQc& qc)
        : out_(writer),
          stream_(qc, [this](DeploymentData& block, const BlockFlags& flags) { out_.append(block, flags); })
    {
    }
    void append(const DeploymentData& block, const BlockFlags&) override
    {
        DeploymentData rows = block;  // the stream keeps rows back: a copy of one block
        stream_.add(rows);
    }
    void finish(const DeploymentData& facts) override
    {
        stream_.finish(facts);
        out_.finish(facts);
    }

private:
    WriterThread out_;
    FlagStream stream_;
};

// Where the blocks of rows go: to the writer's thread, through the flags' stage when the export
// has flags.
class BlockSink {
public:
    BlockSink(DeploymentWriter& writer, ExportQc* qc)
    {
        if (qc) stage_ = std::make_unique<FlagStage>(writer, *qc);
        thread_.emplace(stage_ ? *stage_ : writer);
    }
    void add(DeploymentData& block) { thread_->append(block); }
    void finish(const DeploymentData& facts) { thread_->finish(facts); }

private:
    std::unique_ptr<FlagStage> stage_;
    std::optional<WriterThread> thread_;  // stopped before the stage it feeds goes
};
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
    const QString last = names.takeLast();
    return names.isEmpty() ? last : names.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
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
    exportTo({data.fileName}, path, options, [&](DeploymentWriter& writer, ExportQc* qc) {
        if (!qc) {
            writer.append(data, {});
        } else {
            // The rows in one block, flagged as one column.
            DeploymentData rows = data;
            FlagStream stream(*qc,
                              [&](DeploymentData& block, const BlockFlags& flags) { writer.append(block, flags); });
            stream.add(rows);
            stream.finish(data);
        }
        writer.finish(data);
    });
}

void exportFile(const QString& fileName, const QString& path, const ExportOptions& options, DataReadReport& report)
{
    // The target is checked and its temporary file made before the file is read.
    exportTo({fileName}, path, options, [&](DeploymentWriter& writer, ExportQc* qc) {
        BlockSink sink(writer, qc);
        const DeploymentData facts =
            readDeploymentBlocks(fileName, report, ExportBlockRows, [&](DeploymentData& block) { sink.add(block); });
        requireKnownFamily(facts);
        sink.finish(facts);
    });
}

namespace {
// The rows of several files handed on in blocks of ExportBlockRows, as one file's are: a
// writer's first block sets the NetCDF chunks, and a file of a few rows must not make them
// small for the whole series. A full block with nothing before it goes on as it is.
class Reblock {
public:
    explicit Reblock(BlockSink& sink) : sink_(sink) {}
    void add(DeploymentData& block)
    {
        if (pending_.times.empty() && block.rowCount() == ExportBlockRows) {
            sink_.add(block);
            return;
        }
        if (pending_.times.empty()) {
            pending_ = block.facts();
            pending_.values.resize(block.values.size());
        }
        pending_.times.insert(pending_.times.end(), block.times.begin(), block.times.end());
        for (size_t c = 0; c < pending_.values.size(); ++c)
            pending_.values[c].insert(pending_.values[c].end(), block.values[c].begin(), block.values[c].end());
        while (pending_.rowCount() >= ExportBlockRows) handOn(ExportBlockRows);
    }
    void end()
    {
        if (!pending_.times.empty()) handOn(pending_.rowCount());
    }

private:
    void handOn(qsizetype rows)
    {
        DeploymentData out = pending_.facts();
        auto take = [&](std::vector<double>& from, std::vector<double>& to) {
            to.assign(from.begin(), from.begin() + rows);
            from.erase(from.begin(), from.begin() + rows);
        };
        take(pending_.times, out.times);
        out.values.resize(pending_.values.size());
        for (size_t c = 0; c < pending_.values.size(); ++c) take(pending_.values[c], out.values[c]);
        sink_.add(out);
    }

    BlockSink& sink_;
    DeploymentData pending_;
};
}  // namespace

void exportFiles(const QStringList& files, const QString& path, const ExportOptions& options,
                 QList<std::pair<QString, DataReadReport>>& reports)
{
    if (files.isEmpty()) throw Error(QStringLiteral("No data file to export."));
    exportTo(files, path, options, [&](DeploymentWriter& writer, ExportQc* qc) {
        BlockSink sink(writer, qc);
        Reblock blocks(sink);
        SeriesOrder order;
        DeploymentData first;
        for (const QString& file : files) {
            reports.append({file, DataReadReport()});
            order.startFile();
            const DeploymentData facts =
                readDeploymentBlocks(file, reports.back().second, ExportBlockRows, [&](DeploymentData& block) {
                    order.take(block);
                    blocks.add(block);
                });
            requireKnownFamily(facts);
            order.take(facts);
            if (first.fileName.isEmpty())
                first = facts;
            else if (first.serialNumber.isEmpty())
                first.serialNumber = facts.serialNumber;
        }
        blocks.end();
        sink.finish(first);
    });
}

}  // namespace kvr
