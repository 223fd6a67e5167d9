#pragma once
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QTime>

#include "support/TestSupport.h"

namespace kvr::test {

// The built kvr and the independent readers of what it writes: netCDF4 for NetCDF, Python's
// XML parser for the ERDDAP fragment.
class KvrExport : public HomeTest {
protected:
    void SetUp() override
    {
        HomeTest::SetUp();
        ASSERT_TRUE(QFileInfo::exists(kvr_)) << "kvr is not built: " << kvr_.toStdString();
        out_ = home() + QStringLiteral("/out");
        QDir().mkpath(out_);
    }
    ProcessRun kvr(const QStringList& args) const { return runProgram(kvr_, args); }
    static QJsonObject python(const char* script, const QString& path)
    {
        const ProcessRun r = runProgram(QStringLiteral("/usr/bin/python3"),
                                        {QStringLiteral(KVR_TEST_DATA "/export/") + QLatin1String(script), path});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return QJsonDocument::fromJson(r.out).object();
    }
    static QJsonObject readNetCdf(const QString& path) { return python("read_export.py", path); }
    static QJsonObject readDataset(const QString& path) { return python("read_dataset.py", path); }
    // The files an export left in folder, hidden ones included, by name.
    static QStringList entries(const QString& folder)
    {
        QStringList out = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        out.sort();
        return out;
    }

    const QString kvr_ = QStringLiteral(KVR_BINARY_DIR "/apps/kvr");
    QString out_;
};

// Seconds since 1970 of 01/02/2023 00:00:00, where translated test files start.
constexpr double TranslatedStart = 1675209600;

// A translated file of a family 7 log (serial number 77, seven header lines): `rows` rows a
// second apart from TranslatedStart + first seconds, the pressure of each its second from
// TranslatedStart; the rows numbered in `bad` (from 0) carry a date that does not convert, so
// that line 8 + n is rejected.
inline QString writeTranslated(const QString& path, int first, int rows, const QList<int>& bad = {})
{
    QByteArray out =
        "KVR Model 473 translated data\r\nSerial Number : 77\r\nStart\r\nInterval\r\n"
        "Parameters installed : Speed, Direction, Pressure And Temperature\r\nCalibrated ascii data\r\n"
        "Date Time\tSpeed\tDirection\tPressure\tTemperature\t\r\n";
    for (int i = 0; i < rows; ++i) {
        const int t = first + i;
        const QString date = bad.contains(i) ? QStringLiteral("31/02/2023")
                                             : QStringLiteral("%1/02/2023").arg(1 + t / 86400, 2, 10, QLatin1Char('0'));
        out += QStringLiteral("%1 %2\t0.5\t90.0\t%3.00\t12.5\t\r\n")
                   .arg(date, QTime(0, 0).addSecs(t % 86400).toString(QStringLiteral("HH:mm:ss")))
                   .arg(t)
                   .toLatin1();
    }
    QDir().mkpath(QFileInfo(path).path());
    writeFile(path, out);
    return path;
}

}  // namespace kvr::test
