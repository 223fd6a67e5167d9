/*
 * Puts the file-system and process calls the program needs behind one interface, with a Windows
 * branch and a POSIX branch. File names cross between Qt strings and system bytes through
 * fileNameFromBytes and fileNameBytes. These turn each byte that is not part of valid UTF-8 into a
 * lone low surrogate and back again, so any byte name survives the round trip. On POSIX a
 * lock-free list holds the names of temporary files, which a SIGINT, SIGTERM or SIGHUP handler
 * unlinks before the process ends. watchTemporary installs those handlers on its first call, and
 * forgetTemporary frees a list entry for reuse.
 */
#include "core/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <mutex>
#endif

namespace kvr::platform {

namespace {
QString systemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// A failed Descriptor has fd -1, which closeDescriptor ignores, and is not regular; it also
// carries the error number and the system's text for it.
Descriptor failedOpen(int error) { return {-1, false, error, systemText(error)}; }

// Byte 0x80..0xFF becomes U+DC80..U+DCFF; a byte below 0x80 is valid UTF-8 on its own and is never
// escaped.
constexpr char16_t escapeBase = 0xDC00;  // + a byte of 0x80..0xFF that is no part of UTF-8

// Length of the valid UTF-8 sequence at bytes[i], 0 when there is none.
int utf8Length(QByteArrayView bytes, qsizetype i)
{
    const auto at = [&](qsizetype k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char b = at(i);
    if (b < 0x80) return 1;
    // The lead byte decides the length: 110xxxxx gives 2, 1110xxxx gives 3, 11110xxx gives 4; a
    // continuation byte or 0xF8..0xFF as a lead gives 0.
    const int length = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || i + length > bytes.size()) return 0;
    // 0x7F >> length keeps the lead's payload bits, for example 0x7F >> 3 = 0x0F, the four x bits
    // of 1110xxxx.
    char32_t c = b & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        if ((at(i + k) & 0xC0) != 0x80) return 0;
        c = (c << 6) | (at(i + k) & 0x3F);
    }
    static constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    // Overlong forms, values above U+10FFFF and surrogates are refused: C0 80 decodes to 0, below
    // least[2] = 0x80, so each of its two bytes is escaped on its own.
    if (c < least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return length;
}

// Only U+DC80..U+DCFF count as escapes, because bytes below 0x80 are never escaped.
bool isEscape(char16_t c) { return c >= escapeBase + 0x80 && c <= escapeBase + 0xFF; }

// POSIX calls take the name as bytes; the Windows branch passes UTF-16 instead and does not use
// this.
[[maybe_unused]] QByteArray systemName(const QString& path) { return fileNameBytes(path); }
}  // namespace

// Joins a relative name to folder and folds "." and ".." in the text alone, without touching the
// disk, so links are not resolved: "a/../b" under "/x" becomes "/x/b".
QString absoluteFileName(const QString& name, const QString& folder)
{
    return QDir::cleanPath(QDir::isAbsolutePath(name) ? name : folder + QLatin1Char('/') + name);
}

QString absoluteFileName(const QString& name) { return absoluteFileName(name, currentFolder()); }

// argv[0] is skipped; each argument goes through fileNameFromBytes, so a byte name that is not
// UTF-8 can still be opened.
QStringList arguments(int argc, char** argv)
{
    QStringList out;
    for (int i = 1; i < argc; ++i) out.append(fileNameFromBytes(argv[i]));
    return out;
}

QString fileNameFromBytes(QByteArrayView bytes)
{
    QString out;
    out.reserve(bytes.size());
    qsizetype run = 0;  // start of the valid stretch not yet decoded
    for (qsizetype i = 0; i < bytes.size();) {
        const int length = utf8Length(bytes, i);
        if (length > 0) {
            i += length;
            continue;
        }
        // The valid stretch before the bad byte is flushed first, so it is decoded whole and not
        // byte by byte.
        out += QString::fromUtf8(bytes.sliced(run, i - run));
        out += QChar(char16_t(escapeBase + static_cast<unsigned char>(bytes[i])));
        run = ++i;
    }
    out += QString::fromUtf8(bytes.sliced(run));
    return out;
}

QByteArray fileNameBytes(QStringView name)
{
    QByteArray out;
    qsizetype run = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        // An escape is a low surrogate without its high one before it.
        if (!isEscape(name[i].unicode()) || (i > 0 && name[i - 1].isHighSurrogate())) continue;
        out += name.sliced(run, i - run).toUtf8();
        out += char(name[i].unicode() - escapeBase);
        run = i + 1;
    }
    out += name.sliced(run).toUtf8();
    return out;
}

