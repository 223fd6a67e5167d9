#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include "core/AppState.h"
#include "core/Paths.h"

namespace kvr::test {

void HomeTest::SetUp()
{
    ASSERT_TRUE(dir_.isValid());
    qputenv("KVR_STUDIO_HOME", dir_.path().toLocal8Bit());
    ASSERT_TRUE(paths::ensureFolders());
    resetState();
    setHost(nullptr);
    oldCwd_ = QDir::currentPath();
}

void HomeTest::TearDown()
{
    QDir::setCurrent(oldCwd_);
    setHost(nullptr);
    resetState();
}

void RecordingHost::setStatus(int panel, const QString& text)
{
    SilentHost::setStatus(panel, text);
    if (panel >= 0 && panel < 3) statusLog[panel].append(text);
}

bool RecordingHost::confirm(const QString& question)
{
    questions.append(question);
    return confirmAnswers.isEmpty() ? false : confirmAnswers.takeFirst();
}

std::optional<QString> RecordingHost::askSaveName(const QString&)
{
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

ProcessRun runProgram(const QString& program, const QStringList& args, int deadlineMs)
{
    QProcess p;
    p.start(program, args);
    ProcessRun r;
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
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write fixture");
    f.write(bytes);
}

QString fixture(const QString& relative) { return QStringLiteral(KVR_TEST_DATA "/") + relative; }

}  // namespace kvr::test
