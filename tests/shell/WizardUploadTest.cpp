// Uploads through the wizard's pages and the frame, with a simulated unit on a pseudo-terminal.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

#include "../link/LinkTestSupport.h"
#include "PortTest.h"
#include "core/AppState.h"
#include "link/Uploader.h"
#include "link/ui/COMMUNICATE_1.h"
#include "link/ui/COMMUNICATE_2.h"
#include "link/ui/COMMUNICATE_4.h"
#include "link/ui/SELECTION_1.h"
#include "seawater/ui/FileSizeSelect.h"
#include "sim/Simulator.h"

using namespace kvr;
using namespace kvr::ui;
using kvr::test::runUntil;

class WizardUploadTest : public PortTest {
protected:
    // Port page with COM2 on the unit, then the connect page's "Next"; `whileUploading` runs
    // while the upload dialog is shown and must end with "Finished".
    void upload(Simulator& unit, int family, const std::function<void()>& whileUploading)
    {
        mapPorts({{2, unit.open()}});
        writeSettings(QStringLiteral("[Instrument]\r\nComPort=2\r\nType=%1\r\n").arg(family).toLatin1());
        main().show();  // port discovery opens and closes the device before the unit listens
        settle();
        unit.start();
        TCommunicate1::create(main())->BitBtn1->click();
        settle();
        // Starts once the upload dialog is up (the connect page lets messages run before that).
        QTimer poll;
        poll.setInterval(20);
        bool ran = false;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!forms().Communicate4->isVisible()) return;
            poll.stop();
            whileUploading();
            ran = true;
        });
        poll.start();
        child<TCommunicate2>()->BitBtn1->click();
        // The upload dialog is not modal: the click returns while it shows.
        EXPECT_TRUE(runUntil([&] { return ran && !forms().Communicate4->isVisible(); }, 60000));
        settle();
    }
    // A family 2 unit with one log of `blocks` blocks, sending at once.
    static SimulatorConfig blockUnit(int blocks)
    {
        SimulatorConfig config;
        config.family = 2;
        config.baud = 0;
        config.startDelayMs = 20;
        config.logs = {SimulatedLog{0, Simulator::syntheticLog(blocks, 0, 2)}};
        return config;
    }
    QString uploaded(const QString& name) { return QDir(main().uploader().uploadFolder()).filePath(name); }
};