// Each escaped byte becomes the Latin-1 character of the same value, so 0xE9 shows as "é".
QString fileNameForDisplay(QStringView name)
{
    QString out = name.toString();
    for (qsizetype i = 0; i < out.size(); ++i)
        if (isEscape(out[i].unicode()) && !(i > 0 && out[i - 1].isHighSurrogate()))
            out[i] = QChar(char16_t(out[i].unicode() - escapeBase));
    return out;
}

#ifdef Q_OS_WIN

// Windows has no O_NOFOLLOW: a link is refused by looking first. Settings and outputs live in
// the operator's own folders there, where nobody else plants links between the look and the open.
EntryKind entryKind(const QString& path)
{
    const QFileInfo info(path);
    // The link itself is looked at first, so a link or junction is Link whether or not its target
    // exists.
    if (info.isSymLink() || info.isJunction()) return EntryKind::Link;
    if (!info.exists()) return EntryKind::Missing;
    if (info.isDir()) return EntryKind::Folder;
    return info.isFile() ? EntryKind::Regular : EntryKind::Other;
}

EntryStatus entryStatus(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists()) return {};
    // size is -1 for anything that is not a regular file; modified is in milliseconds since the
    // epoch.
    return {true, info.isDir(), info.isFile() ? info.size() : -1, info.lastModified().toMSecsSinceEpoch()};
}

Descriptor openDescriptor(const QString& path, Access access, bool followLink)
{
    Descriptor d;
    // Refusing with ELOOP matches what O_NOFOLLOW gives on POSIX, so isLinkError treats both
    // branches alike.
    if (!followLink && entryKind(path) == EntryKind::Link) return failedOpen(ELOOP);
    const int flags = _O_BINARY | _O_NOINHERIT | (access == Access::Read ? _O_RDONLY : _O_RDWR);
    d.fd = _wopen(reinterpret_cast<const wchar_t*>(path.utf16()), flags, _S_IREAD | _S_IWRITE);
    if (d.fd < 0) return failedOpen(errno);
    struct _stat64 st {};
    // regular lets a caller refuse a folder or device that opened without error.
    d.regular = _fstat64(d.fd, &st) == 0 && (st.st_mode & _S_IFREG);
    return d;
}

Descriptor createDescriptor(const QString& path)
{
    Descriptor d;
    // CREATE_NEW underneath: a link, dangling or not, is a name that is taken.
    d.fd = _wopen(reinterpret_cast<const wchar_t*>(path.utf16()),
                  _O_BINARY | _O_NOINHERIT | _O_WRONLY | _O_CREAT | _O_EXCL, _S_IREAD | _S_IWRITE);
    if (d.fd < 0) return failedOpen(errno);
    // O_EXCL only succeeds on a name it has just created, so the file is a new regular file.
    d.regular = true;
    return d;
}

void closeDescriptor(int fd)
{
    if (fd >= 0) _close(fd);
}

// A file here takes its rights from its folder; it has no permission bits to carry over.
void copyPermissions(int, const QString&) {}

QString removeFile(const QString& path)
{
    QFile file(path);
    return file.remove() ? QString() : file.errorString();
}

bool makeFolders(const QString& path) { return QDir().mkpath(path); }

// Qt names files in UTF-16 here, as the system does: its names are the system's own.
QStringList folderEntries(const QString& folder, QStringView prefix)
{
    // Hidden and System entries are included, so no name with the prefix is left out.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.removeIf([&](const QString& name) { return !name.startsWith(prefix); });
    return names;
}

QString currentFolder() { return QDir::currentPath(); }
bool setCurrentFolder(const QString& path) { return QDir::setCurrent(path); }

// _commit writes the descriptor's data through to the disk, as fsync does.
bool syncToDisk(int fd) { return _commit(fd) == 0; }

