#pragma once
#include "export/DeploymentWriter.h"

namespace kvr {

// A heading line of captions with their units, then one line per row: the time in UTC (ISO
// 8601) and each channel's value in its shortest exact text, empty where there is none.
std::unique_ptr<DeploymentWriter> openCsvWriter(OutputFile& out, const QString& shownName,
                                                const ExportOptions& options);

}  // namespace kvr
