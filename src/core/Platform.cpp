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
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kvr::platform {

namespace {
QString systemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

constexpr char16_t escapeBase = 0xDC00;  // + a byte of 0x80..0xFF that is no part of UTF-8

// Length of the valid UTF-8 sequence at bytes[i], 0 when there is none.
int utf8Length(QByteArrayView bytes, qsizetype i)
{
    const auto at = [&](qsizetype k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char b = at(i);
    if (b < 0x80) return 1;
    const int length = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || i + length > bytes.size()) return 0;
    char32_t c = b & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        if ((at(i + k) & 0xC0) != 0x80) return 0;
        c = (c << 6) | (at(i + k) & 0x3F);
    }
    static constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return length;
}

bool isEscape(char16_t c) { return c >= escapeBase + 0x80 && c <= escapeBase + 0xFF; }

[[maybe_unused]] QByteArray systemName(const QString& path) { return fileNameBytes(path); }
}  // namespace

QString absoluteFileName(const QString& name)
{
    return QDir::cleanPath(QDir::isAbsolutePath(name) ? name : QDir::currentPath() + QLatin1Char('/') + name);
}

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

#ifdef Q_OS_WIN

// Windows has no O_NOFOLLOW: a link is refused by looking first. Settings and outputs live in
// the operator's own folders there, where nobody else plants links between the look and the open.
EntryKind entryKind(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || info.isJunction()) return EntryKind::Link;
    if (!info.exists()) return EntryKind::Missing;
    if (info.isDir()) return EntryKind::Folder;
    return info.isFile() ? EntryKind::Regular : EntryKind::Other;
}

Descriptor openDescriptor(const QString& path, Access access, bool followLink)
{
    Descriptor d;
    if (!followLink && entryKind(path) == EntryKind::Link) {
        d.error = ELOOP;
        d.errorText = systemText(ELOOP);
        return d;
    }
    const int flags = _O_BINARY | _O_NOINHERIT | (access == Access::Read ? _O_RDONLY : _O_RDWR);
    d.fd = _wopen(reinterpret_cast<const wchar_t*>(path.utf16()), flags, _S_IREAD | _S_IWRITE);
    if (d.fd < 0) {
        d.error = errno;
        d.errorText = systemText(d.error);
        return d;
    }
    struct _stat64 st {};
    d.regular = _fstat64(d.fd, &st) == 0 && (st.st_mode & _S_IFREG);
    return d;
}

void closeDescriptor(int fd)
{
    if (fd >= 0) _close(fd);
}

bool syncToDisk(int fd) { return _commit(fd) == 0; }

QString renameReplacing(const QString& from, const QString& to)
{
    if (MoveFileExW(reinterpret_cast<const wchar_t*>(from.utf16()), reinterpret_cast<const wchar_t*>(to.utf16()),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return {};
    return QStringLiteral("error %1").arg(GetLastError());
}

#else

EntryKind entryKind(const QString& path)
{
    struct stat st {};
    if (::lstat(systemName(path).constData(), &st) != 0) return EntryKind::Missing;
    if (S_ISLNK(st.st_mode)) return EntryKind::Link;
    if (S_ISREG(st.st_mode)) return EntryKind::Regular;
    if (S_ISDIR(st.st_mode)) return EntryKind::Folder;
    return EntryKind::Other;
}

Descriptor openDescriptor(const QString& path, Access access, bool followLink)
{
    Descriptor d;
    int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (access == Access::Read ? O_RDONLY : O_RDWR);
    if (!followLink) flags |= O_NOFOLLOW;
    do {
        d.fd = ::open(systemName(path).constData(), flags);
    } while (d.fd < 0 && errno == EINTR);
    if (d.fd < 0) {
        d.error = errno;
        d.errorText = systemText(d.error);
        return d;
    }
    struct stat st {};
    d.regular = ::fstat(d.fd, &st) == 0 && S_ISREG(st.st_mode);
    // O_NONBLOCK only kept the open from waiting for a FIFO's writer or reader.
    if (d.regular) ::fcntl(d.fd, F_SETFL, ::fcntl(d.fd, F_GETFL) & ~O_NONBLOCK);
    return d;
}

void closeDescriptor(int fd)
{
    if (fd >= 0) ::close(fd);
}

bool syncToDisk(int fd) { return ::fsync(fd) == 0; }

QString renameReplacing(const QString& from, const QString& to)
{
    if (::rename(systemName(from).constData(), systemName(to).constData()) == 0) return {};
    return systemText(errno);
}

#endif

bool isLinkError(int error) { return error == ELOOP; }

QString defaultRootFolder()
{
#ifdef Q_OS_WIN
    return QStringLiteral("C:/Brenmoor Software/KVR Studio");
#else
    return QDir::homePath() + QStringLiteral("/KVR Studio");
#endif
}

bool accessDenied(const QString& path)
{
#ifdef Q_OS_UNIX
    const QByteArray name = systemName(path);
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
    if (n >= 1 && n <= 32) return QStringLiteral("/dev/ttyS%1").arg(n - 1);
    if (n >= 33 && n <= 40) return QStringLiteral("/dev/ttyUSB%1").arg(n - 33);
    if (n >= 41 && n <= 50) return QStringLiteral("/dev/ttyACM%1").arg(n - 41);
    return QString();
#endif
}

}  // namespace kvr::platform
