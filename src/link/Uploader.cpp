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
#include "core/SafeFile.h"
#include "link/ControlBytes.h"
#include "link/UploadRules.h"
#include "seawater/TRANSLATE.h"

namespace kvr {

namespace {
using namespace wire;
constexpr int MaxBadBlocks = 5;

void status(const QString& text) { host().setStatus(0, text); }
}  // namespace

Uploader::Uploader(QObject* parent)
    : QObject(parent),
      ApdDataPacket1(QStringLiteral("ApdDataPacket1"), &Dispatcher),
      ApdDataPacket2(QStringLiteral("ApdDataPacket2"), &Dispatcher),
      ApdDataPacket3(QStringLiteral("ApdDataPacket3"), &Dispatcher),
      ApdDataPacket4(QStringLiteral("ApdDataPacket4"), &Dispatcher)
{
    ApdDataPacket1.setStartAnyData();
    ApdDataPacket1.setPacketSize(1);
    ApdDataPacket2.setStartAnyData();
    ApdDataPacket2.setEndString(QByteArrayLiteral("\r\n"), false);
    ApdDataPacket2.setMaxLength(MaxFileNumberLine);
    ApdDataPacket3.setStartAnyData();
    ApdDataPacket3.setPacketSize(BlockSize);
    for (PacketFramer* f : {&ApdDataPacket1, &ApdDataPacket2, &ApdDataPacket3}) {
        f->setTimeoutTicks(BlockTimeoutTicks);
        connect(f, &PacketFramer::Timeout, this, &Uploader::onBlockFramerSilent);
    }
    ApdDataPacket4.setStartString(QByteArrayLiteral("#"));
    ApdDataPacket4.setEndString(QByteArrayLiteral("\n"), true);
    ApdDataPacket4.setTimeoutTicks(LineTimeoutTicks);
    ApdDataPacket4.setMaxLength(MaxLineLength);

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
    summary_.append(QStringLiteral("%1: %2 bytes").arg(QFileInfo(UploadFile).fileName()).arg(UploadFile.size()));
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
    if (!QDir::setCurrent(s.DataFolder))
        throw Error(QStringLiteral("The data folder \"%1\" does not exist or cannot be entered.")
                        .arg(QDir::toNativeSeparators(s.DataFolder)));
    const QDateTime now = QDateTime::currentDateTime();
    const QString dated = upload::datedFolderName(now.date());
    QDir().mkdir(dated);  // already there on a second upload the same day
    if (!QDir::setCurrent(dated))
        throw Error(QStringLiteral("Cannot create the upload folder \"%1\".")
                        .arg(QDir::toNativeSeparators(QDir(s.DataFolder).filePath(dated))));
    s.CurrentFileName = upload::uploadFileName(s.InstrumentFamily, now.time());
    baseName_ = s.CurrentFileName;
    // Counters left by an earlier, broken-off transfer must not leak into this one.
    BlockCount = 0;
    BadBlockCount = 0;
    FileNumber = -1;
    lastBlockNumber_ = -1;
    inLongLine_ = false;
    captureStopped_ = false;
    transferOver_ = false;
    StrayBytes = 0;
    DroppedLineBytes = 0;
    storedLogs_.clear();
    cancelled_ = false;
    summary_.clear();
    progress_ = UploadProgress{};
    progress_.block = familyInfo(s.InstrumentFamily).blockUpload;
    sinceFirst_.invalidate();
    sinceLast_.invalidate();

    const FamilyInfo& family = familyInfo(s.InstrumentFamily);
    if (family.blockUpload) {
        ApdDataPacket1.setEnabled(true);
    } else {
        s.CurrentFileName = createUploadFile(s.CurrentFileName);
        if (family.captureAnyData) {
            ApdDataPacket4.setStartAnyData();
            s.CaptureFileIndex = -1;
        } else {
            ApdDataPacket4.setStartString(QByteArrayLiteral("#"));
        }
        ApdDataPacket4.setEnabled(true);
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
    if (ApdDataPacket4.Enabled()) dropIncompleteLine(ApdDataPacket4.collected().size());
    return true;
}

void Uploader::dropIncompleteLine(qsizetype heldBytes)
{
    qint64 dropped = heldBytes;
    if (inLongLine_ && UploadFile.isOpen()) {
        dropped += UploadFile.size() - longLineStart_;
        UploadFile.resize(longLineStart_);
    }
    inLongLine_ = false;
    if (dropped <= 0) return;
    DroppedLineBytes += dropped;
    noticed(QStringLiteral("An incomplete last line of %1 bytes was not stored.").arg(dropped));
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
    if (used != name)
        noticed(QStringLiteral("\"%1\" exists already: the unit's file is stored as \"%2\".").arg(name, used));
    return used;
}

void Uploader::onBlockFramerSilent()
{
    // The unit went quiet in the middle of a file: what it sent is kept, and said to be incomplete.
    if (UploadFile.isOpen() && BlockCount > 0)
        noticed(QStringLiteral("\"%1\" is incomplete: the unit fell silent after %2 blocks of it.")
                    .arg(state().CurrentFileName)
                    .arg(BlockCount));
    closeUploadFile();
    Q_EMIT linkSilent();
}

QString Uploader::uploadFilePath() const { return QDir::toNativeSeparators(QFileInfo(UploadFile).absoluteFilePath()); }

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

// ---- Block protocol (families 2 and 7) ----

void Uploader::ApdDataPacket1StringPacket(const QByteArray& packet)
{
    const char c = packet.isEmpty() ? 0 : packet[0];
    switch (c) {
        case ENQ:
            if (transferOver_) storedLogs_.clear();  // a new transfer
            transferOver_ = false;
            cancelled_ = false;
            Q_EMIT packetAccepted();
            status(QStringLiteral("Transferring Files From Instrument"));
            ApdDataPacket2.setEnabled(true);
            AckDelay();
            ApdComPort1.PutChar(ACK);
            return;
        case SOH:
            status(QStringLiteral("SOH"));
            ++BlockCount;
            ApdDataPacket3.setEnabled(true);
            return;
        case EOT:
            cancelled_ = false;
            Q_EMIT packetAccepted();
            status(QStringLiteral("EOT"));
            ApdDataPacket1.setEnabled(true);
            AckDelay();
            ApdComPort1.PutChar(ACK);
            status(QStringLiteral("Total Blocks Sent : %1").arg(BlockCount));
            BadBlockCount = 0;
            BlockCount = 0;
            lastBlockNumber_ = -1;
            closeUploadFile();
            return;
        case ETX:
            status(QStringLiteral("ETX"));
            ApdDataPacket1.setEnabled(true);
            return;
        default: break;
    }
    // End of transfer, once: line noise after it must not translate the logs again and again.
    ApdDataPacket1.setEnabled(true);
    if (transferOver_) {
        ++StrayBytes;
        return;
    }
    transferOver_ = true;
    const bool complete = BlockCount == 0;
    if (!complete) {
        status(QStringLiteral("BAD DATA"));
        noticed(QStringLiteral("\"%1\" is incomplete: the unit broke it off after %2 blocks.")
                    .arg(state().CurrentFileName)
                    .arg(BlockCount));
        closeUploadFile();
    }
    host().processMessages();
    translateAll();
    Q_EMIT transferEnded(complete);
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
                summary_.append(QStringLiteral("%1 translated into %2").arg(log.name, fileNameList(result.written)));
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

void Uploader::ApdDataPacket2StringPacket(const QByteArray& line)
{
    const auto number = upload::parseFileNumber(line);
    if (!number)
        throw Error(QStringLiteral("'%1' is not a valid file number: the transfer has stopped.")
                        .arg(text::fromCp1252(line.left(40))));
    FileNumber = *number;
    status(QStringLiteral("Transferring File Number ") + text::fromCp1252(line));
    auto& s = state();
    lastBlockNumber_ = -1;
    cancelled_ = false;
    // A number announced again in one transfer gets a new name: the earlier log was
    // acknowledged block by block and is kept.
    s.CurrentFileName = createUploadFile(upload::withLeadingNumber(baseName_, FileNumber));
    progress_.fileNumber = FileNumber;
    storedLogs_.append({FileNumber, s.CurrentFileName});
    Q_EMIT packetAccepted();
    AckDelay();
    ApdComPort1.PutChar(ACK);
    AckDelay();
    ApdComPort1.FlushInBuffer();
    ApdComPort1.FlushOutBuffer();
    Dispatcher.flushInput();
    AckDelay();
    ApdComPort1.PutChar(NAK);
    ApdDataPacket1.setEnabled(true);
}

void Uploader::ApdDataPacket2PartialPacket(const QByteArray& piece)
{
    ApdDataPacket2.setEnabled(false);
    throw Error(QStringLiteral("The unit sent %1 bytes where a file number was expected: the transfer has stopped.")
                    .arg(piece.size()));
}

void Uploader::ApdDataPacket3StringPacket(const QByteArray& block)
{
    const int blockNumber = quint8(block[0]);
    const QByteArrayView data = QByteArrayView(block).sliced(2, 128);
    if (upload::checksum(data) == quint8(block[130])) {
        // The unit sends a block again when our ACK was lost: acknowledge it, store it once.
        const bool resent = blockNumber == lastBlockNumber_ && data == QByteArrayView(lastBlockData_);
        if (!resent) {
            appendToUploadFile(data, true);
            countStored(data.size());
            ++progress_.blocksReceived;
            lastBlockNumber_ = blockNumber;
            lastBlockData_ = data.toByteArray();
        }
        ApdComPort1.FlushInBuffer();
        ApdComPort1.FlushOutBuffer();
        Dispatcher.flushInput();
        AckDelay();
        ApdComPort1.PutChar(ACK);
        ApdDataPacket1.setEnabled(true);
        status(QStringLiteral("Block %1 Received Packet No. %2").arg(BlockCount).arg(blockNumber));
        Q_EMIT packetAccepted();
        return;
    }
    ++BadBlockCount;
    ++progress_.blocksRejected;
    const bool cancel = BadBlockCount >= MaxBadBlocks;
    status(cancel ? QStringLiteral("BAD DATA: CAN has been sent") : QStringLiteral("BAD DATA: NAK has been sent"));
    AckDelay();
    ApdComPort1.PutChar(cancel ? CAN : NAK);
    ApdDataPacket1.setEnabled(true);
    if (cancel && !cancelled_) {
        // Once per file: a unit that resends the bad block after every CAN gets CAN every time.
        cancelled_ = true;
        noticed(QStringLiteral("\"%1\" had %2 bad blocks: the file was cancelled (CAN).")
                    .arg(state().CurrentFileName)
                    .arg(BadBlockCount));
        Q_EMIT cancelledFile();
    }
}

// ---- Text capture (families 1, 3, 4, 5, 6, 8) ----

void Uploader::ApdDataPacket4StringPacket(const QByteArray& line)
{
    // A line framed before the capture stopped must not start it again.
    if (captureStopped_) return;
    ApdDataPacket4.setEnabled(true);
    captureLine(line, true);
}

void Uploader::ApdDataPacket4PartialPacket(const QByteArray& piece)
{
    if (!captureStopped_) captureLine(piece, false);
}

void Uploader::stopCapture()
{
    captureStopped_ = true;
    ApdDataPacket4.setEnabled(false);
    inLongLine_ = false;
}

// A line normally arrives whole; one longer than MaxLineLength arrives in pieces, each stored
// at once, so memory stays bounded and nothing is lost.
void Uploader::captureLine(const QByteArray& line, bool lineEnds)
{
    const bool first = !inLongLine_;
    if (first && state().InstrumentFamily == 4 && line.contains("SAMPLING MODE")) nextCaptureFile();
    if (first && !lineEnds) longLineStart_ = UploadFile.size();
    QByteArray stored = line;
    if (lineEnds && !longLineHasCr_) stored = upload::storedLine(line);
    if (first) status(text::fromCp1252(line.left(11)));
    longLineHasCr_ = lineEnds ? false : (longLineHasCr_ || line.contains('\r'));
    inLongLine_ = !lineEnds;
    appendToUploadFile(stored, false);
    countStored(stored.size());
    if (lineEnds) ++progress_.linesStored;
    if (lineEnds) Q_EMIT packetAccepted();
}

void Uploader::nextCaptureFile()
{
    auto& s = state();
    if (s.CaptureFileIndex + 1 >= MaxCaptureFiles) {
        stopCapture();
        closeUploadFile();
        throw Error(QStringLiteral("The unit started sampling block %1: one capture keeps at most %1 files, "
                                   "so the capture has stopped.")
                        .arg(MaxCaptureFiles));
    }
    ++s.CaptureFileIndex;
    // The first block goes to the file the upload began, emptied: what came before it is
    // dropped. That file is ours and open; the others are created anew.
    if (s.CaptureFileIndex == 0 && UploadFile.isOpen()) {
        UploadFile.resize(0);
        UploadFile.seek(0);
        host().processMessages();
        return;
    }
    closeUploadFile();
    host().processMessages();
    try {
        s.CurrentFileName = createUploadFile(upload::withLeadingNumber(baseName_, s.CaptureFileIndex));
    } catch (const Error& e) {
        // Every later line would fail the same way: one report, and the capture stops.
        stopCapture();
        throw Error(e.text() + QStringLiteral(" The capture has stopped."));
    }
    host().processMessages();
}

void Uploader::ApdDataPacket4Timeout(const QByteArray& discarded)
{
    status(QStringLiteral("Ended"));
    // A line broken off is not data: only complete lines are stored.
    if (UploadFile.isOpen()) dropIncompleteLine(discarded.size());
    stopCapture();
    closeUploadFile();
    Q_EMIT captureEnded();
}

}  // namespace kvr
