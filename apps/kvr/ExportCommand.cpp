#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

#include "CommandLine.h"
#include "Commands.h"
#include "core/Error.h"
#include "export/DeploymentExport.h"
#include "export/ExportText.h"

int cmdExport(const QStringList& args)
{
    kvr::ExportOptions options;
    QString out;
    QString file;
    QString deployment;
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
        .file([&](const QString& name) { file = name; })
        .read(args);
    if (file.isEmpty()) throw UsageError();
    if (!deployment.isEmpty()) {
        // A record that is not there is a mistyped name, not an empty record.
        if (!QFileInfo(deployment).isFile())
            throw kvr::Error(QStringLiteral("The deployment record \"%1\" is not a file.").arg(deployment));
        options.record = kvr::DeploymentRecord::read(deployment);
    }
    // The plain options stand for single keys of the record, and win over it.
    for (const auto& [key, value] : plain) options.record.set(key, QString::fromLatin1(kvr::shortestNumberText(value)));
    if (out.isEmpty()) out = kvr::defaultExportName(file, options.format);
    options.history = QStringLiteral("kvr export ") + args.join(QLatin1Char(' '));

    kvr::DataReadReport report;
    try {
        kvr::exportFile(file, out, options, report);
    } catch (...) {
        printRejects(file, report);
        throw;
    }
    printRejects(file, report);
    if (options.format == kvr::ExportFormat::NetCdf) {
        const QString missing =
            kvr::missingAttributesText(options.record, QStringLiteral("give them with --deployment FILE"));
        if (!missing.isEmpty()) std::fprintf(stderr, "%s\n", missing.toLocal8Bit().constData());
    }
    std::printf("%s\n", out.toLocal8Bit().constData());
    return 0;
}