TEST_F(WizardUploadTest, TextCaptureKeepsTheLinesUntilFinished)
{
    SimulatorConfig config;
    config.family = 5;
    config.baud = 0;
    config.startDelayMs = 20;
    config.capture = "KVR 936 ready\r\n#1\t15/10/2015\t13:40:01\r\n#2\t15/10/2015\t13:40:02\n";
    Simulator unit(config);
    QString name;
    upload(unit, 5, [&] {
        name = state().CurrentFileName;
        EXPECT_TRUE(runUntil([&] { return test::readFile(uploaded(name)).count('\n') == 2; }, 5000));
        forms().Communicate4->OKButton->click();
    });
    EXPECT_TRUE(QDir::currentPath().contains("/Data/0936/"));
    EXPECT_TRUE(name.startsWith("KVR_0936_") && name.endsWith(".TXT")) << name.toStdString();
    EXPECT_EQ(test::readFile(uploaded(name)), "#1\t15/10/2015\t13:40:01\r\n#2\t15/10/2015\t13:40:02\r\n");
    EXPECT_EQ(childNames(), QStringList({"Selection1"}));  // "Finished" leads back to the start page
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(WizardUploadTest, BlockUploadIsStoredAndTranslated)
{
    Simulator unit(blockUnit(3));
    // The first translation asks for the lines per file and waits, letting messages run, for OK.
    bool asked = false;
    QTimer operatorOk;
    operatorOk.setInterval(20);
    QObject::connect(&operatorOk, &QTimer::timeout, [&] {
        if (!forms().SelectFileSize->isVisible()) return;
        asked = true;
        forms().SelectFileSize->BitBtn1->click();
    });
    operatorOk.start();
    upload(unit, 2, [&] {
        runUntil([&] { return asked && QFile::exists(uploaded(state().CurrentFileName)); }, 20000);
        forms().Communicate4->OKButton->click();
    });
    EXPECT_TRUE(asked);
    const QString log = state().CurrentFileName.section('.', 0, 0) + ".BIN";
    EXPECT_TRUE(log.startsWith("0_KVR_0471_")) << log.toStdString();
    EXPECT_EQ(test::readFile(uploaded(log)).size(), 3 * 128);
    EXPECT_TRUE(QFile::exists(uploaded(state().CurrentFileName))) << state().CurrentFileName.toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// What the uploader says while the dialog shows reaches its summary (the connection that carries
// it once failed at every showing, and Qt said so only on standard error).
TEST_F(WizardUploadTest, UploadDialogShowsTheUploadersNotices)
{
    QString shown;
    QTimer::singleShot(0, [&] {
        Q_EMIT main().uploader().notice(QStringLiteral("COM2 opened at 19200 baud"));
        shown = forms().Communicate4->Summary->toPlainText();
        forms().Communicate4->reject();
    });
    forms().Communicate4->exec();
    EXPECT_EQ(shown.toStdString(), "COM2 opened at 19200 baud");
}

// "Finished" or closing the window in the middle of a block file asks first and says what will
// be kept; "No" goes on with the upload, "Yes" ends it with the part kept untranslated and said
// so in the summary.
TEST_F(WizardUploadTest, EndingInTheMiddleOfABlockFileAsksFirst)
{
    SimulatorConfig config = blockUnit(6);
    config.silenceAfterBlocks = 2;  // the file stays open
    Simulator unit(config);
    QStringList asked;
    QMessageBox::StandardButton answer = QMessageBox::No;
    QTimer answerer;
    answerer.setInterval(20);
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->objectName() != "FinishQuestion") return;
        asked << box->text();
        box->button(answer)->click();
    });
    answerer.start();
    Uploader& uploader = main().uploader();
    upload(unit, 2, [&] {
        ASSERT_TRUE(runUntil([&] { return uploader.fileInProgressText().contains("2 blocks"); }, 20000));
        forms().Communicate4->reject();  // the window's close button
        EXPECT_TRUE(forms().Communicate4->isVisible()) << "\"No\" goes on";
        forms().Communicate4->OKButton->click();
        EXPECT_TRUE(forms().Communicate4->isVisible()) << "\"No\" goes on";
        answer = QMessageBox::Yes;
        forms().Communicate4->OKButton->click();
    });
    EXPECT_EQ(asked, QStringList(3, "File 0 is incomplete: 2 blocks will be kept untranslated. End the upload now?"));
    EXPECT_FALSE(forms().Communicate4->isVisible());
    const QString log = state().CurrentFileName;
    const QString path = QDir(uploader.uploadFolder()).filePath(log);
    EXPECT_EQ(test::readFile(path).size(), 2 * 128);
    EXPECT_FALSE(QFile::exists(path.section('.', 0, -2) + ".000"));
    EXPECT_TRUE(uploader.summary().contains(
        "\"" + log + "\" is incomplete: the upload was ended after 2 blocks of it; it was not translated."))
        << uploader.summary().join('\n').toStdString();
}

