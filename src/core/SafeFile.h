#pragma once
#include <QFile>
#include <QString>

namespace kvr {

// Opening the files the program writes so that a write never escapes through a symbolic link,
// never waits on a FIFO and never replaces a file it was not meant to replace:
//   - a final symbolic link is never followed for writing; a name that is one, dangling or
//     not, is refused (IsLink);
//   - a file that is new is created exclusively (O_CREAT|O_EXCL), so a name that appears in
//     the meantime is not taken over;
//   - only regular files are opened; a folder, FIFO, device or socket is refused at once
//     (NotRegular), without waiting for the other end of a FIFO.
// A whole output (a translation, an export, a picture, a settings file) goes through
// OutputFile, which builds on these.
// Each call opens `file` on success and otherwise leaves it closed and returns a message that
// names the file. Every file is opened on a descriptor, by the system's bytes of its name (Qt
// would lose a name that is not UTF-8): the QFile keeps no name, the caller keeps it.

enum class FileStatus {
    Opened,       // done
    Exists,       // the name is taken and the call may not replace it
    IsLink,       // the name is a symbolic link
    NotRegular,   // a folder, FIFO, device or socket has the name
    SameAsInput,  // the name is (by whatever name) a file the output is made from
    Failed        // the system refused: folder missing, no permission, disk full, ...
};

struct FileResult {
    FileStatus status = FileStatus::Opened;
    QString message;  // empty when Opened
    bool ok() const { return status == FileStatus::Opened; }
    // Throws kvr::Error with the message unless ok.
    void orThrow() const;
};

// Creates path as a new, empty file open for writing: "create exclusively; if the name is
// taken, report it". Exists when a regular file has the name, IsLink when a link has it
// (dangling or not), NotRegular when a folder, FIFO, ... has it.
FileResult createNew(QFile& file, const QString& path, QIODevice::OpenMode extra = {});

// Opens path for writing from its start: a missing file is created exclusively; an existing
// regular file is replaced by a new, empty one when overwrite is true (its name removed, then
// created exclusively again) and reported as Exists otherwise.
FileResult openForWrite(QFile& file, const QString& path, bool overwrite, QIODevice::OpenMode extra = {});

// Opens an existing regular file for reading and writing without emptying it, or creates it
// exclusively when missing.
FileResult openForUpdate(QFile& file, const QString& path);

// Opens path for reading. A link is followed (reading through one harms nothing), but only a
// regular file is read: anything else is NotRegular at once. A missing file is Failed.
FileResult openForRead(QFile& file, const QString& path);

// Whether a file may be put in place at path: Opened when the name is free or a regular file
// has it, IsLink or NotRegular otherwise.
FileResult checkReplaceable(const QString& path);

}  // namespace kvr
