/*
 * Runs whole translations on binary logs built with LogBuilder in a temporary home and compares
 * the outputs with expected fixture files or with lines built in the test. The Translate fixture
 * installs a RecordingHost whose scripted answers (overwrite confirmations, save names, lines per
 * file, progress) answer for the operator, and which records statuses, questions and the intervals
 * it was asked about. Each test writes the log into its folder and sets the state's current file
 * name, because TranslateLog derives the log's name from that name and an index. It then checks
 * the files left in the folder, the result and the state. The last tests call translateLog with an
 * explicit job and observer to show that neither the state nor the host is used.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QRegularExpression>

#include "LogBuilder.h"
#include "core/AppState.h"
#include "core/Platform.h"
#include "seawater/TRANSLATE.h"
#include "support/TestSupport.h"

namespace kvr {
namespace {

using test::LogBuilder;
using test::readFile;
using test::writeFile;

// Fields of each parameter set, as the header's table lists them.
QString setFields(int code)
{
    // Codes 27 to 30 share their fields with 2, 7, 8 and 9. Any other code gives an empty string,
    // so addRecord appends nothing for it.
    switch (code) {
        case 1: return QStringLiteral("PTC");
        case 2:
        case 27: return QStringLiteral("SD");
        case 4: return QStringLiteral("SDPTC");
        case 7:
        case 28: return QStringLiteral("SDP");
        case 8:
        case 29: return QStringLiteral("SDT");
        case 9:
        case 30: return QStringLiteral("SDPT");
        case 11: return QStringLiteral("S");
        case 12: return QStringLiteral("SP");
        case 13: return QStringLiteral("ST");
        case 14: return QStringLiteral("SPT");
        default: return {};
    }
}

// Appends record r of the fixture records (the values the expected files were written from).
void addRecord(LogBuilder& b, const QString& fields, int r)
{
    // Index r of each array is record r, so r must be 0, 1 or 2. u16 keeps only the low 16 bits,
    // so -250 is written as 0xFF06.
    const int speed[] = {1234, -250, 32767};
    const int direction[] = {2345, 3599, 0};
    const qint64 pressure[] = {10500, 12345675, 1000000};
    const qint64 temperature[] = {14996, -1500, 39990};
    const qint64 conductivity[] = {42914, 0, 60000};
    // Values are appended in the order the set's letters list them, which is their order in the
    // record.
    for (QChar f : fields) {
        switch (f.unicode()) {
            case 'S': b.u16(speed[r]); break;
            case 'D': b.u16(direction[r]); break;
            case 'P': b.s32(pressure[r]); break;
            case 'T': b.s32(temperature[r]); break;
            case 'C': b.s32(conductivity[r]); break;
        }
    }
}

// Three records from 31/12/1999 two records' time before midnight; sets with speed end with
// the end marker and bytes that must be ignored.
QByteArray fixtureLog(int family, int code, int records = 3)
{
    LogBuilder b;
    // The header holds file number 7, the code, count 2 and period 1. The start second differs by
    // family because the record interval does (2 s for family 2 and 10 s for family 7, as the
    // tests below expect). With 58 or 50, the second record falls exactly on midnight and the
    // third falls after it, on 01/01/2000.
    b.header(7, code, 2, 1, {31, 12, 0x55, 99, 23, 59, family == 2 ? 58 : 50});
    const QString fields = setFields(code);
    for (int r = 0; r < records; ++r) addRecord(b, fields, r);
    // Only sets that begin with speed get the end marker and three trailing bytes; set 1 (PTC)
    // ends at its last record.
    if (fields.startsWith(QLatin1Char('S'))) b.endMarker().byte(1).byte(2).byte(3);
    return b.bytes;
}

QByteArray expected(int family, int code)
{
    // The expected files are named by family and by primary code, so codes 27 to 30 are checked
    // against their twins' files.
    return readFile(test::fixture(QStringLiteral("seawater/data/family%1_set%2.000").arg(family).arg(code)));
}

// The first n lines (each with its CR LF).
QByteArray firstLines(const QByteArray& text, int n)
{
    // Each step moves past the next CR LF; for n = 7 the result is the seven header lines.
    qsizetype at = 0;
    for (int i = 0; i < n; ++i) at = text.indexOf("\r\n", at) + 2;
    return text.left(at);
}

// With index 0 and this as the current file name, the log is this file itself.
const QString LogName = QStringLiteral("0_KVR_0471_120000.BIN");
QString outName(const char* ext) { return QStringLiteral("0_KVR_0471_120000.") + QLatin1String(ext); }

class Translate : public test::HomeTest {
protected:
    void SetUp() override
    {
        HomeTest::SetUp();
        // Host calls go to host_ for the whole test; the cancelling test swaps its own host in and
        // then restores this one.
        setHost(&host_);
        enterFolder(QStringLiteral("work"));
        // Family 2 is the default; tests that need family 7 set it before they run.
        state().InstrumentFamily = 2;
    }
    // The folder the translations of the test are given.
    void enterFolder(const QString& name)
    {
        // Each parameter-set case gets its own folder, so no earlier output exists and no
        // overwrite question is asked.
        folder_ = home() + QStringLiteral("/Data/0471/") + name;
        ASSERT_TRUE(QDir().mkpath(folder_));
    }
    QString at(const QString& name) const { return folder_ + QLatin1Char('/') + name; }
    TranslateResult translate(int index, OutputPolicy policy = OutputPolicy::AskForFirst)
    {
        return TranslateLog(index, policy, folder_);
    }
    // The log is written under logName, but the current file name is always LogName, so the index
    // alone chooses which log is read.
    TranslateResult run(const QByteArray& log, int index = 0, const QString& logName = LogName)
    {
        writeFile(at(logName), log);
        state().CurrentFileName = LogName;
        return translate(index);
    }
    QByteArray out(const char* ext) const { return readFile(at(outName(ext))); }
    bool exists(const char* ext) const { return QFile::exists(at(outName(ext))); }

    test::RecordingHost host_;
    QString folder_;
};

TEST_F(Translate, EveryParameterSetOfBothFamiliesGivesItsExpectedFile)
{
    const int codes[] = {1, 2, 4, 7, 8, 9, 11, 12, 13, 14, 27, 28, 29, 30};
    // The code whose expected file each entry of codes is checked against.
    const int primary[] = {1, 2, 4, 7, 8, 9, 11, 12, 13, 14, 2, 7, 8, 9};
    for (int family : {2, 7}) {
        for (size_t i = 0; i < std::size(codes); ++i) {
            const int code = codes[i];
            SCOPED_TRACE(testing::Message() << "family " << family << ", parameter set " << code);
            const QString tag = family == 2 ? QStringLiteral("0471") : QStringLiteral("0473");
            enterFolder(QStringLiteral("f%1_c%2").arg(family).arg(code));
            state().InstrumentFamily = family;
            // Samples are added so the test can check that the translation clears them.
            for (int r = 0; r < 5; ++r) state().Samples.append(45000.5, {}, 0);
            // A fresh host for each case, so questions, intervals and statuses hold only this
            // translation's calls.
            host_ = test::RecordingHost();
            const QByteArray log = fixtureLog(family, code);
            const QString name = QStringLiteral("0_KVR_%1_120000.BIN").arg(tag);
            writeFile(at(name), log);
            state().CurrentFileName = name;

            ASSERT_TRUE(translate(0).ok());
            const QByteArray want = expected(family, primary[i]);
            const QString output = QStringLiteral("0_KVR_%1_120000.000").arg(tag);
            EXPECT_EQ(readFile(at(output)), want);
            // Header.Txt holds exactly the seven header lines of the output.
            EXPECT_EQ(readFile(at(QStringLiteral("Header.Txt"))), firstLines(want, 7));
            EXPECT_FALSE(QFile::exists(at(QStringLiteral("0_KVR_%1_120000.001").arg(tag))));
            EXPECT_EQ(state().CurrentFileName, output);
            EXPECT_EQ(host_.status(1), output);
            // Panel 0 shows the size of the log in bytes.
            EXPECT_EQ(host_.statusLog[0], QStringList{QString::number(log.size())});
            EXPECT_EQ(host_.askedIntervals, QList<int>{family == 2 ? 2 : 10});
            EXPECT_EQ(state().RecordInterval, family == 2 ? 2 : 10);
            EXPECT_EQ(state().Samples.SampleCount, 0);
            EXPECT_FALSE(host_.busy_);
        }
    }
}

// A failed translation leaves the folder as it was: the log and nothing else.
TEST_F(Translate, EmptyLogLeavesNoFileAndSaysWhy)
{
    // An empty log has no start time, so the translation fails before it asks anything or writes
    // any file.
    const TranslateResult r = run({});
    EXPECT_EQ(r.outcome, TranslateResult::Failed);
    EXPECT_EQ(QDir(folder_).entryList(QDir::Files | QDir::Hidden), QStringList{LogName});
    EXPECT_TRUE(host_.status(0).startsWith(QStringLiteral("Translation failed: the start time of ")));
    EXPECT_TRUE(host_.askedIntervals.isEmpty());
    EXPECT_FALSE(host_.busy_);
}

// A log cut inside its header: the header lines due before the end, missing bytes as 0.
TEST_F(Translate, LogEndingInsideTheHeader)
{
    // The 14 header bytes alone, with no records; each case cuts them to its size.
    const QByteArray full = fixtureLog(2, 4, 0).left(14);
    const QByteArray header = firstLines(expected(2, 4), 7);
    const struct {
        int size;
        int headerLines;
        bool ok;
    } cases[] = {{1, 1, false}, {2, 2, false}, {7, 2, false}, {8, 7, false},
                 {9, 7, true},  {12, 7, true}, {14, 7, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // Outputs are removed between cases, so the existence checks see only this case's files.
        QFile::remove(at(outName("000")));
        QFile::remove(at(QStringLiteral("Header.Txt")));
        host_.askedIntervals.clear();
        const TranslateResult r = run(full.left(c.size));
        EXPECT_EQ(r.ok(), c.ok) << r.message.toStdString();
        // A start time that is no date fails: nothing is left of the lines written before.
        const QByteArray lines =
            header.left(c.headerLines == 1   ? header.indexOf("\r\n") + 2
                        : c.headerLines == 2 ? header.indexOf("\r\n", header.indexOf("\r\n") + 2) + 2
                                             : header.size());
        EXPECT_EQ(QFile::exists(at(QStringLiteral("Header.Txt"))), c.ok);
        EXPECT_EQ(exists("000"), c.ok);
        if (c.ok) {
            EXPECT_EQ(readFile(at(QStringLiteral("Header.Txt"))), lines);
            EXPECT_EQ(out("000"), lines);
        }
        EXPECT_EQ(host_.askedIntervals.size(), c.ok ? 1 : 0);
        EXPECT_FALSE(exists("001"));
    }
}

TEST_F(Translate, EndMarkerCountsTowardLinesPerFile)
{
    // Two lines per file over three records and the end marker: 000 gets records 0 and 1, and 001
    // gets record 2 plus the marker, which counts as its second line. That completes 001, so 002
    // is started and holds only the header.
    host_.linesPerFileAnswer = 2;
    ASSERT_TRUE(run(fixtureLog(2, 11)).ok());
    const QByteArray want = expected(2, 11);
    const QByteArray header = firstLines(want, 7);
    // Splitting on '\n' leaves each line's '\r' in place, so only '\n' is added back.
    const QList<QByteArray> records = want.mid(header.size()).split('\n');
    EXPECT_EQ(out("000"), header + records[0] + '\n' + records[1] + '\n');
    EXPECT_EQ(out("001"), header + records[2] + '\n');
    EXPECT_EQ(out("002"), header) << "the end marker completed 001";
    EXPECT_FALSE(exists("003"));
    // The current file name follows the last output, and the answer is kept in the state for later
    // logs.
    EXPECT_EQ(state().CurrentFileName, outName("002"));
    EXPECT_EQ(state().LinesPerFile, 2);
}

TEST_F(Translate, LinesPerFileZeroPutsOneRecordInEachFile)
{
    // Zero gives one line per file: one record in each of 000 to 002, and the end marker completes
    // 002, so 003 holds only the header.
    host_.linesPerFileAnswer = 0;
    ASSERT_TRUE(run(fixtureLog(2, 1)).ok());
    const QByteArray want = expected(2, 1);
    const QByteArray header = firstLines(want, 7);
    const QList<QByteArray> records = want.mid(header.size()).split('\n');
    EXPECT_EQ(out("000"), header + records[0] + '\n');
    EXPECT_EQ(out("001"), header + records[1] + '\n');
    EXPECT_EQ(out("002"), header + records[2] + '\n');
    EXPECT_EQ(out("003"), header);
    EXPECT_FALSE(exists("004"));
}

TEST_F(Translate, ExtensionsPast009And099AndLaterFilesReplacedWithoutAsking)
{
    LogBuilder b;
    // 101 speed records from 0 to 100, one per file. The family-2 interval here is 1 s, so record
    // n falls n seconds after midnight.
    b.header(1, 11, 1, 1, {1, 2, 0, 24, 0, 0, 0});
    for (int i = 0; i <= 100; ++i) b.u16(i);
    b.endMarker();
    // A stale 005 is replaced without a question; only the first output is asked about.
    writeFile(at(outName("005")), "stale");
    host_.linesPerFileAnswer = 1;
    ASSERT_TRUE(run(b.bytes).ok());
    EXPECT_TRUE(host_.questions.isEmpty());
    const QByteArray header = firstLines(out("000"), 7);
    // The record at midnight shows the date without a time, as the first case below expects.
    EXPECT_TRUE(header.endsWith("Date / Time\tSpeed; m/S\r\n"));
    const struct {
        const char* ext;
        const char* line;
    } cases[] = {{"000", "01/02/2024\t0.000\t\r\n"},
                 {"005", "01/02/2024 00:00:05\t0.005\t\r\n"},
                 {"009", "01/02/2024 00:00:09\t0.009\t\r\n"},
                 {"010", "01/02/2024 00:00:10\t0.010\t\r\n"},
                 {"099", "01/02/2024 00:01:39\t0.099\t\r\n"},
                 {"100", "01/02/2024 00:01:40\t0.100\t\r\n"},
                 {"101", ""},   // record 100 completed 100; the end marker is counted here
                 {"102", ""}};  // and completes 101
    // 101 and 102 hold only the header.
    for (const auto& c : cases) EXPECT_EQ(out(c.ext), header + c.line) << c.ext;
    EXPECT_FALSE(exists("103"));
    // The extension grows to three digits and is never padded past them.
    EXPECT_FALSE(exists("0010"));
}

// A long translation reports its progress, and the operator may stop it: the complete files are
// put in place and named, the one being written is not left behind.
TEST_F(Translate, ProgressIsReportedAndCancellingKeepsTheCompleteFiles)
{
    LogBuilder b;
    b.header(1, 11, 1, 1, {1, 2, 0, 24, 0, 0, 0});
    const int records = 400000;
    // 400000 one-field records at 100000 lines per file: four full files, then the end marker
    // starts a fifth, 004, which the cleanup below removes.
    for (int i = 0; i < records; ++i) b.u16(i % 1000);
    b.endMarker();
    host_.linesPerFileAnswer = 100000;
    ASSERT_TRUE(run(b.bytes).ok());
    ASSERT_FALSE(host_.progressReports.isEmpty()) << "a translation of this length reports";
    for (const auto& r : host_.progressReports) {
        EXPECT_LE(r.done, r.records);
        // The record count in a report must be within 1% of the true count.
        EXPECT_NEAR(double(r.records), double(records), records * 0.01);
    }

    // Again, stopped at the first report that falls after two complete files.
    for (const char* ext : {"000", "001", "002", "003", "004"}) QFile::remove(at(outName(ext)));
    QFile::remove(at("Header.Txt"));
    host_.progressReports.clear();
    // Returning false from the progress report cancels; this host keeps going only while fewer
    // than two files are done.
    struct Cancelling : test::RecordingHost {
        bool translationProgress(const QString& log, qint64 done, qint64 records, int filesDone) override
        {
            RecordingHost::translationProgress(log, done, records, filesDone);
            return filesDone < 2;
        }
    } cancelling;
    cancelling.linesPerFileAnswer = 100000;
    setHost(&cancelling);
    const TranslateResult r = run(b.bytes);
    setHost(&host_);
    EXPECT_EQ(r.outcome, TranslateResult::Cancelled);
    // written lists Header.Txt and then the complete outputs in order, and the message names the
    // last complete one.
    EXPECT_EQ(r.written, QStringList({"Header.Txt", outName("000"), outName("001")}));
    EXPECT_TRUE(r.message.contains(outName("001"))) << r.message.toStdString();
    EXPECT_TRUE(exists("000"));
    EXPECT_TRUE(exists("001"));
    EXPECT_FALSE(exists("002")) << "the file being written is dropped";
    // Files that start with a dot are checked for here; none may remain.
    EXPECT_EQ(QDir(folder_).entryList(QDir::Files | QDir::Hidden).filter(QRegularExpression("^\\.")), QStringList())
        << "no temporary file is left";
}

TEST_F(Translate, FileNumber255MidnightStartAndTwoDigitYear)
{
    LogBuilder b;
    // File number 255 prints as 0, and hour 255 reads as midnight, so the first line shows the
    // date alone. Year byte 5 reads as 2005.
    b.header(255, 11, 1, 1, {5, 6, 255, 5, 255, 0, 0});  // 255 reads as 0
    b.u16(1).u16(2).endMarker();
    ASSERT_TRUE(run(b.bytes).ok());
    const QByteArray text = out("000");
    EXPECT_TRUE(text.contains("\r\nInstrument file No : 0\r\n"));
    // The second record follows the first by the 1 s interval.
    EXPECT_TRUE(text.endsWith("Speed; m/S\r\n05/06/2005\t0.001\t\r\n05/06/2005 00:00:01\t0.002\t\r\n"));
}

TEST_F(Translate, OverwriteQuestionAnsweredEachWay)
{
    const QByteArray log = fixtureLog(2, 11);
    const QString question = QStringLiteral("Do you really want to overwrite 0_KVR_0471_120000.000?");

    // Yes: replaced.
    writeFile(at(outName("000")), "old");
    // confirm replies are taken in order from confirmAnswers.
    host_.confirmAnswers = {true};
    ASSERT_TRUE(run(log).ok());
    EXPECT_EQ(host_.questions, QStringList{question});
    EXPECT_EQ(out("000"), expected(2, 11));

    // No, then cancel: nothing is opened or written.
    writeFile(at(outName("000")), "old");
    QFile::remove(at(QStringLiteral("Header.Txt")));
    host_ = test::RecordingHost();
    // A status is set before the run so the test can see that a cancelled translation leaves it as
    // it was.
    host_.setStatus(1, QStringLiteral("before"));
    const TranslateResult cancelled = run(log);
    EXPECT_EQ(cancelled.outcome, TranslateResult::Cancelled);
    EXPECT_EQ(host_.questions, QStringList{question});
    EXPECT_EQ(out("000"), "old");
    EXPECT_FALSE(QFile::exists(at(QStringLiteral("Header.Txt"))));
    EXPECT_EQ(host_.status(1), QStringLiteral("before"));
    EXPECT_TRUE(host_.askedIntervals.isEmpty());
    EXPECT_FALSE(host_.busy_);

    // No, then a name that exists too (asked again, No), then a free name.
    const QString taken = QDir(folder_).filePath(QStringLiteral("taken.txt"));
    const QString picked = QDir(folder_).filePath(QStringLiteral("picked.txt"));
    writeFile(taken, "keep");
    host_ = test::RecordingHost();
    // After a No, the save dialog returns these names in turn. confirmAnswers is empty here, and
    // the test expects taken.txt to be kept, so the question about it is answered No.
    host_.saveAnswers = {taken, picked};
    host_.linesPerFileAnswer = 2;
    ASSERT_TRUE(run(log).ok());
    EXPECT_EQ(host_.questions, (QStringList{question, QStringLiteral("Do you really want to overwrite taken.txt?")}));
    EXPECT_EQ(out("000"), "old");
    EXPECT_EQ(readFile(taken), "keep");
    const QByteArray first = readFile(picked);
    // The picked path is used whole in the DOS file line, and withExtension gives its later
    // outputs picked.001 and so on.
    EXPECT_TRUE(first.startsWith("DOS file : " + picked.toLocal8Bit() + "\r\nInstrument file No : 7\r\n"));
    EXPECT_EQ(readFile(QDir(folder_).filePath(QStringLiteral("picked.001"))),
              firstLines(first, 7) + "01/01/2000 00:00:02\t32.767\t\r\n");
    EXPECT_EQ(host_.status(1), picked);
}

// A log that ends without end marker keeps every value whose bytes were all read.
TEST_F(Translate, LogEndingAtOrInsideARecordKeepsEveryCompleteValue)
{
    // One set-4 record (SDPTC) takes 2 + 2 + 4 + 4 + 4 = 16 bytes after the 14-byte header.
    const QByteArray oneRecord = fixtureLog(2, 4, 1).left(14 + 16);
    const QByteArray header = firstLines(expected(2, 4), 7);
    const QByteArray date = "31/12/1999 23:59:58\t";
    const struct {
        int recordBytes;
        QByteArray line;
    } cases[] = {
        {16, date + "1.234\t234.500\t10.500\t14.996\t42.914\t34.996\t26.016\t1506.831\t\r\n"},
        {15, date + "1.234\t234.500\t10.500\t14.996\t\r\n"},
        {4, date + "1.234\t234.500\t\r\n"},
        {3, date + "1.234\t\r\n"},
        {2, date + "1.234\t\r\n"},
        {1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recordBytes);
        host_ = test::RecordingHost();
        host_.confirmAnswers = {true};
        host_.linesPerFileAnswer = 1;
        ASSERT_TRUE(run(oneRecord.left(14 + c.recordBytes)).ok());
        EXPECT_EQ(out("000"), header + c.line);
        // With one line per file, even a record with no complete value completes 000, so a 001
        // holding only the header follows.
        EXPECT_EQ(out("001"), header) << "the cut record still counts";
        // 001 is removed so the next case finds only 000, which the scripted yes replaces.
        QFile::remove(at(outName("001")));
    }
}

TEST_F(Translate, UnknownParameterSetFailsAndWritesNothing)
{
    LogBuilder b;
    b.header(0, 3, 2, 1, {31, 12, 0, 99, 23, 59, 58});
    // Code 3 has no entry in setFields; the full SDPTC record is appended after it anyway.
    addRecord(b, QStringLiteral("SDPTC"), 0);
    writeFile(at(QStringLiteral("Header.Txt")), "of the last translation");
    const TranslateResult r = run(b.bytes);
    EXPECT_EQ(r.outcome, TranslateResult::Failed);
    EXPECT_TRUE(r.message.contains(QStringLiteral("parameter set code 3")));
    EXPECT_EQ(readFile(at(QStringLiteral("Header.Txt"))), "of the last translation");
    EXPECT_FALSE(exists("000"));
    // The log and the old Header.Txt, nothing more.
    EXPECT_EQ(QDir(folder_).entryList(QDir::Hidden | QDir::Files).size(), 2) << "no temporary file left";
    EXPECT_TRUE(host_.askedIntervals.isEmpty());
    EXPECT_EQ(host_.status(0), QStringLiteral("Translation failed: ") + r.message);
}

TEST_F(Translate, LongRecordIntervalsKeep64Bits)
{
    // Family 7 with the largest count and period a header can hold.
    state().InstrumentFamily = 7;
    LogBuilder b;
    b.header(1, 11, 65535, 65535, {31, 12, 0, 99, 23, 59, 50});
    b.u16(1).u16(2).u16(3);
    ASSERT_TRUE(run(b.bytes).ok());
    // For family 7 the interval is count times period times 5 s: 65535 × 65535 × 5 = 21474181125
    // s, which needs more than 32 bits.
    EXPECT_EQ(state().RecordInterval, Q_INT64_C(21474181125));
    const QByteArray text = out("000");
    EXPECT_TRUE(
        text.contains("Sample period : 327675 seconds\r\nAverage period : 65535 samples, 21474181125 seconds\r\n"));
    EXPECT_TRUE(
        text.endsWith("31/12/1999 23:59:50\t0.001\t\r\n27/06/2680 18:18:35\t0.002\t\r\n"
                      "23/12/3360 12:37:20\t0.003\t\r\n"));
    // The question takes an int, so the interval is given as INT_MAX.
    EXPECT_EQ(host_.askedIntervals, QList<int>{INT_MAX});
}

// The longest interval over enough records runs past what 64-bit milliseconds hold.
TEST_F(Translate, RecordTimesThatOverflowEndTheTranslation)
{
    state().InstrumentFamily = 7;
    LogBuilder b;
    b.header(1, 11, 65535, 65535, {31, 12, 0, 99, 23, 59, 50});
    // 430000 two-byte records at 21474181125000 ms each reach about 9.234e18 ms, past the largest
    // signed 64-bit value of about 9.223e18.
    b.bytes.append(QByteArray(2 * 430000, '\x01'));
    host_.linesPerFileAnswer = 99999;
    const TranslateResult r = run(b.bytes);
    EXPECT_EQ(r.outcome, TranslateResult::Failed);
    EXPECT_TRUE(r.message.contains(QStringLiteral("run past the calendar"))) << r.message.toStdString();
}

TEST_F(Translate, LaterLogsReuseLinesPerFileAndNameFromTheLastOutput)
{
    // Lines per file is already set, so nothing is asked. The current file name is an earlier
    // output, and index 3 turns it into 3_KVR_0471_120000.BIN.
    state().LinesPerFile = 2;
    writeFile(at(QStringLiteral("3_KVR_0471_120000.BIN")), fixtureLog(2, 11));
    state().CurrentFileName = outName("000");
    ASSERT_TRUE(translate(3).ok());
    EXPECT_TRUE(host_.askedIntervals.isEmpty());
    EXPECT_TRUE(
        readFile(at(QStringLiteral("3_KVR_0471_120000.000"))).startsWith("DOS file : 3_KVR_0471_120000.000\r\n"));
    EXPECT_TRUE(QFile::exists(at(QStringLiteral("3_KVR_0471_120000.001"))));

    // A folder part is dropped, "_" in it or not: the log is looked for here.
    state().CurrentFileName = home() + QStringLiteral("/odd_folder/0_KVR_0471_120000.BIN");
    // The first run made 3_KVR_0471_120000.000, so replacing it is confirmed.
    host_.confirmAnswers = {true};
    ASSERT_TRUE(translate(3).ok());
}

// A translation that replaces its first output with fewer files than the earlier one names the
// numbered outputs it did not write again; they go only once the operator agrees (or with the
// policy that replaces everything), and nothing else of the folder is touched.
TEST_F(Translate, EarlierNumberedOutputsAreNamedAndRemovedOnlyWhenConfirmed)
{
    const QByteArray log = fixtureLog(2, 11);  // three records and the end marker
    const QStringList earlier = {outName("001"), outName("002"), outName("003"), outName("004")};
    // Names that do not follow the first output's name with a numbered extension: a four-digit
    // extension, a different first number or time, a prefix, or an extra suffix.
    const QStringList others = {outName("0001"),
                                outName("txt"),
                                outName("001.bak"),
                                outName("abc"),
                                QStringLiteral("1_KVR_0471_120000.001"),
                                QStringLiteral("0_KVR_0471_999999.001"),
                                QStringLiteral("x0_KVR_0471_120000.001")};
    // One line per file over three records and the end marker makes outputs 000 to 004; the other
    // names are then added, and all of them must survive.
    auto translateInFiles = [&] {
        host_ = test::RecordingHost();
        host_.linesPerFileAnswer = 1;
        host_.confirmAnswers = {true};
        ASSERT_TRUE(run(log).ok());
        for (const QString& name : earlier) ASSERT_TRUE(QFile::exists(at(name))) << name.toStdString();
        for (const QString& name : others) writeFile(at(name), "keep");
    };
    const QString question =
        QStringLiteral("%1 remain from an earlier translation and were not written again. Remove them?")
            .arg(fileNameList(earlier));

    // Declined: all stay, and the result says so.
    translateInFiles();
    host_ = test::RecordingHost();
    // The first yes replaces 000; the second answer declines the removal.
    host_.confirmAnswers = {true, false};
    TranslateResult r = run(log);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    ASSERT_EQ(host_.questions.size(), 2);
    EXPECT_EQ(host_.questions[1], question);
    EXPECT_TRUE(r.removed.isEmpty());
    for (const QString& name : earlier) EXPECT_TRUE(QFile::exists(at(name))) << name.toStdString();

    // Confirmed: exactly the four go.
    host_ = test::RecordingHost();
    host_.confirmAnswers = {true, true};
    r = run(log);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    // This run writes only 000, so 001 to 004 are left over from the earlier translation.
    EXPECT_EQ(r.written, QStringList({"Header.Txt", outName("000")}));
    EXPECT_EQ(r.removed, earlier);
    for (const QString& name : earlier) EXPECT_FALSE(QFile::exists(at(name))) << name.toStdString();
    for (const QString& name : others) EXPECT_EQ(readFile(at(name)), "keep") << name.toStdString();

    // Replacing everything removes them without a question.
    translateInFiles();
    host_ = test::RecordingHost();
    writeFile(at(LogName), log);
    state().CurrentFileName = LogName;
    // ReplaceExisting replaces 000 and removes the leftovers without asking.
    r = translate(0, OutputPolicy::ReplaceExisting);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_TRUE(host_.questions.isEmpty());
    EXPECT_EQ(r.removed, earlier);
    for (const QString& name : others) EXPECT_EQ(readFile(at(name)), "keep") << name.toStdString();

    // A first output that did not exist replaces nothing: numbered files beside it stay.
    QFile::remove(at(outName("000")));
    writeFile(at(outName("007")), "keep");
    host_ = test::RecordingHost();
    r = run(log);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_TRUE(host_.questions.isEmpty());
    EXPECT_TRUE(r.removed.isEmpty());
    EXPECT_EQ(readFile(at(outName("007"))), "keep");
}

// The job is all the translation goes by: its folder, not the current one nor the state's file
// name; everything it tells or asks goes to its observer, which names the outputs as they start.
TEST_F(Translate, JobAndObserverAreItsOnlyInputsAndOutputs)
{
    // An observer that records every call, refuses every overwrite, picks no save name and answers
    // 2 lines per file.
    struct Observer : TranslateObserver {
        void setStatus(int panel, const QString& text) override { statuses.append({panel, text}); }
        void setBusy(bool busy) override { busyChanges.append(busy); }
        bool confirm(const QString& question) override { return questions.append(question), false; }
        std::optional<QString> askSaveName(const QString&) override { return std::nullopt; }
        int askLinesPerFile(int recordInterval) override { return intervals.append(recordInterval), 2; }
        bool progress(const QString&, qint64, qint64, int) override { return true; }
        void outputStarted(const QString& name) override { outputs.append(name); }
        QList<std::pair<int, QString>> statuses;
        QList<bool> busyChanges;
        QStringList questions, outputs;
        QList<int> intervals;
    };
    const QByteArray log = fixtureLog(2, 11);
    writeFile(at(LogName), log);
    state().CurrentFileName = QStringLiteral("untouched");
    state().LinesPerFile = 7;
    // linesPerFile is empty, so the observer is asked for it.
    TranslateJob job{LogName, folder_, 2, std::nullopt, OutputPolicy::AskForFirst, home()};
    const QString cwd = platform::currentFolder();

    Observer seen;
    TranslateResult r = translateLog(job, seen);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(r.written, QStringList({"Header.Txt", outName("000"), outName("001"), outName("002")}));
    // At two lines per file, 000 holds the seven header lines and two records.
    EXPECT_EQ(readFile(at(outName("000"))), firstLines(expected(2, 11), 9));
    EXPECT_EQ(seen.outputs, QStringList({outName("000"), outName("001"), outName("002")}));
    EXPECT_EQ(seen.intervals, QList<int>{2});
    EXPECT_EQ(seen.busyChanges, QList<bool>({true, false, true, false}));
    // Panel 1 gets the first output's name and panel 0 the log's size.
    EXPECT_EQ(seen.statuses, (QList<std::pair<int, QString>>{{1, outName("000")}, {0, QString::number(log.size())}}));
    EXPECT_EQ(state().CurrentFileName, QStringLiteral("untouched"));
    EXPECT_EQ(state().LinesPerFile, 7);
    EXPECT_EQ(state().RecordInterval, 2);
    EXPECT_TRUE(host_.statusLog[0].isEmpty() && host_.statusLog[1].isEmpty()) << "the host is not the observer";
    // The process's folder is unchanged, and no Header.Txt was written there.
    EXPECT_EQ(platform::currentFolder(), cwd);
    EXPECT_FALSE(QFile::exists(cwd + QStringLiteral("/Header.Txt")));

    // Given lines per file, nothing is asked; a refused overwrite is a question to the observer.
    job.linesPerFile = 1;
    seen = Observer();
    r = translateLog(job, seen);
    EXPECT_EQ(r.outcome, TranslateResult::Cancelled);
    EXPECT_EQ(seen.questions, QStringList{"Do you really want to overwrite 0_KVR_0471_120000.000?"});
    EXPECT_TRUE(seen.intervals.isEmpty());

    // A missing log is named as the job names it, and the failure goes to panel 0.
    job.log = QStringLiteral("5_KVR_0471_120000.BIN");
    seen = Observer();
    r = translateLog(job, seen);
    EXPECT_EQ(r.outcome, TranslateResult::Failed);
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("Cannot open 5_KVR_0471_120000.BIN: "))) << r.message.toStdString();
    ASSERT_FALSE(seen.statuses.isEmpty());
    EXPECT_EQ(seen.statuses.last(), std::make_pair(0, QStringLiteral("Translation failed: ") + r.message));
}

TEST_F(Translate, MissingLogFailsWithItsName)
{
    state().CurrentFileName = LogName;
    // Index 4 with LogName names 4_KVR_0471_120000.BIN, which was never written.
    const TranslateResult r = translate(4);
    EXPECT_EQ(r.outcome, TranslateResult::Failed);
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("Cannot open 4_KVR_0471_120000.BIN: ")));
    EXPECT_EQ(host_.status(0), QStringLiteral("Translation failed: ") + r.message);
    EXPECT_FALSE(host_.busy_);
}

}  // namespace
}  // namespace kvr