// At the end the window offers the data: "Open" puts the first output of the newest log's
// translation into the buffer and the windows; "Open Folder" names the upload's folder.
TEST_F(WizardUploadTest, TheEndOpensTheTranslatedData)
{
    Simulator unit(blockUnit(3));
    QTimer operatorOk;
    operatorOk.setInterval(20);
    QObject::connect(&operatorOk, &QTimer::timeout, [&] {
        if (forms().SelectFileSize->isVisible()) forms().SelectFileSize->BitBtn1->click();
    });
    operatorOk.start();
    QString output;
    upload(unit, 2, [&] {
        TCommunicate4& dialog = *forms().Communicate4;
        EXPECT_FALSE(dialog.OpenButton->isVisible()) << "only at the end";
        ASSERT_TRUE(runUntil([&] { return dialog.OpenButton->isVisible(); }, 20000));
        EXPECT_TRUE(dialog.OpenFolderButton->isEnabled());
        output = main().uploader().dataFileToOpen();
        ASSERT_TRUE(dialog.OpenButton->isEnabled()) << output.toStdString();
        dialog.OpenButton->click();
    });
    EXPECT_TRUE(output.endsWith(".000")) << output.toStdString();
    EXPECT_EQ(QFileInfo(output).path(), main().uploader().uploadFolder());
    EXPECT_FALSE(forms().Communicate4->isVisible());
    EXPECT_EQ(main().status(1), QDir::toNativeSeparators(output));
    EXPECT_TRUE(main().ReadSummary()->text().contains("lines read")) << main().ReadSummary()->text().toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// A family 5 unit sending `lines` lines at once, then `more` after a pause of stallMs.
static SimulatorConfig streamingUnit(int lines, int more, int stallMs)
{
    SimulatorConfig config;
    config.family = 5;
    config.baud = 0;
    config.startDelayMs = 20;
    for (int i = 0; i < lines + more; ++i)
        config.capture += QStringLiteral("#%1\tA\tB\tC\tD\t01/02/2023\t12:00:%2\tE\t0.5\t\r\n")
                              .arg(i)
                              .arg(i % 60, 2, 10, QLatin1Char('0'))
                              .toLatin1();
    config.stallAfterLine = lines;
    config.stallMs = stallMs;
    return config;
}

// While a text capture runs the upload window blocks nothing: the lines reach the buffer as they
// come, a user display loads over them, and what would disturb the capture (another file, a
// translation, another upload) is refused with its reason; the capture goes on to its last line.
TEST_F(WizardUploadTest, DuringACaptureTheMenusWorkAndWhatWouldDisturbItIsRefused)
{
    const SimulatorConfig config = streamingUnit(10, 10, 1500);
    Simulator unit(config);
    QStringList refusals;
    QTimer answerer;
    answerer.setInterval(20);
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->objectName() != "UploadRunning") return;
        refusals << box->windowTitle() + ": " + box->text();
        box->accept();
    });
    answerer.start();
    Uploader& uploader = main().uploader();
    QString name;
    upload(unit, 5, [&] {
        name = uploader.captureFilePath();
        ASSERT_TRUE(runUntil([&] { return uploader.progress().linesStored == 10; }, 10000));
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the upload window is not modal";
        EXPECT_EQ(state().Samples.SampleCount, 10) << "the lines are in the buffer as they come";
        main().FileOpen1->trigger();
        main().TranslateFile1->trigger();
        main().CommsWizard1->trigger();
        main().Load1->trigger();
        EXPECT_TRUE(uploader.running());
        ASSERT_TRUE(runUntil([&] { return uploader.progress().linesStored == 20; }, 10000));
        EXPECT_EQ(state().Samples.SampleCount, 20);
        forms().Communicate4->OKButton->click();
    });
    const QString running =
        "An upload is running: %1 now would disturb it. Press \"Finished\" in the Start Upload "
        "window first.";
    EXPECT_EQ(refusals, QStringList({"Open: " + running.arg("opening another data file"),
                                     "Translate File: " + running.arg("a translation"),
                                     "Comms Wizard: " + running.arg("another upload")}));
    EXPECT_EQ(test::readFile(name), config.capture) << "every line reached the file";
    EXPECT_FALSE(uploader.running());
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// Closing the upload window ends a capture as "Finished" does: the lines are kept, the port and
// the file are let go, and the wizard's start page comes back.
TEST_F(WizardUploadTest, ClosingTheUploadWindowEndsACapture)
{
    Simulator unit(streamingUnit(5, 5, 60000));
    Uploader& uploader = main().uploader();
    QString name;
    upload(unit, 5, [&] {
        name = uploader.captureFilePath();
        ASSERT_TRUE(runUntil([&] { return uploader.progress().linesStored == 5; }, 10000));
        forms().Communicate4->close();
    });
    EXPECT_FALSE(uploader.running());
    EXPECT_FALSE(uploader.uploadFileOpen());
    EXPECT_EQ(test::readFile(name).count('\n'), 5);
    EXPECT_EQ(childNames(), QStringList({"Selection1"}));
}