QString renameReplacing(const QString& from, const QString& to)
{
    // MOVEFILE_WRITE_THROUGH makes the call return only once the move is on the disk.
    if (MoveFileExW(reinterpret_cast<const wchar_t*>(from.utf16()), reinterpret_cast<const wchar_t*>(to.utf16()),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return {};
    return QStringLiteral("error %1").arg(GetLastError());
}

QString renameNoReplace(const QString& from, const QString& to, bool& exists)
{
    exists = false;
    if (MoveFileExW(reinterpret_cast<const wchar_t*>(from.utf16()), reinterpret_cast<const wchar_t*>(to.utf16()),
                    MOVEFILE_WRITE_THROUGH))
        return {};
    const DWORD error = GetLastError();
    // Only these two codes set exists; any other failure is reported with exists false.
    exists = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
    return QStringLiteral("error %1").arg(error);
}

FileIdentity fileIdentity(const QString& path)
{
    FileIdentity id;
    // No access rights are requested, only identity; FILE_FLAG_BACKUP_SEMANTICS lets a folder
    // open, and the share flags still allow a file that is held open elsewhere.
    const HANDLE h = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), 0,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return id;
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(h, &info)) {
        id.device = info.dwVolumeSerialNumber;
        // The volume serial number together with the 64-bit file index names the file, whatever
        // path reached it.
        id.inode = (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
        id.valid = true;
    }
    CloseHandle(h);
    return id;
}

bool processRunning(qint64 pid)
{
    const HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    // Only ERROR_INVALID_PARAMETER means no such process; any other failure counts as running, so
    // that process's temporaries are kept.
    if (!h) return GetLastError() != ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    // An unreadable exit code also counts as running; STILL_ACTIVE is the code of a process that
    // has not ended.
    const bool running = !GetExitCodeProcess(h, &code) || code == STILL_ACTIVE;
    CloseHandle(h);
    return running;
}

void detachDescriptors(const QString&) {}

// An open file cannot be removed here, and a console's Ctrl+C ends the process without a
// handler that could run our code safely: temporaries left behind go at the output's next write.
TemporaryWatch watchTemporary(const QString&) { return nullptr; }
void forgetTemporary(TemporaryWatch) {}

#else

EntryKind entryKind(const QString& path)
{
    struct stat st {};
    // lstat examines the name itself, so a link, dangling or not, is Link; any lstat failure reads
    // as Missing.
    if (::lstat(systemName(path).constData(), &st) != 0) return EntryKind::Missing;
    if (S_ISLNK(st.st_mode)) return EntryKind::Link;
    if (S_ISREG(st.st_mode)) return EntryKind::Regular;
    if (S_ISDIR(st.st_mode)) return EntryKind::Folder;
    return EntryKind::Other;
}

EntryStatus entryStatus(const QString& path)
{
    struct stat st {};
    // Unlike entryKind, stat follows links.
    if (::stat(systemName(path).constData(), &st) != 0) return {};
    EntryStatus s;
    s.exists = true;
    s.folder = S_ISDIR(st.st_mode);
    if (S_ISREG(st.st_mode)) s.size = qint64(st.st_size);
    // Seconds and nanoseconds are folded into milliseconds: 12 s and 345678901 ns give 12345.
    s.modified = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    return s;
}

Descriptor openDescriptor(const QString& path, Access access, bool followLink)
{
    Descriptor d;
    // O_NOCTTY keeps a terminal from becoming the controlling one, and O_CLOEXEC keeps the
    // descriptor out of child processes.
    int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (access == Access::Read ? O_RDONLY : O_RDWR);
    if (!followLink) flags |= O_NOFOLLOW;
    // The open is retried when a signal interrupts it.
    do {
        d.fd = ::open(systemName(path).constData(), flags);
    } while (d.fd < 0 && errno == EINTR);
    if (d.fd < 0) return failedOpen(errno);
    struct stat st {};
    d.regular = ::fstat(d.fd, &st) == 0 && S_ISREG(st.st_mode);
    // O_NONBLOCK only kept the open from waiting for a FIFO's writer or reader.
    if (d.regular) ::fcntl(d.fd, F_SETFL, ::fcntl(d.fd, F_GETFL) & ~O_NONBLOCK);
    return d;
}

Descriptor createDescriptor(const QString& path)
{
    Descriptor d;
    // O_CREAT | O_EXCL fails with EEXIST on any existing name, a link included, so a successful
    // call created the file.
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
    do {
        // The file gets 0666 less the umask, until copyPermissions changes it.
        d.fd = ::open(systemName(path).constData(), flags, 0666);
    } while (d.fd < 0 && errno == EINTR);
    if (d.fd < 0) return failedOpen(errno);
    d.regular = true;
    return d;
}

void closeDescriptor(int fd)
{
    if (fd >= 0) ::close(fd);
}

void copyPermissions(int fd, const QString& path)
{
    struct stat st {};
    // Only the 0777 bits of an existing regular file are copied, so setuid, setgid and sticky bits
    // are dropped; with no such file the new file keeps its mode.
    if (::lstat(systemName(path).constData(), &st) == 0 && S_ISREG(st.st_mode)) (void)::fchmod(fd, st.st_mode & 0777);
}

QString removeFile(const QString& path)
{
    if (::unlink(systemName(path).constData()) == 0) return {};
    return systemText(errno);
}

bool makeFolders(const QString& path)
{
    const QByteArray name = systemName(path);
    // Each prefix that ends before a '/' is made, and then the whole name, from the top down:
    // "/a/b" tries "/a" and then "/a/b", and EEXIST on any of them passes.
    for (qsizetype end = 1; end <= name.size(); ++end) {
        if (end < name.size() && name[end] != '/') continue;
        if (::mkdir(name.left(end).constData(), 0777) != 0 && errno != EEXIST) return false;
    }
    // EEXIST is also given for a file of that name, so the last stat checks that the path is a
    // folder.
    struct stat st {};
    return ::stat(name.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

QStringList folderEntries(const QString& folder, QStringView prefix)
{
    QStringList names;
    DIR* dir = ::opendir(systemName(folder).constData());
    if (!dir) return names;
    // Compared as bytes: a folder of thousands of files is looked through for a few of them.
    const QByteArray start = fileNameBytes(prefix);
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArrayView name(entry->d_name);
        // Only names that start with the prefix's bytes are decoded; "." and ".." are left out.
        if (name.startsWith(start) && name != "." && name != "..") names.append(fileNameFromBytes(name));
    }
    ::closedir(dir);
    return names;
}

QString currentFolder()
{
    char name[PATH_MAX];
    if (::getcwd(name, sizeof name)) return fileNameFromBytes(name);
    // getcwd fails with ERANGE when the path exceeds the buffer, so the buffer doubles from 2 ×
    // PATH_MAX; any other error falls back to Qt's answer.
    QByteArray buffer(2 * PATH_MAX, '\0');
    while (!::getcwd(buffer.data(), size_t(buffer.size()))) {
        if (errno != ERANGE) return QDir::currentPath();
        buffer.resize(buffer.size() * 2);
    }
    return fileNameFromBytes(buffer.constData());
}

bool setCurrentFolder(const QString& path) { return ::chdir(systemName(path).constData()) == 0; }

bool syncToDisk(int fd) { return ::fsync(fd) == 0; }

QString renameReplacing(const QString& from, const QString& to)
{
    // rename replaces an existing name in a single step.
    if (::rename(systemName(from).constData(), systemName(to).constData()) == 0) return {};
    return systemText(errno);
}

QString renameNoReplace(const QString& from, const QString& to, bool& exists)
{
    exists = false;
    const QByteArray f = systemName(from), t = systemName(to);
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0) return {};
    // EINVAL, ENOSYS or ENOTSUP mean the flag is not supported, so the fallbacks below are tried;
    // any other error, EEXIST among them, is final.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        exists = errno == EEXIST;
        return systemText(errno);
    }
#endif
    // A file system without that rename: a second name, which link() never takes over, then
    // the first one removed.
    if (::link(f.constData(), t.constData()) == 0) {
        ::unlink(f.constData());
        return {};
    }
    const int error = errno;
    exists = error == EEXIST;
    // Only errors saying that hard links are unsupported go on; EEXIST ends here with exists set.
    if (error != EPERM && error != ENOTSUP && error != EOPNOTSUPP) return systemText(error);
    // Nor hard links (FAT, some network shares): look, then rename, the best such a system allows.
    if (entryKind(to) != EntryKind::Missing) {
        exists = true;
        return systemText(EEXIST);
    }
    return renameReplacing(from, to);
}

