#pragma once
#include <QString>
#include <memory>

#include "export/DeploymentExport.h"

namespace kvr {

class OutputFile;

// Takes a file's rows block by block, in file order, and ends the file with what only the
// whole file tells. One per format, each in a file pair of its own.
class DeploymentWriter {
public:
    virtual ~DeploymentWriter() = default;
    virtual void append(const DeploymentData& block) = 0;
    // facts: the file's name, family and channels (no rows needed).
    virtual void finish(const DeploymentData& facts) = 0;
};

// A writer into the temporary file of out; shownName is the name the operator knows it by.
using OpenWriter = std::unique_ptr<DeploymentWriter> (*)(OutputFile& out, const QString& shownName,
                                                         const ExportOptions& options);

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
