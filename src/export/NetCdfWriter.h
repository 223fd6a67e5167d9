#pragma once
#include "export/DeploymentWriter.h"

namespace kvr {

// NetCDF-4 classic model following CF-1.8 (featureType timeSeries), ACDD-1.3 and the IOOS
// metadata profile 1.2 (ERDDAP takes it as a TimeSeries dataset), written through libnetcdf
// into the temporary file of out.
std::unique_ptr<DeploymentWriter> openNetCdfWriter(OutputFile& out, const QString& shownName,
                                                   const ExportOptions& options, const ExportQc* qc);

}  // namespace kvr