FileIdentity fileIdentity(const QString& path)
{
    FileIdentity id;
    struct stat st {};
    // stat follows links, so any two names of one file give the same device and inode pair.
    if (::stat(systemName(path).constData(), &st) != 0) return id;
    id.device = quint64(st.st_dev);
    id.inode = quint64(st.st_ino);
    id.valid = true;
    return id;
}

// Every descriptor of this process that is open on path's file, matched by device and inode, is
// pointed at /dev/null by dup2, which keeps its number; later writes through it go nowhere.
void detachDescriptors(const QString& path)
{
    struct stat target {};
    if (::stat(systemName(path).constData(), &target) != 0) return;
    const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (sink < 0) return;
    const long limit = ::sysconf(_SC_OPEN_MAX);
    // Descriptors are scanned up to the system's limit, capped at 65536, or up to 1024 when the
    // limit is unknown.
    const int last = int(limit > 0 ? std::min<long>(limit, 65536) : 1024);
    for (int fd = 0; fd < last; ++fd) {
        struct stat st {};
        if (fd != sink && ::fstat(fd, &st) == 0 && st.st_dev == target.st_dev && st.st_ino == target.st_ino)
            ::dup2(sink, fd);
    }
    ::close(sink);
}

bool processRunning(qint64 pid)
{
    // A pid outside pid_t's positive range cannot be asked about, so it counts as running and its
    // temporaries stay.
    if (pid <= 0 || pid > qint64(INT_MAX)) return true;
    // Signal 0 only checks: success or EPERM, a process of another user, means alive; only ESRCH
    // means it is gone.
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

namespace {
// The temporaries a signal handler removes: a list that only grows, its entries reused, each
// entry's state an atomic that the handler reads without a lock.
struct WatchedName {
    // Free entries may be claimed for reuse, Filling hides an entry while its name is written, and
    // Watched tells the handler to unlink that name.
    enum { Free, Filling, Watched };
    std::atomic<int> state{Filling};
    // A fixed array inside the entry, so the handler reads the name without following any heap
    // storage that could be freed.
    char name[PATH_MAX];
    WatchedName* next = nullptr;
};
std::atomic<WatchedName*> watchedNames{nullptr};
// The handler only loads these atomics; a lock that a signal interrupted while held would never be
// released.
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<WatchedName*>::is_always_lock_free);

void removeWatched()
{
    // Only atomic loads and unlink, which is async-signal-safe, so this can run inside a handler.
    for (WatchedName* w = watchedNames.load(std::memory_order_acquire); w; w = w->next)
        if (w->state.load(std::memory_order_acquire) == WatchedName::Watched) ::unlink(w->name);
}

extern "C" void removeTemporariesAndEnd(int sig)
{
    removeWatched();
    // SA_RESETHAND has put the default back: the signal, raised again, ends the process as it
    // would have, once this handler returns.
    ::raise(sig);
}

// Nothing to do: the write that went past the limit fails with EFBIG, and its writer reports
// it and removes its temporary.
extern "C" void fileTooLarge(int) {}

void installHandlers()
{
    // Only signals left at their default: a signal the caller ignores (nohup) stays ignored.
    auto install = [](int sig, void (*handler)(int), int flags) {
        struct sigaction old {};
        // With SA_SIGINFO the handler lives in sa_sigaction, so sa_handler cannot show the
        // default; that signal is left alone too.
        if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL || (old.sa_flags & SA_SIGINFO)) return;
        struct sigaction action {};
        action.sa_handler = handler;
        // An empty mask leaves other signals unblocked while the handler runs.
        sigemptyset(&action.sa_mask);
        action.sa_flags = flags;
        ::sigaction(sig, &action, nullptr);
    };
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) install(sig, removeTemporariesAndEnd, SA_RESETHAND);
    // SA_RESTART resumes the calls the signal interrupted; SIGXFSZ's default action would end the
    // process at the size limit.
    install(SIGXFSZ, fileTooLarge, SA_RESTART);
}
}  // namespace

