#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

// Everything that differs between operating systems: the few system calls that Qt does not
// offer (opening a file without following a final symbolic link and without blocking on a
// FIFO, and a rename that replaces its target), and the default folder and serial devices.
// SafeFile and the settings writer build on the calls; nothing else calls the system for files.
namespace kvr::platform {

// A file name as the program holds it and as the system's bytes. UTF-8, except that a byte
// which is no part of valid UTF-8 (a name written in Latin-1, say) is held as U+DC80 + byte and
// given back as that byte: Qt's own conversion makes it U+FFFD, and the file can no longer be
// named. Every call below names files this way.
QString fileNameFromBytes(QByteArrayView bytes);
QByteArray fileNameBytes(QStringView name);
// A name as a person reads it: a byte held as an escape is shown as the Latin-1 letter it most
// often stands for (E9 as "é"). For showing only; the name itself stays as it is held.
QString fileNameForDisplay(QStringView name);
// name made absolute against folder (the current folder when not given) and cleaned, by its
// text alone: Qt's file information would lose a name that is not UTF-8.
QString absoluteFileName(const QString& name, const QString& folder);
QString absoluteFileName(const QString& name);
// The process's current folder, and a change of it (false when the system refuses).
QString currentFolder();
bool setCurrentFolder(const QString& path);
// The arguments after the program's name, each read as a file name is: Qt's own list would
// lose a file name that is not UTF-8. Call it once the application object has taken Qt's
// options out of argv.
QStringList arguments(int argc, char** argv);

// What a name is, without following a final symbolic link.
enum class EntryKind { Missing, Regular, Link, Folder, Other };
EntryKind entryKind(const QString& path);

// What a name leads to, following links, for a listing of a folder.
struct EntryStatus {
    bool exists = false;  // false for a dangling link too
    bool folder = false;
    qint64 size = -1;     // bytes of a regular file, else -1
    qint64 modified = 0;  // milliseconds since 1970 UTC
};
EntryStatus entryStatus(const QString& path);

enum class Access { Read, ReadWrite };

struct Descriptor {
    int fd = -1;           // -1 on failure
    bool regular = false;  // the open object is a regular file
    int error = 0;         // the system's error number on failure
    QString errorText;     // the system's text for it
};

// Opens an existing path. With followLink false a final symbolic link fails (error ELOOP
// where the system tells, otherwise detected beforehand). Never waits for a FIFO's other end;
// the descriptor is close-on-exec. A descriptor of anything but a regular file is returned as
// it is, for the caller to refuse.
Descriptor openDescriptor(const QString& path, Access access, bool followLink);
// Creates path as a new file open for writing: never through a final symbolic link and never
// on a name that is taken (a dangling link too), close-on-exec, with the permissions a new file
// gets.
Descriptor createDescriptor(const QString& path);
void closeDescriptor(int fd);
// Gives the open file the permission bits of the file path names, if there is one.
void copyPermissions(int fd, const QString& path);
// Removes the name path (a link itself, never what it points to). Empty on success, else the
// system's text.
QString removeFile(const QString& path);
// Makes path a folder, with every folder above it that is missing; true when it is one.
bool makeFolders(const QString& path);
// The names of the entries in folder that begin with prefix, "." and ".." left out, as the
// program holds names.
QStringList folderEntries(const QString& folder, QStringView prefix = {});
// Writes what the system holds of the file to the disk; false when that fails.
bool syncToDisk(int fd);
bool isLinkError(int error);

// Renames from onto to, replacing a file that has the name (a link is replaced itself, not
// followed). Empty on success, else the system's text.
QString renameReplacing(const QString& from, const QString& to);

// Renames from onto to only while no entry has the name to, in one step: of two writers that
// race for a name, the later one fails. Empty on success, else the system's text; exists is
// set when the name was taken.
QString renameNoReplace(const QString& from, const QString& to, bool& exists);

// What makes a file itself, whatever name it is reached by (device and inode where the system
// has them), following links. Invalid when the path cannot be looked at.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    bool valid = false;
    bool sameFile(const FileIdentity& other) const
    {
        return valid && other.valid && device == other.device && inode == other.inode;
    }
};
FileIdentity fileIdentity(const QString& path);

// False only when the system says no process has the id; true when it cannot tell.
bool processRunning(qint64 pid);

// Points every descriptor of this process that is open on path's file at the null device:
// writes through them go nowhere, and the file's space comes free once its name is removed.
// For a library that cannot close a file it failed to write. Does nothing where the system
// cannot.
void detachDescriptors(const QString& path);

// Temporary files that an interruption (SIGINT, SIGTERM, SIGHUP) removes before the process
// ends as the signal says; the names are kept where a signal handler can reach them. A file
// size limit makes the write fail (as a full disk does) instead of ending the process, so the
// writer removes its temporary itself. Where the system has no such signals, nothing is kept.
using TemporaryWatch = void*;
TemporaryWatch watchTemporary(const QString& path);
void forgetTemporary(TemporaryWatch watch);

// The account's home folder, by its bytes where the system names it so ($HOME): Qt's own
// reading would lose a name that is not UTF-8.
QString homeFolder();
// The program's root folder when KVR_STUDIO_HOME is not set.
QString defaultRootFolder();
// True when the system refuses this account reading and writing path for lack of permission
// (not when the path is missing or busy). Always false where the system cannot tell.
bool accessDenied(const QString& path);
// Where the system lists its USB serial adapters by their own names (links to the devices);
// empty where it keeps no such folder.
QString defaultSerialByIdFolder();

// The device of COMn when the port map names none; empty where the system has no default.
QString defaultSerialDevice(int n);

}  // namespace kvr::platform
