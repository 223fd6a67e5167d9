/*
 * Gives each test its own program root and state, a host that logs the engine's requests and
 * answers them from queues, and a message hook that fails tests on broken connections. It also
 * runs external programs, reads and writes files by the system bytes of their names, writes a
 * synthetic deployment file, and caps file sizes for as long as a scoped object lives.
 */
#include "support/TestSupport.h"

#include <fcntl.h>
#include <signal.h>

#include <filesystem>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTime>

#include "core/AppState.h"
#include "core/Paths.h"
#include "core/Platform.h"

namespace kvr::test {

void HomeTest::SetUp()
{
    ASSERT_TRUE(dir_.isValid());
    // The root is taken from this variable, so it must be set before the folders are made and the
    // state is reset.
    qputenv("KVR_STUDIO_HOME", dir_.path().toLocal8Bit());
    ASSERT_TRUE(paths::ensureFolders());
    resetState();
    // State and host are cleared at both start and end, so a test never sees another test's
    // leftovers.
    setHost(nullptr);
}

void HomeTest::TearDown()
{
    setHost(nullptr);
    resetState();
    // By its bytes: Qt's own removal leaves a name that is not UTF-8, and the folder with it.
    std::error_code ignored;
    // Failures to remove are ignored, so teardown never fails a test.
    std::filesystem::remove_all(platform::fileNameBytes(home()).toStdString(), ignored);
}

void RecordingHost::setStatus(int panel, const QString& text)
{
    SilentHost::setStatus(panel, text);
    // Panels outside 0 to 2 still reach SilentHost but are not logged.
    if (panel >= 0 && panel < 3) statusLog[panel].append(text);
}

bool RecordingHost::confirm(const QString& question)
{
    questions.append(question);
    // Answers are used in queue order; an empty queue declines.
    return confirmAnswers.isEmpty() ? false : confirmAnswers.takeFirst();
}

std::optional<QString> RecordingHost::askSaveName(const QString&)
{
    // An empty queue answers as if the operator cancelled.
    return saveAnswers.isEmpty() ? std::nullopt : saveAnswers.takeFirst();
}

int RecordingHost::askLinesPerFile(int recordInterval)
{
    askedIntervals.append(recordInterval);
    return linesPerFileAnswer;
}

bool RecordingHost::translationProgress(const QString&, qint64 done, qint64 records, int filesDone)
{
    progressReports.append({done, records, filesDone});
    return true;
}

namespace {
QtMessageHandler previousHandler = nullptr;

void brokenConnectionHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // The failure is recorded but the test keeps running.
    if (message.contains(QLatin1String("QObject::connect"))) ADD_FAILURE() << "Qt: " << message.toStdString();
    if (previousHandler) previousHandler(type, context, message);
}
}  // namespace

void failOnBrokenConnections()
{
    QtMessageHandler previous = qInstallMessageHandler(brokenConnectionHandler);
    // Without this check, a second install would make the handler its own predecessor and recurse
    // without end.
    if (previous != brokenConnectionHandler) previousHandler = previous;
}

ProcessRun runProgram(const QString& program, const QStringList& args, int deadlineMs)
{
    QProcess p;
    // A folder that exists: an upload in this process may have left the current one removed
    // with its test's home, which a shell would complain of.
    p.setWorkingDirectory(QDir::tempPath());
    p.start(program, args);
    ProcessRun r;
    // On timeout the process is killed and the default run is returned: exit code -1 and no
    // output.
    if (!p.waitForFinished(deadlineMs)) {
        p.kill();
        p.waitForFinished(5000);
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

QByteArray readFile(const QString& path)
{
    const int fd = ::open(platform::fileNameBytes(path).constData(), O_RDONLY | O_CLOEXEC);
    QFile f;
    // QFile takes over the descriptor and closes it; an unopenable file reads as empty.
    if (fd < 0 || !f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return {};
    return f.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // By the system's bytes of the name, so that a test can name a file that is not UTF-8 (Qt
    // would make a folder of another name).
    const QString folder = QFileInfo(path).absolutePath();
    if (platform::entryKind(folder) == platform::EntryKind::Missing) QDir().mkpath(folder);
    const int fd = ::open(platform::fileNameBytes(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    QFile f;
    // Throwing aborts the test, because a missing fixture makes its results meaningless.
    if (fd < 0 || !f.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
        throw std::runtime_error("cannot write fixture");
    f.write(bytes);
}

QString fixture(const QString& relative) { return QStringLiteral(KVR_TEST_DATA "/") + relative; }

QString writeDeployment(const QString& folder, int rows, int spike)
{
    const QString path = folder + QStringLiteral("/0_KVR_0473_000000.000");
    QByteArray out =
        "KVR Model 473 translated data\r\nSerial Number : 77\r\nStart\r\nInterval\r\n"
        "Parameters installed : Speed, Direction, Pressure And Temperature\r\nCalibrated ascii data\r\n"
        "Date Time\tSpeed\tDirection\tPressure\tTemperature\t\r\n";
    for (int i = 0; i < rows; ++i) {
        // The time of day wraps every 86400 rows and the day counts up: row 90000 gives 02/02/2023
        // 01:00:00.
        const QTime t = QTime(0, 0).addSecs(i % 86400);
        out += QStringLiteral("%1/02/2023 %2\t0.5\t90.0\t%3\t%4\t\r\n")
                   .arg(1 + i / 86400, 2, 10, QLatin1Char('0'))
                   .arg(t.toString(QStringLiteral("HH:mm:ss")))
                   .arg(i == spike ? QStringLiteral("99.00") : QStringLiteral("10.00"))
                   .arg(i % 10 == 0 ? QStringLiteral("--") : QStringLiteral("12.5"))
                   .toLatin1();
    }
    writeFile(path, out);
    return path;
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    ::getrlimit(RLIMIT_FSIZE, &old_);
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the
    // process; the old handler is saved for the destructor.
    oldSignal_ = ::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered; the hard limit is kept, so the destructor can raise the soft
    // limit back.
    const rlimit limit{bytes, old_.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, oldSignal_);
}

}  // namespace kvr::test
