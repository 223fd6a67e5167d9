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

Uploader::Uploader(QObject* parent)
    : QObject(parent),
      ApdDataPacket1(QStringLiteral("ApdDataPacket1"), &Dispatcher),
      ApdDataPacket2(QStringLiteral("ApdDataPacket2"), &Dispatcher),
      ApdDataPacket3(QStringLiteral("ApdDataPacket3"), &Dispatcher),
      ApdDataPacket4(QStringLiteral("ApdDataPacket4"), &Dispatcher)
{
    setUpFramers(ApdDataPacket1, ApdDataPacket2, ApdDataPacket3, ApdDataPacket4);
    for (PacketFramer* f : {&ApdDataPacket1, &ApdDataPacket2, &ApdDataPacket3})
        connect(f, &PacketFramer::Timeout, this, &Uploader::onBlockFramerSilent);
    connect(&ApdDataPacket1, &PacketFramer::StringPacket, this, &Uploader::ApdDataPacket1StringPacket);
    connect(&ApdDataPacket2, &PacketFramer::StringPacket, this, &Uploader::ApdDataPacket2StringPacket);
    connect(&ApdDataPacket2, &PacketFramer::PartialPacket, this, &Uploader::ApdDataPacket2PartialPacket);
    connect(&ApdDataPacket3, &PacketFramer::StringPacket, this, &Uploader::ApdDataPacket3StringPacket);
    connect(&ApdDataPacket4, &PacketFramer::StringPacket, this, &Uploader::ApdDataPacket4StringPacket);
    connect(&ApdDataPacket4, &PacketFramer::PartialPacket, this, &Uploader::ApdDataPacket4PartialPacket);
    connect(&ApdDataPacket4, &PacketFramer::Timeout, this, &Uploader::ApdDataPacket4Timeout);

    connect(&ApdComPort1, &ComPort::readyRead, this, &Uploader::pump);
    connect(&Dispatcher, &PacketDispatcher::roomAvailable, this, &Uploader::pump, Qt::QueuedConnection);
    connect(&ApdComPort1, &ComPort::lost, this, [this](const QString& reason) {
        storeReceivedText();  // every complete line is kept
        Dispatcher.disarmAll();
        status(reason);
        Q_EMIT portLost(reason);
    });
}

void Uploader::setUpFramers(PacketFramer& control, PacketFramer& number, PacketFramer& block, PacketFramer& line)
{
    control.setStartAnyData();
    control.setPacketSize(1);
    number.setStartAnyData();
    number.setEndString(QByteArrayLiteral("\r\n"), false);
    number.setMaxLength(MaxFileNumberLine);
    block.setStartAnyData();
    block.setPacketSize(BlockSize);
    for (PacketFramer* f : {&control, &number, &block}) f->setTimeoutTicks(BlockTimeoutTicks);
    line.setStartString(QByteArrayLiteral("#"));
    line.setEndString(QByteArrayLiteral("\n"), true);
    line.setTimeoutTicks(LineTimeoutTicks);
    line.setMaxLength(MaxLineLength);
}

Uploader::~Uploader() { DonePort(); }

QString progressText(const UploadProgress& p)
{
    const qint64 seconds = p.elapsedMs / 1000;
    const QString clock = QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (p.block) {
        if (p.fileNumber < 0) return QStringLiteral("waiting for the unit's first file");
        const qint64 rate = p.elapsedMs > 0 ? p.bytesStored * 1000 / p.elapsedMs : 0;
        return QStringLiteral("file %1: %2 blocks (%3 rejected), %4 bytes, %5 B/s, %6")
            .arg(p.fileNumber)
            .arg(p.blocksReceived)
            .arg(p.blocksRejected)
            .arg(p.bytesStored)
            .arg(rate)
            .arg(clock);
    }
    if (p.sinceLastMs < 0) return QStringLiteral("waiting for the unit's first line");
    return QStringLiteral("%1 lines, %2 bytes, last line %3 s ago")
        .arg(p.linesStored)
        .arg(p.bytesStored)
        .arg(p.sinceLastMs / 1000);
}

UploadProgress Uploader::progress() const
{
    UploadProgress p = progress_;
    p.elapsedMs = sinceFirst_.isValid() ? sinceFirst_.elapsed() : 0;
    p.sinceLastMs = sinceLast_.isValid() ? sinceLast_.elapsed() : -1;
    return p;
}

void Uploader::noticed(const QString& text)
{
    summary_.append(text);
    Q_EMIT notice(text);
}

void Uploader::countStored(qint64 bytes)
{
    if (!sinceFirst_.isValid()) sinceFirst_.start();
    sinceLast_.start();
    progress_.bytesStored += bytes;
}

