/*
 * Opens files on descriptors from the platform layer and hands them to QFile, turning each failure
 * into a FileResult whose status tells a link, a non-regular file, a taken name or a system
 * refusal apart. Every successful open ends in adopt, which closes the descriptor itself when it
 * refuses it; refusal and failure build the messages. createNew underlies openForWrite, which
 * removes and recreates an existing file, and openForUpdate, which creates a missing file and then
 * opens it again for reading and writing.
 */
#include "core/SafeFile.h"

#include <QDir>
#include <QFileInfo>

#include "core/Error.h"
#include "core/Platform.h"

namespace kvr {

namespace {
using platform::EntryKind;

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

// Only Link gets its own message; every other kind, Folder and Other alike, is reported as
// NotRegular.
FileResult refusal(EntryKind kind, const QString& path, bool writing)
{
    if (kind == EntryKind::Link)
        return {FileStatus::IsLink,
                QStringLiteral("%1 is a symbolic link: the program does not write through links.").arg(shown(path))};
    return {FileStatus::NotRegular,
            QStringLiteral("%1 is not a regular file: it was not %2.")
                .arg(shown(path), writing ? QStringLiteral("written") : QStringLiteral("read"))};
}

// Hands an open descriptor to file; a descriptor of anything but a regular file is refused.
FileResult adopt(QFile& file, const QString& path, platform::Descriptor d, QIODevice::OpenMode mode, bool writing)
{
    // Closed here because the QFile never took it: a FIFO or device, opened without waiting, is
    // refused only now.
    if (!d.regular) {
        platform::closeDescriptor(d.fd);
        return refusal(EntryKind::Other, path, writing);
    }
    // With AutoCloseHandle the QFile owns the descriptor once open succeeds, so closing the QFile
    // closes it; when open fails it is closed here instead.
    if (!file.open(d.fd, mode, QFileDevice::AutoCloseHandle)) {
        platform::closeDescriptor(d.fd);
        return {FileStatus::Failed, QStringLiteral("Cannot open %1: %2").arg(shown(path), file.errorString())};
    }
    return {};
}

// Why an open of path failed: a link or non-regular file has the name, or the system said no.
FileResult failure(const QString& path, const platform::Descriptor& d, bool writing, const char* verb)
{
    const EntryKind kind = platform::entryKind(path);
    // A link is recognised from either the system's error number or a fresh look at the name.
    if (platform::isLinkError(d.error) || kind == EntryKind::Link) return refusal(EntryKind::Link, path, writing);
    if (kind == EntryKind::Folder || kind == EntryKind::Other) return refusal(kind, path, writing);
    return {FileStatus::Failed, QStringLiteral("Cannot %1 %2: %3").arg(QLatin1String(verb), shown(path), d.errorText)};
}
}  // namespace

void FileResult::orThrow() const
{
    if (!ok()) throw Error(message);
}

FileResult createNew(QFile& file, const QString& path, QIODevice::OpenMode extra)
{
    const platform::Descriptor d = platform::createDescriptor(path);
    if (d.fd >= 0) return adopt(file, path, d, QIODevice::WriteOnly | extra, true);
    // The name is looked at again only to say why creation failed; Missing falls through to Failed
    // with the system's text, as when the folder is missing.
    const EntryKind kind = platform::entryKind(path);
    if (kind == EntryKind::Link || kind == EntryKind::Folder || kind == EntryKind::Other)
        return refusal(kind, path, true);
    if (kind == EntryKind::Regular) return {FileStatus::Exists, QStringLiteral("%1 already exists.").arg(shown(path))};
    return {FileStatus::Failed, QStringLiteral("Cannot create %1: %2").arg(shown(path), d.errorText)};
}

FileResult openForWrite(QFile& file, const QString& path, bool overwrite, QIODevice::OpenMode extra)
{
    FileResult created = createNew(file, path, extra);
    // Only Exists with overwrite true goes on; Opened, refusals and failures are returned as they
    // are.
    if (created.status != FileStatus::Exists || !overwrite) return created;
    // The old file goes and a new one takes its name: removing a name never follows a link,
    // and the new file is again created exclusively.
    const QString error = platform::removeFile(path);
    // A remove error with the name already gone is not treated as a failure; creation goes on.
    if (!error.isEmpty() && platform::entryKind(path) != EntryKind::Missing)
        return {FileStatus::Failed, QStringLiteral("Cannot replace %1: %2").arg(shown(path), error)};
    // If the name is taken again between the remove and this create, the result is Exists rather
    // than a takeover.
    return createNew(file, path, extra);
}

FileResult openForUpdate(QFile& file, const QString& path)
{
    // followLink false: a final link makes the open fail, and failure() then reports it as IsLink.
    const platform::Descriptor d = platform::openDescriptor(path, platform::Access::ReadWrite, false);
    if (d.fd >= 0) return adopt(file, path, d, QIODevice::ReadWrite, true);
    // Anything that has the name but could not be opened is explained by failure(); only a missing
    // name is created.
    if (platform::entryKind(path) != EntryKind::Missing) return failure(path, d, true, "open");
    FileResult created = createNew(file, path);
    if (!created.ok()) return created;
    // Reopened for reading too: createNew opens for writing only.
    file.close();
    // The second call finds the new regular file and opens it read-write through the same checks
    // as any existing file.
    return openForUpdate(file, path);
}

FileResult openForRead(QFile& file, const QString& path)
{
    const platform::Descriptor d = platform::openDescriptor(path, platform::Access::Read, true);
    if (d.fd < 0) {
        const QFileInfo info(path);
        // A failed open of something that exists but is not a file is NotRegular; a missing file
        // is Failed with the system's text.
        if (info.exists() && !info.isFile()) return refusal(EntryKind::Other, path, false);
        return {FileStatus::Failed, QStringLiteral("Cannot open %1: %2").arg(shown(path), d.errorText)};
    }
    return adopt(file, path, d, QIODevice::ReadOnly, false);
}

FileResult checkReplaceable(const QString& path)
{
    const EntryKind kind = platform::entryKind(path);
    // Kinds come from entryKind without following a final link, so a dangling link counts as Link
    // and is refused.
    if (kind == EntryKind::Missing || kind == EntryKind::Regular) return {};
    return refusal(kind, path, true);
}

}  // namespace kvr
