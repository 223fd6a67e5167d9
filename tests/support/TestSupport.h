#pragma once
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "core/Host.h"

#include <ostream>

// Readable texts in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace kvr::test {

// A fresh program root (KVR_STUDIO_HOME) with its folders, a fresh application state and a
// recording host; every test that touches files or state derives from this.
class HomeTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    QString home() const { return dir_.path(); }

    QTemporaryDir dir_;
};

// Records everything the engine tells the operator; answers questions from queues.
class RecordingHost : public SilentHost {
public:
    void setStatus(int panel, const QString& text) override;
    bool confirm(const QString& question) override;
    std::optional<QString> askSaveName(const QString& folder) override;
    int askLinesPerFile(int recordInterval) override;
    void setBusy(bool busy) override { busy_ = busy; }
    // Records the reports and lets the translation go on.
    bool translationProgress(const QString& log, qint64 done, qint64 records, int filesDone) override;

    QStringList statusLog[3];  // every text written to each panel, in order
    QStringList questions;
    QList<bool> confirmAnswers;  // popped front; false when empty
    QList<std::optional<QString>> saveAnswers;
    int linesPerFileAnswer = 16360;
    QList<int> askedIntervals;
    bool busy_ = false;
    struct Report {
        qint64 done, records;
        int filesDone;
    };
    QList<Report> progressReports;
};

// Installs a Qt message handler that fails the running test on a warning from
// QObject::connect (a signal that is not wired, which Qt reports only on standard error); every
// message still reaches the previous handler.
void failOnBrokenConnections();

// A program run to its end: exit code (-1 when it crashed or outlived the deadline) and output.
struct ProcessRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};
ProcessRun runProgram(const QString& program, const QStringList& args, int deadlineMs = 120000);

// Both name files as platform::fileNameBytes does: path may hold a name that is not UTF-8.
QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);
// A fixture below tests/<subsystem>/data.
QString fixture(const QString& relative);

// A family 7 code 9 file of `rows` rows a second apart from 01/02/2023 00:00:00, written to
// folder/0_KVR_0473_000000.000: speed 0.5, direction 90, pressure 10 with one spike of 99 at row
// `spike`, temperature a text that is no number in every 10th row.
QString writeDeployment(const QString& folder, int rows, int spike);

// While it lives, no file of this process grows past `bytes`: a write beyond fails with EFBIG,
// as on a full disk (SIGXFSZ ignored meanwhile).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*oldSignal_)(int) = nullptr;
};

}  // namespace kvr::test