void Uploader::fileDone()
{
    summary_.append(QStringLiteral("%1: %2 bytes").arg(QFileInfo(uploadFileName_).fileName()).arg(UploadFile.size()));
}

void Uploader::pump()
{
    // Only what the framers' buffer has room for: the rest waits in the port and the device, so
    // a unit that sends faster than it is handled loses nothing, and no line is spliced.
    const QByteArray bytes = ApdComPort1.read(Dispatcher.room());
    if (bytes.isEmpty()) return;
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
    for (PacketFramer* f : {&ApdDataPacket1, &ApdDataPacket2, &ApdDataPacket3, &ApdDataPacket4}) f->setTickMs(ms);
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
    s.CurrentFileName = upload::uploadFileName(s.InstrumentFamily, now.time());
    baseName_ = s.CurrentFileName;
    // Counters left by an earlier, broken-off transfer must not leak into this one.
    const FamilyInfo& family = familyInfo(s.InstrumentFamily);
    protocol_.reset();
    capture_.reset(s.InstrumentFamily == 4);
    mirrorCounters();
    storedLogs_.clear();
    summary_.clear();
    progress_ = UploadProgress{};
    progress_.block = familyInfo(s.InstrumentFamily).blockUpload;
    sinceFirst_.invalidate();
    sinceLast_.invalidate();

    if (family.blockUpload) {
        carryOut(protocol_.start());
    } else {
        s.CurrentFileName = createUploadFile(s.CurrentFileName);
        if (family.captureAnyData) {
            ApdDataPacket4.setStartAnyData();
            s.CaptureFileIndex = -1;
        } else {
            ApdDataPacket4.setStartString(QByteArrayLiteral("#"));
        }
        carryOut(capture_.start());
    }
    host().processMessages();
}

bool Uploader::finished()
{
    bool stored = true;
    if (capturing()) {
        // Lines that came in just before the button still go to the file.
        ApdComPort1.readPending();
        stored = storeReceivedText();
    }
    stopCapture();
    closeUploadFile();
    return stored;
}

bool Uploader::capturing() const { return UploadFile.isOpen() && !familyInfo(state().InstrumentFamily).blockUpload; }

bool Uploader::storeReceivedText()
{
    if (!capturing()) return true;
    // Complete lines that arrived before the stop still go to the file.
    Dispatcher.deliverPending();
    // A line that could not be written has stopped the capture and closed the file (reported).
    if (!UploadFile.isOpen()) return false;
    if (ApdDataPacket4.Enabled())
        carryOut(capture_.dropIncompleteLine(ApdDataPacket4.collected().size(), UploadFile.isOpen()));
    return true;
}

void Uploader::DonePort()
{
    Dispatcher.reset();
    ApdComPort1.DonePort();
    closeUploadFile();
}

// "More than AckDelayTicks ticks" while messages run.
void Uploader::AckDelay() { WaitMilliseconds(tickMs_ > 0 ? AckDelayTicks * tickMs_ + 1 : 0); }

QString Uploader::createUploadFile(const QString& name)
{
    closeUploadFile();
    QString used = name;
    for (int k = 1;; ++k) {
        // Unbuffered: what a write call returns is what reached the file.
        const FileResult created = createNew(UploadFile, used, QIODevice::Unbuffered);
        if (created.ok()) break;
        if (created.status == FileStatus::Failed || k > MaxAlternativeNames)
            throw Error(QStringLiteral("Cannot create the upload file: %1").arg(created.message));
        used = upload::alternativeName(name, k);
    }
    uploadFileName_ = used;
    if (used != name)
        noticed(QStringLiteral("\"%1\" exists already: the unit's file is stored as \"%2\".").arg(name, used));
    return used;
}

void Uploader::onBlockFramerSilent() { carryOut(protocol_.silence(UploadFile.isOpen())); }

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

void Uploader::appendToUploadFile(QByteArrayView bytes, bool block)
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
    stopCapture();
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

void Uploader::mirrorCounters()
{
    BlockCount = protocol_.BlockCount;
    BadBlockCount = protocol_.BadBlockCount;
    FileNumber = protocol_.FileNumber;
    StrayBytes = protocol_.StrayBytes;
    DroppedLineBytes = capture_.DroppedLineBytes;
}

PacketFramer& Uploader::framer(qint64 number)
{
    switch (number) {
        case 1: return ApdDataPacket1;
        case 2: return ApdDataPacket2;
        case 3: return ApdDataPacket3;
        default: return ApdDataPacket4;
    }
}

void Uploader::carryOut(const UploadActions& actions)
{
    mirrorCounters();
    for (const UploadAction& a : actions) carryOut(a);
}

