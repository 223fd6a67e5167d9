#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

#include "export/DeploymentExport.h"

namespace kvr {

// A campaign for a data server: one NetCDF file per deployment in one folder, and the ERDDAP
// dataset over that folder that a data manager pastes into the server's datasets.xml.

// The deployments among files: each file's numbered set (see numberedSet), once, in the order
// their first file is given.
QList<QStringList> deploymentSets(const QStringList& files);

// The NetCDF file of the deployment whose first file is firstFile: FOLDER/NAME.nc.
QString datasetMemberName(const QString& folder, const QString& firstFile);

// The file name of the ERDDAP fragment in the folder.
inline QString datasetFragmentName() { return QStringLiteral("datasets.xml"); }

struct ErddapFragment {
    QByteArray xml;
    // What ERDDAP needs of a dataset (infoUrl, institution) that neither the files nor the
    // record give: the data manager adds it.
    QStringList missing;
};

// One EDDTableFromNcCFFiles dataset (cdm_data_type TimeSeries) over every .nc file of folder:
// each variable of each of netCdfFiles once, with its source and destination name (latitude,
// longitude, depth and time as ERDDAP wants them, by their standard names), data type, an
// ioos_category and its attributes as the files give them; cdm_timeseries_variables and
// subsetVariables naming the station variable (cf_role timeseries_id) first. Everything is read
// back from the files, so the fragment follows what the NetCDF writer wrote. The dataset's id,
// title and summary come from record where it gives them. Throws kvr::Error naming a file that
// cannot be read or has no station variable.
ErddapFragment erddapDatasetXml(const QStringList& netCdfFiles, const QString& folder, const DeploymentRecord& record);

struct DatasetExport {
    QStringList netCdfFiles;  // one per deployment, in order
    QString fragment;         // folder/datasets.xml
    QStringList missing;      // as ErddapFragment::missing
};

// Writes each deployment among files (deploymentSets) as NetCDF into folder (made when missing)
// as exportFiles does, then the ERDDAP fragment datasets.xml beside them. Every output name is
// checked first: an existing one is refused unless options.overwrite, as are two deployments
// whose files share a name. Each file's read report goes into reports. Throws kvr::Error with
// the reason; the deployments written before a failure stay, the fragment is not written then.
// onWritten is told each file once it is in place.
DatasetExport exportDataset(const QStringList& files, const QString& folder, const ExportOptions& options,
                            QList<std::pair<QString, DataReadReport>>& reports,
                            const std::function<void(const QString&)>& onWritten = {});

}  // namespace kvr
