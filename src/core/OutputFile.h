#pragma once
#include <QFile>
#include <QString>
#include <QStringList>
#include <memory>

#include "core/Platform.h"
#include "core/SafeFile.h"

namespace kvr {

struct OutputOptions {
    // A regular file that has the name may be replaced; otherwise the output fails with
    // Exists, also when the name is taken while the output is being written.
    bool overwrite = false;
    // The files the output is made from: it may be none of them, by whatever name.
    QStringList inputs;
};

// The one way the program writes a file: everything goes to a temporary file beside the
// final name, and the final name gets it only once every byte is written, on the disk and
// closed. Until then an existing file keeps its content; a failure, an interruption (SIGINT,
// SIGTERM, SIGHUP) or a file size limit leaves no temporary behind, and one left by a
// process that was killed is removed by the next output of the same name.
//
// The final name is refused (IsLink, NotRegular) when a symbolic link, dangling or not, a
// folder, FIFO or device has it, and (SameAsInput) when it is one of the inputs.
class OutputFile {
public:
    OutputFile();
    ~OutputFile();  // abandons an output that was not committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Checks the final name and creates the temporary file.
    FileResult open(const QString& path, const OutputOptions& options = {});
    bool isOpen() const { return file_.isOpen(); }
    const QString& path() const { return path_; }
    // For a library that writes by name: the temporary file, which exists while open.
    const QString& temporaryName() const { return temporary_; }

    // Where the content goes. A failed write fails every later one and the commit.
    QIODevice& device();
    // Writes out what is buffered; false when a write failed.
    bool flush();
    // The system's reason for the first failed write; empty while every write succeeded.
    QString writeError() const;

    // Writes out what is buffered, syncs and closes the temporary and gives it the final name:
    // without replacing anything unless overwrite was asked. On failure nothing is left of the
    // output, and a file that had the name is as it was.
    FileResult commit();
    // Removes the temporary file; the final name is left as it was.
    void abandon();

private:
    FileResult check(bool before) const;
    FileResult fail(const FileResult& result);

    class Device;
    QString path_;
    OutputOptions options_;
    QString temporary_;  // the file's name while open: Qt keeps none for a file opened on a descriptor
    QFile file_;
    std::unique_ptr<Device> device_;
    platform::TemporaryWatch watch_ = nullptr;
};

// The temporaries of outputs to path left by processes that no longer run.
QStringList staleTemporaries(const QString& path);

}  // namespace kvr
