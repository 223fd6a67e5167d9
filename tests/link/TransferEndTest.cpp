// The end of a block transfer, driven through the Uploader's dispatcher as the port would
// deliver the unit's bytes, with the pauses off.
#include <gtest/gtest.h>
#include <QDir>

#include "LinkTestSupport.h"
#include "core/AppState.h"
#include "core/Paths.h"
#include "link/Uploader.h"
#include "sim/Simulator.h"
#include "support/Pty.h"
#include "support/TestSupport.h"

using namespace kvr;
using kvr::test::runUntil;

class TransferEndTest : public kvr::test::HomeTest {
protected:
    void SetUp() override
    {
        HomeTest::SetUp();
        setHost(&host);
        uploader.setTickMs(0);
        uploader.configureDevice(pty.slavePath(), 19200);
        uploader.ApdComPort1.open();
        state().InstrumentFamily = 2;
        state().DataFolder = paths::familyDataDir(2);
        uploader.Upload_Files();
    }
    void TearDown() override
    {
        uploader.DonePort();
        HomeTest::TearDown();
    }

    test::RecordingHost host;
    test::Pty pty;
    Uploader uploader;
};

// A unit that garbles a file number into a huge one must not make the end of the transfer run a
// translation, and leave an empty output file, for every number below it.
TEST_F(TransferEndTest, OnlyStoredLogsAreTranslatedAfterAGarbledFileNumber)
{
    const QByteArray log = Simulator::syntheticLog(1, 0, 2);
    ASSERT_EQ(log.size(), 128);
    quint8 sum = 0;
    for (char c : log) sum = quint8(sum + quint8(c));
    const QByteArray stream = QByteArray("\x05") + "0\r\n" + "\x01" + "\x01\xFE" + log + char(sum) + "\x04" + "\x05" +
                              "3000\r\n" + "\x04" + "Z";
    bool ended = false;
    QObject::connect(&uploader, &Uploader::transferEnded, [&](bool) { ended = true; });
    for (char c : stream) {
        uploader.Dispatcher.receive(QByteArrayView(&c, 1));
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(runUntil([&] { return ended; }, 10000)) << host.statusLog[0].join('\n').toStdString();

    const QString stamp = state().CurrentFileName.section('_', -1).section('.', 0, 0);
    const QStringList files = QDir(uploader.uploadFolder()).entryList(QDir::Files, QDir::Name);
    EXPECT_TRUE(files.contains("0_KVR_0471_" + stamp + ".BIN"));
    EXPECT_TRUE(files.contains("0_KVR_0471_" + stamp + ".000"));
    EXPECT_TRUE(files.contains("3000_KVR_0471_" + stamp + ".BIN"));
    EXPECT_FALSE(files.contains("1_KVR_0471_" + stamp + ".000"));
    EXPECT_LT(files.size(), 10) << files.join(' ').toStdString();
}

// Line noise after the end of a transfer: the end runs once, the files stay as they are, the
// operator is asked nothing more, and the bytes are counted. The next announcement starts anew.
TEST_F(TransferEndTest, StrayBytesAfterTheEndChangeNothing)
{
    const QByteArray log = Simulator::syntheticLog(1, 0, 2);
    quint8 sum = 0;
    for (char c : log) sum = quint8(sum + quint8(c));
    const QByteArray transfer = QByteArray("\x05") + "0\r\n" + "\x01" + "\x01\xFE" + log + char(sum) + "\x04" + "Z";
    int ended = 0;
    QObject::connect(&uploader, &Uploader::transferEnded, [&](bool) { ++ended; });
    host.confirmAnswers = {true, true, true, true};
    auto feed = [&](const QByteArray& bytes) {
        for (char c : bytes) {
            uploader.Dispatcher.receive(QByteArrayView(&c, 1));
            QCoreApplication::processEvents();
        }
    };
    feed(transfer);
    ASSERT_TRUE(runUntil([&] { return ended == 1; }, 10000));
    const QString stamp = state().CurrentFileName.section('_', -1).section('.', 0, 0);
    const QString output = QDir(uploader.uploadFolder()).filePath("0_KVR_0471_" + stamp + ".000");
    const QByteArray translated = test::readFile(output);
    ASSERT_FALSE(translated.isEmpty());
    const QStringList filesBefore = QDir(uploader.uploadFolder()).entryList(QDir::Files, QDir::Name);

    feed("noise\xff\x10");
    test::drainPostedEvents();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(uploader.StrayBytes(), 7);
    EXPECT_TRUE(host.questions.isEmpty()) << host.questions.join('\n').toStdString();
    EXPECT_EQ(QDir(uploader.uploadFolder()).entryList(QDir::Files, QDir::Name), filesBefore);
    EXPECT_EQ(test::readFile(output), translated);

    // A new transfer ends again, once.
    feed(transfer);
    ASSERT_TRUE(runUntil([&] { return ended == 2; }, 10000));
}
