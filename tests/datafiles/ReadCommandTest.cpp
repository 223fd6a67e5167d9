#include <gtest/gtest.h>
#include <QFileInfo>
#include <QProcess>

#include "support/TestSupport.h"

using namespace kvr::test;

namespace {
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
        if (!QFileInfo::exists(binary_)) GTEST_SKIP() << "kvr not built: " << binary_.toStdString();
    }
    ProcessRun read(const QString& file)
    {
        QProcess p;
        p.start(binary_, {QStringLiteral("read"), file});  // KVR_STUDIO_HOME is inherited
        ProcessRun r;
        if (!p.waitForFinished(60000)) return r;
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

TEST_F(ReadCommand, RejectedLinesGoToStandardError)
{
    const ProcessRun r = read(fixture(QStringLiteral("datafiles/data/KVR_0347K_120000.TXT")));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "Invalid Data Format\nInvalid Data Format\nInvalid Data Format\n");
    EXPECT_EQ(r.out.count('\n'), 3);
    EXPECT_TRUE(r.out.startsWith("Date\tTime\tIMPELLER SPEED;REV/SEC\tVELOCITY;M/SEC\tPULSES;\tTIME;SEC\n"));
}

TEST_F(ReadCommand, UnreadableFileFails)
{
    const QString missing = home() + QStringLiteral("/KVR_0347K_missing.TXT");
    const ProcessRun r = read(missing);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.contains(missing.toLocal8Bit())) << r.err.toStdString();
}
