#include <QCoreApplication>
#include <cstdio>

#include "CommandHelp.h"
#include "Commands.h"
#include "OptionValues.h"
#include "core/Error.h"
#include "export/DeploymentExport.h"

int cmdExport(const QStringList& args)
{
    kvr::ExportOptions options;
    QString out;
    QString file;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--format")) {
            const QString f = textOption(args, i, a);
            if (f == QLatin1String("netcdf"))
                options.format = kvr::ExportFormat::NetCdf;
            else if (f == QLatin1String("csv"))
                options.format = kvr::ExportFormat::Csv;
            else
                throw kvr::Error(QStringLiteral("--format must be netcdf or csv"));
        } else if (a == QLatin1String("-o")) {
            out = textOption(args, i, a);
        } else if (a == QLatin1String("--lat")) {
            options.latitude = numberOption(args, i, a, -90, 90);
        } else if (a == QLatin1String("--lon")) {
            options.longitude = numberOption(args, i, a, -180, 360);
        } else if (a == QLatin1String("--depth")) {
            options.depth = numberOption(args, i, a, -20, 12000);
        } else if (a == QLatin1String("--utc-offset")) {
            options.utcOffsetHours = numberOption(args, i, a, -14, 14);
        } else if (a == QLatin1String("--overwrite")) {
            options.overwrite = true;
        } else if (a.startsWith(QLatin1Char('-')) || !file.isEmpty()) {
            throw kvr::Error(QStringLiteral("export: unexpected argument \"%1\"").arg(a));
        } else {
            file = a;
        }
    }
    if (file.isEmpty()) {
        std::fputs(qPrintable(usageLine("export")), stderr);
        return 2;
    }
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
    std::printf("%s\n", out.toLocal8Bit().constData());
    return 0;
}
