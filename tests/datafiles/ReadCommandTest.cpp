/*
 * Runs the built kvr binary's "read" command as a child process and checks its standard output,
 * standard error and exit code. The fixture's SetUp stops each test when the binary is absent.
 * read() passes one file name, waits up to a minute and gathers both streams. The tests cover
 * clean files, rejected lines, a capped list of rejections and a missing file.
 */
#include <gtest/gtest.h>
#include <QFileInfo>
#include <QProcess>

#include "support/TestSupport.h"

using namespace kvr::test;

namespace {
// exitCode stays -1 when the run timed out or crashed, so a test expecting 0 fails.
struct ProcessRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

class ReadCommand : public HomeTest {
protected:
    void SetUp() override
    {
        HomeTest::SetUp();
        ASSERT_TRUE(QFileInfo::exists(binary_)) << "kvr not built: " << binary_.toStdString();
    }
    ProcessRun read(const QString& file)
    {
        QProcess p;
        p.start(binary_, {QStringLiteral("read"), file});  // KVR_STUDIO_HOME is inherited
        ProcessRun r;
        // On timeout both streams stay empty; the QProcess destructor then kills the child.
        if (!p.waitForFinished(60000)) return r;
        // After a crash exitCode() carries no meaning, so it is mapped to -1.
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        return r;
    }
    const QString binary_ = QStringLiteral(KVR_BINARY_DIR "/apps/kvr");
};
}  // namespace

TEST_F(ReadCommand, PrintsTheBufferedRows)
{
    const ProcessRun r = read(fixture(QStringLiteral("datafiles/data/0_KVR_0471_120000.000")));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out,
              "Date\tTime\tSPEED;M/SEC\tDIRECTION;DEG\n"
              "01/02/2023\t12:00:00\t0.512\t123.4\n"
              "01/02/2023\t12:00:01\t0.600\t\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(ReadCommand, RejectedLinesGoToStandardErrorWithTheirNumbers)
{
    const QString file = fixture(QStringLiteral("datafiles/data/KVR_0347K_120000.TXT"));
    const ProcessRun r = read(file);
    EXPECT_EQ(r.exitCode, 0);
    const QByteArray name = file.toLocal8Bit();
    EXPECT_EQ(r.err, name + ":1: Invalid Data Format\n" + name + ":2: Invalid Data Format\n" + name +
                         ":4: Invalid Data Format\n" + name + ": 3 of 5 lines rejected (Invalid Data Format)\n");
    // Three lines: the header and the two accepted rows.
    EXPECT_EQ(r.out.count('\n'), 3);
    EXPECT_TRUE(r.out.startsWith("Date\tTime\tIMPELLER SPEED;REV/SEC\tVELOCITY;M/SEC\tPULSES;\tTIME;SEC\n"));
}

// A file of nothing but rejected lines gives the first twenty and a total, not a line each.
TEST_F(ReadCommand, ManyRejectedLinesGiveTheFirstAndATotal)
{
    const QString file = QStringLiteral("KVR_0936_blank.TXT");  // as typed, relative to the folder
    // 300000 newlines are 300000 blank lines, each rejected.
    QByteArray text(300000, '\n');
    // Inserted after the 150000th newline, the one valid row makes 300001 lines in all.
    text.insert(150000, "#\ta\tb\tc\td\t01/02/2023\t12:00:00\te\t0.5\t\n");
    writeFile(home() + QLatin1Char('/') + file, text);
    QProcess p;
    p.setWorkingDirectory(home());
    p.start(binary_, {QStringLiteral("read"), file});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0);
    const QList<QByteArray> lines = p.readAllStandardError().split('\n');
    // split('\n') leaves an empty element after the final newline, making 22.
    ASSERT_EQ(lines.size(), 22) << "20 lines, the total and the last line end";
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(lines[i], "KVR_0936_blank.TXT:" + QByteArray::number(i + 1) + ": Invalid Data Format");
    EXPECT_EQ(lines[20],
              "KVR_0936_blank.TXT: 300000 of 300001 lines rejected (Invalid Data Format), the first 20 listed");
    EXPECT_EQ(p.readAllStandardOutput(), "Date\tTime\tSPEED;M/SEC\n01/02/2023\t12:00:00\t0.5\n");
}

TEST_F(ReadCommand, UnreadableFileFails)
{
    const QString missing = home() + QStringLiteral("/KVR_0347K_missing.TXT");
    const ProcessRun r = read(missing);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.contains(missing.toLocal8Bit())) << r.err.toStdString();
}
