#include <QDir>
#include <QFile>
#include <QProcess>

#include "LogBuilder.h"
#include "support/TestSupport.h"

namespace kvr {
namespace {

using test::readFile;

struct KvrRun {
    int exitCode;
    QString err;
};

class KvrTranslate : public test::HomeTest {
protected:
    void SetUp() override
    {
        HomeTest::SetUp();
        ASSERT_TRUE(QFile::exists(kvr_)) << "kvr is not built: " << kvr_.toStdString();
        folder_ = home() + QStringLiteral("/logs");
        QDir().mkpath(folder_);
    }
    KvrRun kvr(const QStringList& args)
    {
        QProcess p;
        p.setWorkingDirectory(home());  // kvr moves into the log's folder itself
        p.start(kvr_, QStringList{QStringLiteral("translate")} + args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardError())};
    }
    QString path(const QString& name) const { return folder_ + QLatin1Char('/') + name; }

    const QString kvr_ = QStringLiteral(KVR_BINARY_DIR "/apps/kvr");
    QString folder_;
};

TEST_F(KvrTranslate, TranslatesInTheLogsFolderAndReportsFailures)
{
    // Log number 2 of a family 7 upload, two records of speed and direction.
    test::LogBuilder b;
    b.header(2, 2, 1, 2, {1, 3, 0, 24, 12, 0, 0});
    b.u16(1000).u16(900).u16(2000).u16(1800).endMarker();
    const QString log = path(QStringLiteral("2_KVR_0473_120000.BIN"));
    test::writeFile(log, b.bytes);

    KvrRun r = kvr({QStringLiteral("--lines"), QStringLiteral("1"), log});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QByteArray header =
        "DOS file : 2_KVR_0473_120000.000\r\nInstrument file No : 2\r\nSample period : 10 seconds\r\n"
        "Average period : 1 samples, 10 seconds\r\nParameters installed : Speed And Direction\r\n"
        "Calibrated ascii data\r\nDate / Time\tSpeed; m/S\tDirection; deg\r\n";
    EXPECT_EQ(readFile(path(QStringLiteral("2_KVR_0473_120000.000"))),
              header + "01/03/2024 12:00:00\t1.000\t9.000\t\r\n");
    EXPECT_EQ(readFile(path(QStringLiteral("2_KVR_0473_120000.001"))),
              header + "01/03/2024 12:00:10\t2.000\t18.000\t\r\n");
    EXPECT_EQ(readFile(path(QStringLiteral("Header.Txt"))), header);

    // The first output exists: without --overwrite nothing is written.
    test::writeFile(path(QStringLiteral("2_KVR_0473_120000.000")), "mine");
    r = kvr({log});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("--overwrite"))) << r.err.toStdString();
    EXPECT_EQ(readFile(path(QStringLiteral("2_KVR_0473_120000.000"))), "mine");

    // --overwrite with more lines per file: the earlier .001 is not written again, so it goes,
    // and kvr says so.
    r = kvr({QStringLiteral("--overwrite"), log});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("2_KVR_0473_120000.001"))));
    EXPECT_TRUE(r.err.contains(QStringLiteral("removed 2_KVR_0473_120000.001"))) << r.err.toStdString();

    // --family overrides the tag: family 2 reads the direction in tenths.
    r = kvr({QStringLiteral("--overwrite"), QStringLiteral("--family"), QStringLiteral("2"), log});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(readFile(path(QStringLiteral("2_KVR_0473_120000.000"))).contains("\t1.000\t90.000\t\r\n"));

    // A log whose start time is no date fails with the reason.
    test::writeFile(log, QByteArray(20, '\0'));
    r = kvr({QStringLiteral("--overwrite"), log});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Translation failed: the start time"))) << r.err.toStdString();

    r = kvr({path(QStringLiteral("missing_0471_.BIN"))});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("does not exist"))) << r.err.toStdString();
}

}  // namespace
}  // namespace kvr
