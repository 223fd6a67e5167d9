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
// name made absolute against the current folder and cleaned, by its text alone: Qt's file
// information would lose a name that is not UTF-8.
QString absoluteFileName(const QString& name);
// The arguments after the program's name, each read as a file name is: Qt's own list would
// lose a file name that is not UTF-8. Call it once the application object has taken Qt's
// options out of argv.
QStringList arguments(int argc, char** argv);

// What a name is, without following a final symbolic link.
enum class EntryKind { Missing, Regular, Link, Folder, Other };
EntryKind entryKind(const QString& path);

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
void closeDescriptor(int fd);
// Writes what the system holds of the file to the disk; false when that fails.
bool syncToDisk(int fd);
bool isLinkError(int error);

// Renames from onto to, replacing a file that has the name (a link is replaced itself, not
// followed). Empty on success, else the system's text.
QString renameReplacing(const QString& from, const QString& to);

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
