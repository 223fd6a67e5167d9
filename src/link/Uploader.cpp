#include "link/Uploader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include "core/AppState.h"
#include "core/Cp1252.h"
#include "core/Error.h"
#include "core/Families.h"
#include "core/Host.h"
#include "core/Paths.h"
#include "core/Platform.h"
#include "core/SafeFile.h"
#include "link/ControlBytes.h"
#include "link/UploadRules.h"
#include "seawater/TRANSLATE.h"

namespace kvr {

namespace {
using namespace wire;

void status(const QString& text) { host().setStatus(0, text); }
}  // namespace

Uploader::Uploader(QObject* parent) : QObject(parent), link_(static_cast<UploadSink&>(*this))
{
    connect(&link_, &UploadLink::transferEnded, this, &Uploader::transferEnded);
    connect(&link_, &UploadLink::captureEnded, this, &Uploader::captureEnded);
    connect(&link_, &UploadLink::linkSilent, this, &Uploader::linkSilent);
    connect(&link_, &UploadLink::packetAccepted, this, &Uploader::packetAccepted);
    connect(&link_, &UploadLink::cancelledFile, this, &Uploader::cancelledFile);
    connect(&link_, &UploadLink::lineStored, this, &Uploader::lineStored);
    connect(&link_, &UploadLink::lineStored, this, [this] { ++fileLines_; });

    connect(&ApdComPort1, &ComPort::readyRead, this, &Uploader::pump);
    connect(&Dispatcher, &PacketDispatcher::roomAvailable, this, &Uploader::pump, Qt::QueuedConnection);
    connect(&ApdComPort1, &ComPort::lost, this, [this](const QString& reason) {
        link_.storeReceivedText();  // every complete line is kept
        Dispatcher.disarmAll();
        status(reason);
        Q_EMIT portLost(reason);
    });
    watchEnds();
}

Uploader::~Uploader() { DonePort(); }

void Uploader::noticed(const QString& text)
{
    summary_.append(text);
    Q_EMIT notice(text);
}

void Uploader::fileDone()
{
    const qint64 bytes = UploadFile.size();
    summary_.append(storedFileText(QFileInfo(uploadFileName_).fileName(), bytes,
                                   link_.blockUpload() ? blocksInFile() : fileLines_, link_.blockUpload()));
}

QString storedFileText(const QString& name, qint64 bytes, qint64 count, bool blocks)
{
    const QString unit = blocks ? (count == 1 ? QStringLiteral("block") : QStringLiteral("blocks"))
                                : (count == 1 ? QStringLiteral("line") : QStringLiteral("lines"));
    return QStringLiteral("%1: %2 bytes, %3 %4").arg(name).arg(bytes).arg(count).arg(unit);
}

void Uploader::pump()
{
    // Only what the framers' buffer has room for: the rest waits in the port and the device, so
    // a unit that sends faster than it is handled loses nothing, and no line is spliced.
    const QByteArray bytes = ApdComPort1.read(Dispatcher.room());
    if (bytes.isEmpty()) return;
    quietWatch_.stop();
    Dispatcher.receive(bytes);
}

void Uploader::configurePort(int comNumber, int baud)
{
    ApdComPort1.setComNumber(comNumber);
    ApdComPort1.setBaud(baud);
}

void Uploader::configureDevice(const QString& port, int baud)
{
    ApdComPort1.setDeviceName(port);
    ApdComPort1.setBaud(baud);
}

void Uploader::setTickMs(int ms)
{
    tickMs_ = ms;
    link_.setTickMs(ms);
}

void Uploader::startUpload()
{
    auto& s = state();
    if (!isValidFamily(s.InstrumentFamily))
        throw Error(QStringLiteral("Instrument family %1 is not known.").arg(s.InstrumentFamily));
    Dispatcher.disarmAll();
    Dispatcher.flushInput();
    ApdComPort1.open();
    s.DataFolder = paths::familyDataDir(s.InstrumentFamily);
    Upload_Files();
    running_ = true;
}

void Uploader::Upload_Files()
{
    auto& s = state();
    closeUploadFile();
    if (!platform::setCurrentFolder(s.DataFolder))
        throw Error(QStringLiteral("The data folder \"%1\" does not exist or cannot be entered.")
                        .arg(QDir::toNativeSeparators(s.DataFolder)));
    const QDateTime now = QDateTime::currentDateTime();
    const QString dated = upload::datedFolderName(now.date());
    QDir().mkdir(dated);  // already there on a second upload the same day
    if (!platform::setCurrentFolder(dated))
        throw Error(QStringLiteral("Cannot create the upload folder \"%1\".")
                        .arg(QDir::toNativeSeparators(QDir(s.DataFolder).filePath(dated))));
    // The files go by this path, whatever the working directory is by then; entering the folder
    // is only what the operator's file dialogs start from.
    uploadFolder_ = QDir(s.DataFolder).absoluteFilePath(dated);
    s.CurrentFileName = upload::uploadFileName(s.InstrumentFamily, now.time());
    baseName_ = s.CurrentFileName;
    // Counters left by an earlier, broken-off transfer must not leak into this one.
    const FamilyInfo& family = familyInfo(s.InstrumentFamily);
    link_.reset(s.InstrumentFamily);
    storedLogs_.clear();
    dataFileToOpen_.clear();
    summary_ = QStringList{QStringLiteral("Folder: %1").arg(QDir::toNativeSeparators(uploadFolder_))};
    cancelledWatch_.stop();
    recognised_ = false;
    if (idleSeconds_ > 0) idleWatch_.start(idleSeconds_ * 1000);
    quietWatch_.start(QuietHintTicks * qMax(1, tickMs_));

    if (!family.blockUpload) {
        s.CurrentFileName = createUploadFile(s.CurrentFileName);
        if (family.captureAnyData) s.CaptureFileIndex = -1;
    }
    link_.start();
    host().processMessages();
}

qint64 Uploader::blocksInFile() const { return UploadFile.size() / wire::BlockDataBytes; }

QString Uploader::fileInProgressText() const
{
    if (!link_.blockUpload() || !UploadFile.isOpen()) return {};
    const qint64 blocks = blocksInFile();
    return QStringLiteral("File %1 is incomplete: %2 %3 will be kept untranslated.")
        .arg(link_.protocol().FileNumber)
        .arg(blocks)
        .arg(blocks == 1 ? QStringLiteral("block") : QStringLiteral("blocks"));
}

bool Uploader::finished()
{
    // A block file broken off by the operator is kept as it came, and said so.
    if (link_.blockUpload() && UploadFile.isOpen())
        noticed(
            QStringLiteral("\"%1\" is incomplete: the upload was ended after %2 blocks of it; it was not translated.")
                .arg(QFileInfo(uploadFileName_).fileName())
                .arg(blocksInFile()));
    bool stored = true;
    if (!link_.blockUpload() && UploadFile.isOpen()) {
        // Lines that came in just before the button still go to the file.
        ApdComPort1.readPending();
        stored = link_.storeReceivedText();
    }
    link_.stopCapture();
    closeUploadFile();
    running_ = false;
    Q_EMIT stopped();
    return stored;
}

void Uploader::DonePort()
{
    cancelledWatch_.stop();
    idleWatch_.stop();
    quietWatch_.stop();
    Dispatcher.reset();
    ApdComPort1.DonePort();
    closeUploadFile();
    running_ = false;
}

// "More than AckDelayTicks ticks" while messages run.
void Uploader::pause() { WaitMilliseconds(tickMs_ > 0 ? AckDelayTicks * tickMs_ + 1 : 0); }

void Uploader::sendByte(char byte) { ApdComPort1.PutChar(byte); }

void Uploader::flushPort()
{
    ApdComPort1.FlushInBuffer();
    ApdComPort1.FlushOutBuffer();
}

void Uploader::letMessagesRun() { host().processMessages(); }

void Uploader::showStatus(const QString& text) { status(text); }

QString Uploader::currentFileName() const { return state().CurrentFileName; }

void Uploader::newTransfer() { storedLogs_.clear(); }

void Uploader::openFile(int number)
{
    // A number announced again in one transfer gets a new name: the earlier log was
    // acknowledged block by block and is kept.
    auto& s = state();
    s.CurrentFileName = createUploadFile(upload::withLeadingNumber(baseName_, number));
    storedLogs_.append({number, s.CurrentFileName});
}

void Uploader::takeBack(qint64 bytes) { UploadFile.resize(UploadFile.size() - bytes); }

void Uploader::closeFile() { closeUploadFile(); }

void Uploader::endOfTransfer() { translateAll(); }

QString Uploader::createUploadFile(const QString& name)
{
    closeUploadFile();
    QString used = name;
    for (int k = 1;; ++k) {
        // Unbuffered: what a write call returns is what reached the file.
        const QString path = QDir(uploadFolder_).filePath(used);
        const FileResult created = createNew(UploadFile, path, QIODevice::Unbuffered);
        if (created.ok()) break;
        // The file is named alone: the operator knows the upload's folder.
        if (created.status == FileStatus::Failed || k > MaxAlternativeNames)
            throw Error(QStringLiteral("Cannot create the upload file: %1")
                            .arg(QString(created.message).replace(QDir::toNativeSeparators(path), used)));
        used = upload::alternativeName(name, k);
    }
    uploadFileName_ = QDir(uploadFolder_).filePath(used);
    fileLines_ = 0;
    dataFileToOpen_ = uploadFileName_;
    if (used != name)
        noticed(QStringLiteral("\"%1\" exists already: the unit's file is stored as \"%2\".").arg(name, used));
    return used;
}

QString Uploader::uploadFilePath() const
{
    return QDir::toNativeSeparators(platform::absoluteFileName(uploadFileName_));
}

bool Uploader::writeUploadFile(QByteArrayView bytes)
{
    // A filling disk takes part of a write; the next attempt fails with the reason.
    while (!bytes.isEmpty()) {
        const qint64 n = UploadFile.write(bytes.data(), bytes.size());
        if (n <= 0) return false;
        bytes = bytes.sliced(n);
    }
    return UploadFile.flush();
}

void Uploader::store(QByteArrayView bytes, bool block)
{
    if (!UploadFile.isOpen())
        throw Error(QStringLiteral("The upload file is closed: %1 bytes received from the unit were not stored.")
                        .arg(bytes.size()));
    const qint64 before = UploadFile.size();
    if (writeUploadFile(bytes)) return;
    const QString failure =
        QStringLiteral("Cannot write the upload file \"%1\": %2.").arg(uploadFilePath(), UploadFile.errorString());
    if (block) {
        // No ACK follows, so the unit keeps this block; the file keeps exactly the blocks that
        // were acknowledged.
        UploadFile.resize(before);
        closeUploadFile();
        throw Error(failure + QStringLiteral(" The block was not acknowledged and the transfer has stopped."));
    }
    // One report rather than one per line: the capture stops with what was stored.
    link_.stopCapture();
    closeUploadFile();
    throw Error(failure + QStringLiteral(" The capture has stopped."));
}

void Uploader::closeUploadFile()
{
    if (!UploadFile.isOpen()) return;
    fileDone();
    UploadFile.flush();
    UploadFile.close();
}

void Uploader::translateAll()
{
    // Every log stored in this transfer, under the name it got; one that cannot be translated
    // must not stop the others.
    TranslationFailures = 0;
    for (const StoredLog& log : std::as_const(storedLogs_)) {
        state().CurrentFileName = log.name;
        try {
            const TranslateResult result = TranslateLog(log.number, OutputPolicy::AskForFirst, uploadFolder_);
            // Header.Txt comes first, then the outputs in order.
            if (result.written.size() > 1 && dataFileToOpen_ == QDir(uploadFolder_).filePath(log.name))
                dataFileToOpen_ = QDir(uploadFolder_).filePath(result.written[1]);
            if (result.ok())
                summary_.append(QStringLiteral("%1 translated into %2").arg(log.name, fileNameList(result.written)) +
                                (result.removed.isEmpty() ? QString()
                                                          : QStringLiteral("; removed from an earlier translation: ") +
                                                                fileNameList(result.removed)));
            if (result.outcome == TranslateResult::Cancelled) {
                status(QStringLiteral("Log %1 was not translated: %2").arg(log.name, result.message));
                summary_.append(QStringLiteral("%1 was not translated: %2").arg(log.name, result.message));
            }
            if (result.outcome == TranslateResult::Failed) {
                ++TranslationFailures;
                summary_.append(QStringLiteral("%1 was not translated: %2").arg(log.name, result.message));
            }
        } catch (const Error& e) {
            ++TranslationFailures;
            status(QStringLiteral("Log %1 was not translated: %2").arg(log.name, e.text()));
        } catch (const std::exception& e) {
            ++TranslationFailures;
            status(QStringLiteral("Log %1 was not translated: %2").arg(log.name, QString::fromLocal8Bit(e.what())));
        }
    }
}

void Uploader::openCaptureFile(int index)
{
    auto& s = state();
    s.CaptureFileIndex = index;
    // The first block goes to the file the upload began, emptied: what came before it is
    // dropped. That file is ours and open; the others are created anew.
    if (index == 0 && UploadFile.isOpen()) {
        UploadFile.resize(0);
        UploadFile.seek(0);
        fileLines_ = 0;
        Q_EMIT captureFileStarted(uploadFilePath());
        host().processMessages();
        return;
    }
    closeUploadFile();
    host().processMessages();
    try {
        s.CurrentFileName = createUploadFile(upload::withLeadingNumber(baseName_, index));
    } catch (const Error& e) {
        // Every later line would fail the same way: one report, and the capture stops.
        link_.stopCapture();
        throw Error(e.text() + QStringLiteral(" The capture has stopped."));
    }
    Q_EMIT captureFileStarted(uploadFilePath());
    host().processMessages();
}

// ---- The ends of an upload ----

void Uploader::setIdleLimit(int seconds) { idleSeconds_ = seconds; }

void Uploader::stop(const QString& text, UploadEnd::Kind kind, bool ok)
{
    if (!text.isEmpty()) noticed(text);
    // "Finished", then the port released at once: a unit that floods the port must not keep
    // handlers running after a stop.
    const bool stored = finished();
    DonePort();
    Q_EMIT ended(UploadEnd{kind, ok && stored});
}

void Uploader::watchEnds()
{
    connect(this, &Uploader::transferEnded, this, [this](bool complete) {
        // A stray byte before the unit announced any file ends nothing: keep waiting for it.
        if (FileNumber() < 0) return;
        Q_EMIT ended(UploadEnd{UploadEnd::TransferEnded, complete && TranslationFailures == 0});
    });
    connect(this, &Uploader::captureEnded, this, [this] { Q_EMIT ended(UploadEnd{UploadEnd::CaptureEnded, true}); });
    connect(this, &Uploader::linkSilent, this, [this] {
        stop(QStringLiteral("The unit sent nothing for about 120 s: the transfer has stopped."), UploadEnd::Silent,
             false);
    });
    connect(this, &Uploader::portLost, this, [this] { stop({}, UploadEnd::PortLost, false); });

    // A cancelled file that the unit neither ends nor follows with another within the block
    // time-out: it is resending a block it cannot get right, and would do so for ever.
    cancelledWatch_.setSingleShot(true);
    connect(this, &Uploader::cancelledFile, this,
            [this] { cancelledWatch_.start(BlockTimeoutTicks * qMax(1, tickMs_)); });
    connect(&cancelledWatch_, &QTimer::timeout, this, [this] {
        if (!fileCancelled()) return;
        stop(QStringLiteral("The unit went on sending the cancelled file without ending it: the upload has stopped."),
             UploadEnd::CancelledFileResent, false);
    });

    // Not one byte yet: the operator learns what to check while waiting.
    quietWatch_.setSingleShot(true);
    connect(&quietWatch_, &QTimer::timeout, this, [this] {
        noticed(QStringLiteral("Nothing has come from %1 at %2 baud yet: check the cable and the baud rate, and that "
                               "the unit is in its upload menu.")
                    .arg(ApdComPort1.displayName())
                    .arg(ApdComPort1.Baud()));
    });

    idleWatch_.setSingleShot(true);
    connect(this, &Uploader::packetAccepted, this, [this] {
        recognised_ = true;
        if (idleSeconds_ > 0) idleWatch_.start(idleSeconds_ * 1000);
    });
    connect(&idleWatch_, &QTimer::timeout, this, [this] {
        if (recognised_)
            stop(QStringLiteral("No data from the unit for %1 s.").arg(idleSeconds_), UploadEnd::Idle,
                 !link_.blockUpload());
        else
            stop(QStringLiteral("Nothing from %1 in %2 s was data of a KVR unit: the unit was not recognised.")
                     .arg(ApdComPort1.displayName())
                     .arg(idleSeconds_),
                 UploadEnd::NotRecognised, false);
    });
}

}  // namespace kvr