void Uploader::carryOut(const UploadAction& a)
{
    using A = UploadAction;
    switch (a.kind) {
        case A::Status: status(a.text); return;
        case A::Notice: noticed(a.text); return;
        case A::FileNotice: noticed(a.text.arg(state().CurrentFileName)); return;
        case A::Accepted: Q_EMIT packetAccepted(); return;
        case A::Fail: throw Error(a.text);
        case A::SendByte:
            AckDelay();
            ApdComPort1.PutChar(char(a.number));
            return;
        case A::Pause: AckDelay(); return;
        case A::Arm: framer(a.number).setEnabled(true); return;
        case A::Disarm: framer(a.number).setEnabled(false); return;
        case A::Flush:
            ApdComPort1.FlushInBuffer();
            ApdComPort1.FlushOutBuffer();
            Dispatcher.flushInput();
            return;
        case A::LetMessagesRun: host().processMessages(); return;
        case A::NewTransfer: storedLogs_.clear(); return;
        case A::OpenFile: {
            auto& s = state();
            const int number = int(a.number);
            // A number announced again in one transfer gets a new name: the earlier log was
            // acknowledged block by block and is kept.
            try {
                s.CurrentFileName = createUploadFile(upload::withLeadingNumber(baseName_, number));
            } catch (...) {
                protocol_.openFailed();
                throw;
            }
            progress_.fileNumber = number;
            storedLogs_.append({number, s.CurrentFileName});
            return;
        }
        case A::StoreBlock: {
            try {
                appendToUploadFile(a.bytes, true);
            } catch (...) {
                protocol_.blockNotStored();
                throw;
            }
            countStored(a.bytes.size());
            ++progress_.blocksReceived;
            return;
        }
        case A::BlockRejected: ++progress_.blocksRejected; return;
        case A::CloseFile: closeUploadFile(); return;
        case A::EndOfTransfer:
            translateAll();
            Q_EMIT transferEnded(a.number != 0);
            return;
        case A::Cancelled: Q_EMIT cancelledFile(); return;
        case A::Silent: Q_EMIT linkSilent(); return;
        case A::NextCaptureFile: nextCaptureFile(int(a.number)); return;
        case A::StoreLine:
            appendToUploadFile(a.bytes, false);
            countStored(a.bytes.size());
            if (a.number) ++progress_.linesStored;
            return;
        case A::TakeBackLine: UploadFile.resize(UploadFile.size() - a.number); return;
        case A::CaptureEnded: Q_EMIT captureEnded(); return;
    }
}

// ---- Block protocol (families 2 and 7) ----

void Uploader::ApdDataPacket1StringPacket(const QByteArray& packet)
{
    carryOut(protocol_.control(packet.isEmpty() ? 0 : packet[0]));
}

void Uploader::translateAll()
{
    // Every log stored in this transfer, under the name it got; one that cannot be translated
    // must not stop the others.
    TranslationFailures = 0;
    for (const StoredLog& log : std::as_const(storedLogs_)) {
        state().CurrentFileName = log.name;
        try {
            const TranslateResult result = TranslateLog(log.number);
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

void Uploader::ApdDataPacket2StringPacket(const QByteArray& line) { carryOut(protocol_.fileNumberLine(line)); }

void Uploader::ApdDataPacket2PartialPacket(const QByteArray& piece)
{
    carryOut(protocol_.fileNumberOverflow(piece.size()));
}

void Uploader::ApdDataPacket3StringPacket(const QByteArray& block) { carryOut(protocol_.block(block)); }

// ---- Text capture (families 1, 3, 4, 5, 6, 8) ----

void Uploader::ApdDataPacket4StringPacket(const QByteArray& line) { carryOut(capture_.line(line)); }

void Uploader::ApdDataPacket4PartialPacket(const QByteArray& piece) { carryOut(capture_.piece(piece)); }

void Uploader::stopCapture() { carryOut(capture_.stop()); }

void Uploader::nextCaptureFile(int index)
{
    auto& s = state();
    s.CaptureFileIndex = index;
    // The first block goes to the file the upload began, emptied: what came before it is
    // dropped. That file is ours and open; the others are created anew.
    if (index == 0 && UploadFile.isOpen()) {
        UploadFile.resize(0);
        UploadFile.seek(0);
        host().processMessages();
        return;
    }
    closeUploadFile();
    host().processMessages();
    try {
        s.CurrentFileName = createUploadFile(upload::withLeadingNumber(baseName_, index));
    } catch (const Error& e) {
        // Every later line would fail the same way: one report, and the capture stops.
        stopCapture();
        throw Error(e.text() + QStringLiteral(" The capture has stopped."));
    }
    host().processMessages();
}

void Uploader::ApdDataPacket4Timeout(const QByteArray& discarded)
{
    carryOut(capture_.timeout(discarded.size(), UploadFile.isOpen()));
}

}  // namespace kvr
