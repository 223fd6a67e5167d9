#include "core/OutputFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <mutex>
#include <optional>

namespace kvr {

namespace {
QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

// "." + the final file name + "." + the writer's process id + "-" + a random number: hidden,
// beside the final name (a rename does not cross file systems), and telling whose it is.
QString temporaryPrefix(const QString& path)
{
    const QFileInfo info(path);
    return info.path() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.');
}

// The process id in what follows the name in a temporary's ("1234-5f"); none when that is not
// the writer's process id, "-" and a hexadecimal number.
std::optional<qint64> writerOf(QStringView tail)
{
    const qsizetype dash = tail.indexOf(QLatin1Char('-'));
    if (dash <= 0 || dash == tail.size() - 1) return std::nullopt;
    const auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    const auto isHex = [&](QChar c) { return isDigit(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')); };
    const QStringView pid = tail.first(dash), random = tail.sliced(dash + 1);
    if (!std::all_of(pid.begin(), pid.end(), isDigit) || !std::all_of(random.begin(), random.end(), isHex))
        return std::nullopt;
    bool ok = false;
    const qint64 n = pid.toLongLong(&ok);
    return ok ? std::optional(n) : std::nullopt;
}

// The temporaries of this process's open outputs: a stale check never takes them.
std::mutex ownMutex;
QSet<QString> ownTemporaries;

void own(const QString& name, bool held)
{
    const QString key = platform::absoluteFileName(name);
    const std::lock_guard lock(ownMutex);
    if (held)
        ownTemporaries.insert(key);
    else
        ownTemporaries.remove(key);
}

bool owned(const QString& name)
{
    const QString key = platform::absoluteFileName(name);
    const std::lock_guard lock(ownMutex);
    return ownTemporaries.contains(key);
}

QString sameFileText(const QString& path, const QString& input)
{
    if (platform::absoluteFileName(path) == platform::absoluteFileName(input))
        return QStringLiteral("%1 is the input file itself: it was not overwritten.").arg(shown(path));
    return QStringLiteral("%1 is the input file %2 itself: it was not overwritten.").arg(shown(path), shown(input));
}
}  // namespace

// Writes through one buffer to the temporary file; the first failed write is kept, and every
// later write fails, so a file with a hole in it can never be committed.
class OutputFile::Device : public QIODevice {
public:
    // The buffer grows as it fills: most outputs (settings, a translation's many small files)
    // are far smaller than it may become.
    explicit Device(QFile& file) : file_(file) { QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    bool isSequential() const override { return true; }
    bool flushBuffer()
    {
        const bool ok = writeAll(buffer_.constData(), buffer_.size());
        buffer_.resize(0);  // keeps its room for the next writes
        return ok;
    }
    const QString& failure() const { return failure_; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override
    {
        if (!failure_.isEmpty()) return -1;
        if (buffer_.size() + len > Capacity && !flushBuffer()) return -1;
        if (len >= Capacity) return writeAll(data, len) ? len : -1;
        buffer_.append(data, len);
        return len;
    }

private:
    static constexpr qsizetype Capacity = 1 << 18;
    bool writeAll(const char* data, qint64 len)
    {
        if (!failure_.isEmpty()) return false;
        while (len > 0) {
            const qint64 n = file_.write(data, len);
            if (n <= 0) {
                failure_ = file_.errorString();
                if (failure_.isEmpty()) failure_ = QStringLiteral("the system wrote nothing");
                setErrorString(failure_);
                return false;
            }
            data += n;
            len -= n;
        }
        return true;
    }

    QFile& file_;
    QByteArray buffer_;
    QString failure_;
};

OutputFile::OutputFile() = default;
OutputFile::~OutputFile() { abandon(); }

FileResult OutputFile::check(bool before) const
{
    FileResult r = checkReplaceable(path_);
    if (!r.ok()) return r;
    const platform::FileIdentity target = platform::fileIdentity(path_);
    if (!target.valid) return {};
    for (const QString& input : options_.inputs)
        if (target.sameFile(platform::fileIdentity(input)))
            return {FileStatus::SameAsInput, sameFileText(path_, input)};
    if (before && !options_.overwrite)
        return {FileStatus::Exists, QStringLiteral("%1 already exists.").arg(shown(path_))};
    return {};
}

FileResult OutputFile::open(const QString& path, const OutputOptions& options)
{
    abandon();
    path_ = path;
    options_ = options;
    const FileResult checked = check(true);
    if (!checked.ok()) return checked;
    for (const QString& stale : staleTemporaries(path)) platform::removeFile(stale);

    const QString prefix =
        temporaryPrefix(path) + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-');
    FileResult r;
    QString name;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = prefix + QString::number(QRandomGenerator::global()->generate() % 0xFFFFFF + 1, 16);
        // Watched before it exists: an interruption right after its creation still removes it.
        watch_ = platform::watchTemporary(name);
        r = createNew(file_, name, QIODevice::Unbuffered);
        if (r.ok()) break;
        platform::forgetTemporary(watch_);
        watch_ = nullptr;
        if (r.status != FileStatus::Exists && r.status != FileStatus::IsLink) break;
    }
    if (!r.ok()) {
        r.message = QStringLiteral("Cannot create a file beside %1: %2").arg(shown(path), r.message);
        return r;
    }
    temporary_ = name;
    own(temporary_, true);
    platform::copyPermissions(int(file_.handle()), path);
    device_ = std::make_unique<Device>(file_);
    return {};
}

QIODevice& OutputFile::device() { return *device_; }

bool OutputFile::flush() { return device_ && device_->flushBuffer(); }

QString OutputFile::writeError() const { return device_ ? device_->failure() : QString(); }

FileResult OutputFile::fail(const FileResult& result)
{
    abandon();
    return result;
}

FileResult OutputFile::commit()
{
    if (!isOpen()) return {FileStatus::Failed, QStringLiteral("Cannot write %1: it is not open.").arg(shown(path_))};
    auto failed = [&](const QString& reason) {
        return fail({FileStatus::Failed, QStringLiteral("Cannot write %1: %2").arg(shown(path_), reason)});
    };
    if (!flush()) return failed(device_->failure());
    // On the disk before it takes the name: a crash after the rename must not find it empty.
    if (!platform::syncToDisk(int(file_.handle()))) return failed(qt_error_string(errno));
    file_.unsetError();
    file_.close();
    if (file_.error() != QFileDevice::NoError) return failed(file_.errorString());

    const FileResult checked = check(false);
    if (!checked.ok()) return fail(checked);
    bool exists = false;
    const QString error = options_.overwrite ? platform::renameReplacing(temporary_, path_)
                                             : platform::renameNoReplace(temporary_, path_, exists);
    if (exists) return fail({FileStatus::Exists, QStringLiteral("%1 already exists.").arg(shown(path_))});
    if (!error.isEmpty()) return failed(error);
    platform::forgetTemporary(watch_);
    watch_ = nullptr;
    own(temporary_, false);
    temporary_.clear();
    device_.reset();
    return {};
}

void OutputFile::abandon()
{
    device_.reset();
    file_.close();
    if (temporary_.isEmpty()) return;
    if (owned(temporary_)) {
        platform::removeFile(temporary_);
        own(temporary_, false);
    }
    platform::forgetTemporary(watch_);
    watch_ = nullptr;
    temporary_.clear();
}

QStringList staleTemporaries(const QString& path)
{
    const QFileInfo info(path);
    const QString hidden = QLatin1Char('.') + info.fileName() + QLatin1Char('.');
    const qint64 self = QCoreApplication::applicationPid();
    QStringList stale;
    for (const QString& name : platform::folderEntries(info.path(), hidden)) {
        const std::optional<qint64> pid = writerOf(QStringView(name).sliced(hidden.size()));
        if (!pid) continue;
        const QString full = info.path() + QLatin1Char('/') + name;
        const bool live = *pid == self ? owned(full) : platform::processRunning(*pid);
        if (!live && platform::entryKind(full) == platform::EntryKind::Regular) stale.append(full);
    }
    return stale;
}

}  // namespace kvr