TemporaryWatch watchTemporary(const QString& path)
{
    static std::once_flag handlers;
    // The handlers are installed once per process, by whichever thread watches first.
    std::call_once(handlers, installHandlers);
    // The name is made absolute, since the handler may run after the current folder has changed; a
    // name that does not fit with its terminating zero is not watched, and the nullptr returned is
    // ignored by forgetTemporary.
    const QByteArray name = systemName(absoluteFileName(path));
    if (name.size() >= PATH_MAX) return nullptr;
    WatchedName* w = watchedNames.load(std::memory_order_acquire);
    for (; w; w = w->next) {
        int free = WatchedName::Free;
        // The compare-exchange from Free to Filling lets only one thread claim an entry.
        if (w->state.compare_exchange_strong(free, WatchedName::Filling)) break;
    }
    if (!w) {
        w = new WatchedName;  // kept for the process's life: the handler may be reading the list
        w->next = watchedNames.load(std::memory_order_acquire);
        // Pushed at the head: a failed exchange reloads w->next with the current head and tries
        // again; the entry is still Filling, so the handler skips it.
        while (!watchedNames.compare_exchange_weak(w->next, w, std::memory_order_acq_rel)) {
        }
    }
    // The terminating zero is copied too; the release store after it makes the whole name visible
    // before the handler can see Watched.
    std::memcpy(w->name, name.constData(), size_t(name.size()) + 1);
    w->state.store(WatchedName::Watched, std::memory_order_release);
    return w;
}

