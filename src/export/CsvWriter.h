#pragma once
#include "export/DeploymentWriter.h"

namespace kvr {

// A heading line of captions with their units, then one line per row: the time in UTC (ISO
// 8601) and each channel's value in its shortest exact text, empty where there is none. A
// channel with quality flags has a column "CAPTION QARTOD flag" after its own: the aggregate
// flag (1 pass, 2 not evaluated, 3 suspect, 4 fail, 9 missing).
std::unique_ptr<DeploymentWriter> openCsvWriter(OutputFile& out, const QString& shownName, const ExportOptions& options,
                                                const ExportQc* qc);

}  // namespace kvr
