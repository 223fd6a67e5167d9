#pragma once
#include "export/DeploymentWriter.h"

namespace kvr {

// Ocean Data View's generic spreadsheet, tab-separated: "//" comment lines declaring a time
// series and carrying every key the deployment record gives ("//key: value"), a heading line of
// the metavariables (Cruise, Station, Type, yyyy-mm-ddThh:mm:ss.sss, Longitude [degrees_east],
// Latitude [degrees_north], Bot. Depth [m]), "Depth [m]" when the record gives the instrument's
// depth, and one "CAPTION [UNIT]" per channel; then one line per row. Cruise is the record's
// project (else the data file's name), Station its platform_name (else the instrument); Type "*"
// lets ODV decide. Times are UTC with milliseconds; an empty field is a value ODV misses. A
// channel with quality flags has a "QV:SEADATANET" column after its own: the aggregate flag on
// SeaDataNet's scale (seaDataNetFlag).
// A QARTOD flag on SeaDataNet's scale: pass 1 (good), not evaluated 0 (no quality control),
// suspect 3 (probably bad), fail 4 (bad), missing 9.
char seaDataNetFlag(quint8 qartod);

std::unique_ptr<DeploymentWriter> openOdvWriter(OutputFile& out, const QString& shownName, const ExportOptions& options,
                                                const ExportQc* qc);

}  // namespace kvr