void forgetTemporary(TemporaryWatch watch)
{
    // The entry stays in the list for a later watchTemporary to reuse; the file itself is left
    // untouched.
    if (watch) static_cast<WatchedName*>(watch)->state.store(WatchedName::Free, std::memory_order_release);
}

#endif

// ELOOP is what O_NOFOLLOW gives for a link on POSIX and what openDescriptor reports for a link on
// Windows.
bool isLinkError(int error) { return error == ELOOP; }

QString homeFolder()
{
#ifdef Q_OS_WIN
    return QDir::homePath();
#else
    // HOME's raw bytes are decoded so that a home folder which is not UTF-8 survives; Qt's answer
    // is used only when HOME is empty or unset.
    const QByteArray home = qgetenv("HOME");
    return home.isEmpty() ? QDir::homePath() : QDir::cleanPath(fileNameFromBytes(home));
#endif
}

QString defaultRootFolder()
{
#ifdef Q_OS_WIN
    return QStringLiteral("C:/Brenmoor Software/KVR Studio");
#else
    return homeFolder() + QStringLiteral("/KVR Studio");
#endif
}

bool accessDenied(const QString& path)
{
#ifdef Q_OS_UNIX
    const QByteArray name = systemName(path);
    // True only when access() refuses with EACCES: a missing file or any other failure is not a
    // denial; the check uses the real user id.
    return ::access(name.constData(), R_OK | W_OK) != 0 && errno == EACCES;
#else
    Q_UNUSED(path);
    return false;
#endif
}

QString defaultSerialByIdFolder()
{
#ifdef Q_OS_LINUX
    return QStringLiteral("/dev/serial/by-id");
#else
    return QString();
#endif
}

QString defaultSerialDevice(int n)
{
#ifdef Q_OS_WIN
    return QStringLiteral("\\\\.\\COM%1").arg(n);
#else
    // 1..32 map to /dev/ttyS0..31, 33..40 to /dev/ttyUSB0..7 and 41..50 to /dev/ttyACM0..9, so 35
    // gives /dev/ttyUSB2; any other number gives an empty string.
    if (n >= 1 && n <= 32) return QStringLiteral("/dev/ttyS%1").arg(n - 1);
    if (n >= 33 && n <= 40) return QStringLiteral("/dev/ttyUSB%1").arg(n - 33);
    if (n >= 41 && n <= 50) return QStringLiteral("/dev/ttyACM%1").arg(n - 41);
    return QString();
#endif
}

}  // namespace kvr::platform
