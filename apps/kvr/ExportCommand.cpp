/*
 * Runs kvr export: reads the options into ExportOptions, a deployment record and plain keys,
 * refuses combinations that cannot go together, then writes either one NetCDF per deployment plus
 * an ERDDAP fragment with --dataset, or one output from one or several FILEs. Each file's rejected
 * lines go to standard error under its name, also when the export fails, and each written file's
 * name goes to standard output.
 */
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

#include "CommandLine.h"
#include "Commands.h"
#include "core/Error.h"
#include "export/DeploymentExport.h"
#include "export/ErddapDataset.h"
#include "export/ExportText.h"
#include "qc/QcOverrides.h"

int cmdExport(const QStringList& args)
{
    kvr::ExportOptions options;
    QString out;
    QStringList files;
    QString dataset;
    QString deployment;
    // Plain options are kept in the order given and applied after the record is read, so they
    // override it wherever --deployment stands on the line.
    QList<std::pair<kvr::RecordKey, double>> plain;
    CommandLine("export")
        .value("--format",
               [&](const OptionValue& v) {
                   const auto format = kvr::exportFormatNamed(v.text);
                   if (!format) throw kvr::Error(QStringLiteral("--format must be %1").arg(kvr::exportFormatNames()));
                   options.format = *format;
               })
        .value("-o", [&](const OptionValue& v) { out = v.text; })
        .value("--deployment", [&](const OptionValue& v) { deployment = v.text; })
        .value("--lat",
               [&](const OptionValue& v) {
                   plain.append({kvr::RecordKey::Latitude, v.number(-90, 90)});
               })
        .value("--lon",
               [&](const OptionValue& v) {
                   // Longitude accepts -180 to 360, so both the -180..180 and the 0..360
                   // conventions pass.
                   plain.append({kvr::RecordKey::Longitude, v.number(-180, 360)});
               })
        .value("--depth",
               [&](const OptionValue& v) {
                   plain.append({kvr::RecordKey::Depth, v.number(-20, 12000)});
               })
        .value("--utc-offset",
               [&](const OptionValue& v) {
                   plain.append({kvr::RecordKey::UtcOffsetHours, v.number(-14, 14)});
               })
        .flag("--overwrite", [&] { options.overwrite = true; })
        .flag("--qc", [&] { options.qualityFlags = true; })
        .value("--dataset", [&](const OptionValue& v) { dataset = v.text; })
        .file([&](const QString& name) { files.append(name); })
        .read(args);
    // The row allows any number of FILEs, zero included, so an export without FILE is caught here.
    if (files.isEmpty()) throw UsageError();
    if (!dataset.isEmpty() && !out.isEmpty())
        throw kvr::Error(QStringLiteral("--dataset names a folder; -o is not used with it"));
    if (!dataset.isEmpty() && options.format != kvr::ExportFormat::NetCdf)
        throw kvr::Error(QStringLiteral("--dataset writes NetCDF; --format is not used with it"));
    if (!deployment.isEmpty()) {
        // A record that is not there is a mistyped name, not an empty record.
        if (!QFileInfo(deployment).isFile())
            throw kvr::Error(QStringLiteral("The deployment record \"%1\" is not a file.").arg(deployment));
        options.record = kvr::DeploymentRecord::read(deployment);
    }
    // The plain options stand for single keys of the record, and win over it.
    for (const auto& [key, value] : plain) options.record.set(key, QString::fromLatin1(kvr::shortestNumberText(value)));
    // The history records the arguments exactly as given, joined by spaces.
    options.history = QStringLiteral("kvr export ") + args.join(QLatin1Char(' '));
    // Lines of the overrides file that cannot be read are left out of the aggregate, as kvr qc
    // leaves them out: said before the export.
    if (options.qualityFlags && dataset.isEmpty())
        printOverrideProblems(files.first(), kvr::qc::readOverrides(files.first()).problems);

    // Each file's rejects under its own name, also when a later file fails.
    QList<std::pair<QString, kvr::DataReadReport>> reports;
    auto printAll = [&] {
        for (const auto& [name, report] : reports) printRejects(name, report);
    };
    // Flushed at once so a caller reading standard output sees each name as soon as it is printed.
    auto written = [](const QString& name) {
        std::printf("%s\n", name.toLocal8Bit().constData());
        std::fflush(stdout);
    };
    // Only NetCDF checks the record for attributes a data centre needs; CSV and ODV say nothing.
    auto sayMissing = [&] {
        if (options.format != kvr::ExportFormat::NetCdf) return;
        const QString missing =
            kvr::missingAttributesText(options.record, QStringLiteral("give them with --deployment FILE"));
        if (!missing.isEmpty()) std::fprintf(stderr, "%s\n", missing.toLocal8Bit().constData());
    };
    try {
        if (!dataset.isEmpty()) {
            const kvr::DatasetExport result = kvr::exportDataset(files, dataset, options, reports, written);
            printAll();
            sayMissing();
            // Attributes ERDDAP still lacks are only reported; the export still ends with status
            // 0.
            if (!result.missing.isEmpty())
                std::fprintf(stderr, "%s: ERDDAP also needs %s, which the deployment record does not give\n",
                             result.fragment.toLocal8Bit().constData(),
                             result.missing.join(QStringLiteral(" and ")).toLocal8Bit().constData());
            return 0;
        }
        // Without -o the name comes from the first FILE and the format, with .nc, .csv or .txt
        // added.
        if (out.isEmpty()) out = kvr::defaultExportName(files.first(), options.format);
        if (files.size() == 1) {
            // The report is appended before exportFile fills it, so a throw still leaves it for
            // printAll.
            reports.append({files.first(), kvr::DataReadReport()});
            kvr::exportFile(files.first(), out, options, reports.first().second);
        } else {
            kvr::exportFiles(files, out, options, reports);
        }
    } catch (...) {
        // Rejects gathered so far are printed before the error goes on to the caller.
        printAll();
        throw;
    }
    printAll();
    sayMissing();
    written(out);
    return 0;
}
