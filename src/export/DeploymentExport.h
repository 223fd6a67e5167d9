#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

#include "datafiles/DeploymentData.h"
#include "export/DeploymentRecord.h"

namespace kvr {

enum class ExportFormat { NetCdf, Csv, Odv };

struct ExportOptions {
    ExportFormat format = ExportFormat::NetCdf;
    // What a data centre must know of the deployment (position, clock, people, licence).
    DeploymentRecord record;
    bool overwrite = false;
    QString history;  // what made the file (the command line), for the history attribute
    // QARTOD flags beside every channel that has limits in Setup/qc.ini: NetCDF gets each test's
    // and the aggregate as variables, CSV and ODV the aggregate as a column. The operator's
    // overrides kept beside the data file (a numbered set's first) go into the aggregate and,
    // in NetCDF, into the history.
    bool qualityFlags = false;

    std::optional<double> latitude() const { return record.number(RecordKey::Latitude); }    // degrees north
    std::optional<double> longitude() const { return record.number(RecordKey::Longitude); }  // degrees east
    std::optional<double> depth() const { return record.number(RecordKey::Depth); }          // metres, positive down
    // The instrument's clock minus UTC; times are written as UTC.
    double utcOffsetHours() const { return record.number(RecordKey::UtcOffsetHours).value_or(0); }
};

// The format --format names ("netcdf", "csv", "odv"), and those names as "a, b or c" for a
// message.
std::optional<ExportFormat> exportFormatNamed(const QString& name);
QString exportFormatNames();

// The windows' save dialog: "NetCDF (*.nc);;CSV (*.csv);;...", one filter per format, and the format
// its answer asks for: one after the first whose extension ends path or whose filter was chosen,
// else the first.
QString exportSaveFilters();
ExportFormat exportFormatForSave(const QString& path, const QString& chosenFilter);

// The name the export of source gets by default: the same name with the format's extension
// (".nc", ".csv", ".txt") added.
QString defaultExportName(const QString& source, ExportFormat format);

// Writes data to path: NetCDF-4 classic model following CF-1.8 (featureType timeSeries),
// ACDD-1.3 and the IOOS metadata profile 1.2, CSV, or ODV's generic spreadsheet. The file is
// written under a temporary name beside path and put in place only when complete; an existing
// path is refused unless options.overwrite, and a link, folder or FIFO at path always. Throws
// kvr::Error with the reason; no file is left under path then.
void exportDeployment(const DeploymentData& data, const QString& path, const ExportOptions& options);

// Reads fileName (as readDeployment reads it, rejects into report) and writes its export to
// path in one pass, each block of rows written while the next is read: a file of any length
// goes through in little memory. Fails, leaving no file under path, as exportDeployment does.
void exportFile(const QString& fileName, const QString& path, const ExportOptions& options, DataReadReport& report);

// The files of one deployment (a translated log's numbered files, see numberedSet), in time
// order, written to path as one series in one pass: the rows in the order given, block by block
// in little memory as exportFile writes one file. Each file's read report goes into reports with
// the file's name, one entry per file read, also when the export fails. Refused with the two
// files named, leaving no file under path, when a file starts before the one before it ends or
// holds other channels (see SeriesOrder); otherwise fails as exportFile does.
void exportFiles(const QStringList& files, const QString& path, const ExportOptions& options,
                 QList<std::pair<QString, DataReadReport>>& reports);

// Rows per block of exportFile, and the longest chunk of a NetCDF variable along time.
constexpr qsizetype ExportBlockRows = 65536;

// Refuses path before any work: it exists and overwrite is false, or a link, folder or FIFO
// has the name. Throws kvr::Error.
void checkExportTarget(const QString& path, bool overwrite);

// Seconds since 1970 of the instrument's clock as UTC.
inline double utcSeconds(double clockSeconds, double utcOffsetHours) { return clockSeconds - utcOffsetHours * 3600.0; }

// "2023-02-01T12:00:00Z", with ".zzz" when the time has milliseconds.
QString isoUtcText(double utcSeconds);

// The shortest text that reads back as v ("12.47" for the value read from "12.470").
QByteArray shortestNumberText(double v);

}  // namespace kvr
