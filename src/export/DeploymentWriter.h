#pragma once
#include <QString>
#include <memory>
#include <vector>

#include "export/DeploymentExport.h"
#include "qc/QcColumns.h"

namespace kvr {

class ExportQc;
class OutputFile;

// The quality flags of a block's rows: one entry per channel when the export has flags (a
// channel without them has empty columns), none when it has not.
using BlockFlags = std::vector<qc::ChannelFlags>;

// Takes a file's rows block by block, in file order, and ends the file with what only the
// whole file tells. One per format, each in a file pair of its own.
class DeploymentWriter {
public:
    virtual ~DeploymentWriter() = default;
    virtual void append(const DeploymentData& block, const BlockFlags& flags) = 0;
    // facts: the file's name, family and channels (no rows needed).
    virtual void finish(const DeploymentData& facts) = 0;
};

// A writer into the temporary file of out; shownName is the name the operator knows it by. qc,
// when the export has flags, names the flagged channels by the time the first block or the
// facts come.
using OpenWriter = std::unique_ptr<DeploymentWriter> (*)(OutputFile& out, const QString& shownName,
                                                         const ExportOptions& options, const ExportQc* qc);

// One row per format: a new format is a writer's file pair and a row here.
struct ExportFormatInfo {
    ExportFormat format;
    const char* name;       // as --format takes it
    const char* extension;  // added to the source's name by default
    const char* caption;    // the save dialog's filter: "CAPTION (*EXTENSION)"
    OpenWriter open;
};

const ExportFormatInfo& exportFormatInfo(ExportFormat format);

}  // namespace kvr
