#include <gtest/gtest.h>
#include <QFileInfo>
#include <cstring>
#include <vector>

#include "datafiles/DeploymentData.h"
#include "datafiles/LineReader.h"
#include "support/TestSupport.h"

using namespace kvr;
using namespace kvr::test;

namespace {
// Bit for bit, so that a gap equals a gap.
bool sameColumn(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

QStringList rejectList(const DataReadReport& r)
{
    QStringList out;
    for (const RejectedLine& l : r.rejects) out << QStringLiteral("%1:%2").arg(l.line).arg(int(l.reason));
    return out;
}

void expectSameRead(const DeploymentData& got, const DataReadReport& gotReport, const DeploymentData& want,
                    const DataReadReport& wantReport)
{
    EXPECT_EQ(got.fileName, want.fileName);
    EXPECT_EQ(got.family, want.family);
    EXPECT_EQ(got.parameterSet, want.parameterSet);
    EXPECT_EQ(got.captions, want.captions);
    EXPECT_EQ(got.units, want.units);
    EXPECT_EQ(got.serialNumber, want.serialNumber);
    EXPECT_TRUE(sameColumn(got.times, want.times)) << got.rowCount() << " rows, not " << want.rowCount();
    ASSERT_EQ(got.values.size(), want.values.size());
    for (size_t c = 0; c < want.values.size(); ++c) EXPECT_TRUE(sameColumn(got.values[c], want.values[c])) << c;
    EXPECT_EQ(gotReport.linesRead, wantReport.linesRead);
    EXPECT_EQ(gotReport.rowsStored, wantReport.rowsStored);
    EXPECT_EQ(gotReport.rejectCount, wantReport.rejectCount);
    EXPECT_EQ(rejectList(gotReport), rejectList(wantReport));
    EXPECT_EQ(gotReport.backwardsLine, wantReport.backwardsLine);
    EXPECT_EQ(gotReport.lastStamp, wantReport.lastStamp);
}

class LinePieces : public HomeTest {
protected:
    // Family 5 lines, every other one rejected, more rejects than a report keeps.
    QString writeManyRejects()
    {
        QByteArray bytes;
        for (int i = 0; i < 30; ++i) {
            bytes += QStringLiteral("#%1\tA\tB\tC\tD\t01/02/2023\t12:%2:00\tE\t0.%1\t\r\n")
                         .arg(i)
                         .arg(i, 2, 10, QLatin1Char('0'))
                         .toLatin1();
            bytes += "#BANNER LINE\r\n";
        }
        const QString path = home() + QStringLiteral("/KVR_0936_rejects.TXT");
        writeFile(path, bytes);
        return path;
    }
    // Lines far too long and at the limit, with and without their CR, after header.
    QString writeLongLines(const QString& name, const QByteArray& header, std::vector<qint64>& cuts)
    {
        const QByteArray row = "#1\tA\tB\tC\tD\t01/02/2023\t12:00:00\tE\t0.5\t";
        const qint64 max = LineReader::MaxLineLength;
        const QByteArray lines[] = {row + "\r\n",
                                    row + QByteArray(40000, 'x') + "\r\n",
                                    row + QByteArray(max - row.size(), 'y') + "\r\n",
                                    row + QByteArray(max - row.size() + 1, 'z') + "\n",
                                    row + "\n",
                                    row + QByteArray(max, 'w')};
        QByteArray bytes = header;
        for (const QByteArray& line : lines) {
            // Cuts on the line's first bytes, about its limit and on its end.
            for (const qint64 d : {0, 1, 2}) cuts.push_back(bytes.size() + d);
            for (const qint64 d : {max - 1, max, max + 1, max + 2}) cuts.push_back(bytes.size() + d);
            bytes += line;
            for (const qint64 d : {-2, -1}) cuts.push_back(bytes.size() + d);
        }
        cuts.insert(cuts.end(), {7, 100, 1000, 5000});
        const QString path = home() + QLatin1Char('/') + name;
        writeFile(path, bytes);
        return path;
    }
};
}  // namespace

// A read in pieces on several threads gives what a read line by line gives, wherever the pieces
// are cut: on header lines, rows, rejected and empty lines, CR LF or LF, inside and at the end
// of a last line without a newline, on the row whose time goes back, inside lines too long.
TEST_F(LinePieces, EveryCutGivesTheReadLineByLine)
{
    struct Case {
        QString path;
        std::vector<qint64> pieceBytes;  // empty: every length up to the file's
    };
    std::vector<Case> cases;
    for (const char* name :
         {"0_KVR_0473_pieces.000", "0_KVR_0473_0936_twotags.000", "0_KVR_PLXII_FREE3_mixed.TXT",
          "0_KVR_PLXII_FREEX.TXT", "0_KVR_PLXII_TRIP.TXT", "KVR_0347K_120000.TXT", "KVR_0936_bom_lf.TXT",
          "KVR_0938_120000.TXT", "KVR_0529_120000.TXT", "KVR_0347K_empty.TXT"})
        cases.push_back({fixture(QStringLiteral("datafiles/data/") + QLatin1String(name)), {}});
    cases.push_back({writeManyRejects(), {}});
    // A free-running file counts no row for a line too long: the times after it run on from
    // the row before.
    for (const auto& [name, header] :
         {std::pair{"KVR_0936_long.TXT", QByteArray()},
          std::pair{"0_KVR_PLXII_FREElong.TXT",
                    QByteArray("PELORUS II SAMPLING MODE : FREE RUNNING\r\nSAMPLE RATE (HZ) = "
                               "4\r\n--\r\nDATE 01/02/2023\t12:00:00\r\n")}}) {
        std::vector<qint64> cuts;
        const QString path = writeLongLines(QLatin1String(name), header, cuts);
        cases.push_back({path, cuts});
    }

    for (Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        DataReadReport wantReport;
        const DeploymentData want = readDeployment(c.path, wantReport, {1, 0});
        if (c.pieceBytes.empty())
            for (qint64 n = 1; n <= QFileInfo(c.path).size(); ++n) c.pieceBytes.push_back(n);
        for (const qint64 bytes : c.pieceBytes) {
            SCOPED_TRACE(bytes);
            DataReadReport report;
            const DeploymentData got = readDeployment(c.path, report, {3, bytes});
            expectSameRead(got, report, want, wantReport);
            if (HasFailure()) return;
        }
    }
}

// The fixtures hold what the cuts above must fall on.
TEST_F(LinePieces, FixturesHoldEveryKindOfLine)
{
    DataReadReport r;
    const DeploymentData d = readDeployment(fixture(QStringLiteral("datafiles/data/0_KVR_0473_pieces.000")), r, {1, 0});
    EXPECT_EQ(r.linesRead, 18);
    EXPECT_EQ(d.rowCount(), 8);
    EXPECT_EQ(rejectList(r), QStringList({"10:1", "12:1", "16:1"}));
    EXPECT_EQ(r.backwardsLine, 14);
    EXPECT_EQ(d.serialNumber, QStringLiteral("4321"));

    DataReadReport free;
    const DeploymentData f =
        readDeployment(fixture(QStringLiteral("datafiles/data/0_KVR_PLXII_FREE3_mixed.TXT")), free, {1, 0});
    ASSERT_EQ(f.rowCount(), 8);  // an empty line is a row of gaps here
    EXPECT_NEAR(f.times[7] - f.times[0], 7 * 0.333, 1e-6);

    DataReadReport many;
    readDeployment(writeManyRejects(), many, {1, 0});
    EXPECT_EQ(many.rejectCount, 30);
    EXPECT_EQ(many.rejects.size(), DataReadReport::KeptRejects);
}

// A file long enough is read in pieces without being asked, and still as line by line.
TEST_F(LinePieces, ALongFileOnAllCores)
{
    const QString path = writeDeployment(home(), 60000, 1234);
    QByteArray bytes = readFile(path);
    bytes.replace("01/02/2023 03:00:00", "01/02/2023 02:00:00");
    bytes.replace("01/02/2023 04:00:00", "01/02/2023 04:00:0x");
    writeFile(path, bytes);
    ASSERT_GT(bytes.size(), 2 << 20);
    DataReadReport wantReport, report;
    const DeploymentData want = readDeployment(path, wantReport, {1, 0});
    ASSERT_EQ(wantReport.rejectCount, 1);
    ASSERT_GT(wantReport.backwardsLine, 0);
    expectSameRead(readDeployment(path, report), report, want, wantReport);
}
