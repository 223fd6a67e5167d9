/*
 * UploadLink joins four packet framers, fed by one shared Dispatcher, to the block protocol and
 * the text capture, and turns their answers into steps on an UploadSink. Each framer's packet,
 * piece or time-out calls a handler that asks protocol_ or capture_ for a list of actions.
 * carryOut then performs those actions in order and stops at the first that throws. reset must run
 * before start, so the family's mode, the counters and the timers are fresh. progress() adds the
 * live elapsed times to the stored counters.
 */
#include "link/UploadLink.h"

#include "core/Error.h"
#include "core/Families.h"
#include "link/ControlBytes.h"

namespace kvr {

UploadLink::UploadLink(UploadSink& sink, QObject* parent)
    : QObject(parent),
      ApdDataPacket1(QStringLiteral("ApdDataPacket1"), &Dispatcher),
      ApdDataPacket2(QStringLiteral("ApdDataPacket2"), &Dispatcher),
      ApdDataPacket3(QStringLiteral("ApdDataPacket3"), &Dispatcher),
      ApdDataPacket4(QStringLiteral("ApdDataPacket4"), &Dispatcher),
      sink_(sink)
{
    // Framer 1 frames each single byte as a control byte. Framer 2 frames a CRLF-ended file-number
    // line of at most MaxFileNumberLine bytes. Framer 3 frames fixed blocks of wire::BlockSize.
    setUpFramers(ApdDataPacket1, ApdDataPacket2, ApdDataPacket3, ApdDataPacket4);
    // Only the three block framers report silence here; framer 4's time-out goes to the capture
    // instead.
    for (PacketFramer* f : {&ApdDataPacket1, &ApdDataPacket2, &ApdDataPacket3})
        connect(f, &PacketFramer::Timeout, this, &UploadLink::blockFramerSilent);
    connect(&ApdDataPacket1, &PacketFramer::StringPacket, this, &UploadLink::ApdDataPacket1StringPacket);
    connect(&ApdDataPacket2, &PacketFramer::StringPacket, this, &UploadLink::ApdDataPacket2StringPacket);
    // A number line that outgrows its framer is passed on as a piece, and only its size reaches
    // the protocol.
    connect(&ApdDataPacket2, &PacketFramer::PartialPacket, this, &UploadLink::ApdDataPacket2PartialPacket);
    connect(&ApdDataPacket3, &PacketFramer::StringPacket, this, &UploadLink::ApdDataPacket3StringPacket);
    connect(&ApdDataPacket4, &PacketFramer::StringPacket, this, &UploadLink::ApdDataPacket4StringPacket);
    connect(&ApdDataPacket4, &PacketFramer::PartialPacket, this, &UploadLink::ApdDataPacket4PartialPacket);
    connect(&ApdDataPacket4, &PacketFramer::Timeout, this, &UploadLink::ApdDataPacket4Timeout);
}

void UploadLink::setUpFramers(PacketFramer& control, PacketFramer& number, PacketFramer& block, PacketFramer& line)
{
    control.setStartAnyData();
    control.setPacketSize(1);
    number.setStartAnyData();
    number.setEndString(QByteArrayLiteral("\r\n"), false);
    number.setMaxLength(MaxFileNumberLine);
    block.setStartAnyData();
    block.setPacketSize(wire::BlockSize);
    // The three block framers share one long time-out, and the line framer has its own shorter
    // one.
    for (PacketFramer* f : {&control, &number, &block}) f->setTimeoutTicks(BlockTimeoutTicks);
    line.setStartString(QByteArrayLiteral("#"));
    line.setEndString(QByteArrayLiteral("\n"), true);
    line.setTimeoutTicks(LineTimeoutTicks);
    line.setMaxLength(MaxLineLength);
}

void UploadLink::setTickMs(int ms)
{
    for (PacketFramer* f : {&ApdDataPacket1, &ApdDataPacket2, &ApdDataPacket3, &ApdDataPacket4}) f->setTickMs(ms);
}

QString progressText(const UploadProgress& p)
{
    // Integer minutes and zero-padded seconds, e.g. 190000 ms -> 190 s -> "3:10".
    const auto clockOf = [](qint64 ms) {
        const qint64 seconds = ms / 1000;
        return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    };
    const QString clock = clockOf(p.elapsedMs);
    if (p.block) {
        // fileNumber stays -1 until an OpenFile action has succeeded.
        if (p.fileNumber < 0) return QStringLiteral("waiting for the unit's first file, ") + clockOf(p.waitedMs);
        // Integer bytes per second, e.g. 15360 bytes in 190000 ms -> 15360000 / 190000 = 80. A
        // zero elapsed time gives 0 rather than dividing by zero.
        const qint64 rate = p.elapsedMs > 0 ? p.bytesStored * 1000 / p.elapsedMs : 0;
        return QStringLiteral("file %1: %2 blocks (%3 rejected), %4 bytes, %5 B/s, %6")
            .arg(p.fileNumber)
            .arg(p.blocksReceived)
            .arg(p.blocksRejected)
            .arg(p.bytesStored)
            .arg(rate)
            .arg(clock);
    }
    // sinceLastMs is -1 until countStored has run once.
    if (p.sinceLastMs < 0) return QStringLiteral("waiting for the unit's first line, ") + clockOf(p.waitedMs);
    return QStringLiteral("%1 lines, %2 bytes, last line %3 s ago")
        .arg(p.linesStored)
        .arg(p.bytesStored)
        .arg(p.sinceLastMs / 1000);
}

UploadProgress UploadLink::progress() const
{
    UploadProgress p = progress_;
    p.elapsedMs = sinceFirst_.isValid() ? sinceFirst_.elapsed() : 0;
    // -1 marks that nothing has been stored yet, which progressText checks.
    p.sinceLastMs = sinceLast_.isValid() ? sinceLast_.elapsed() : -1;
    p.waitedMs = sinceStart_.isValid() ? sinceStart_.elapsed() : 0;
    return p;
}

void UploadLink::countStored(qint64 bytes)
{
    // The first stored data starts this timer, so elapsed time and rate count from the unit's
    // first data rather than from reset.
    if (!sinceFirst_.isValid()) sinceFirst_.start();
    sinceLast_.start();
    progress_.bytesStored += bytes;
}

void UploadLink::reset(int family)
{
    family_ = family;
    blockUpload_ = familyInfo(family).blockUpload;
    protocol_.reset();
    // The capture is reset with a flag that is true only for family 4.
    capture_.reset(family == 4);
    progress_ = UploadProgress{};
    progress_.block = blockUpload_;
    storedLine_.clear();
    sinceFirst_.invalidate();
    sinceLast_.invalidate();
    // waitedMs counts from here, so the "waiting" text shows the time since reset.
    sinceStart_.start();
}

void UploadLink::start()
{
    if (blockUpload_) {
        carryOut(protocol_.start());
        return;
    }
    // The family decides whether framer 4 starts on any byte or only at "#". This overrides what
    // setUpFramers set.
    if (familyInfo(family_).captureAnyData)
        ApdDataPacket4.setStartAnyData();
    else
        ApdDataPacket4.setStartString(QByteArrayLiteral("#"));
    carryOut(capture_.start());
}

bool UploadLink::storeReceivedText()
{
    // Block uploads and a closed file have nothing pending to store, so they count as success.
    if (blockUpload_ || !sink_.fileOpen()) return true;
    // Complete lines that arrived before the stop still go to the file.
    Dispatcher.deliverPending();
    // A line that could not be written has stopped the capture and closed the file (reported).
    if (!sink_.fileOpen()) return false;
    // The collected part of an unfinished line is dropped by its size, and only while framer 4 is
    // still armed.
    if (ApdDataPacket4.Enabled()) carryOut(capture_.dropIncompleteLine(ApdDataPacket4.collected().size(), true));
    return true;
}

void UploadLink::stopCapture() { carryOut(capture_.stop()); }

PacketFramer& UploadLink::framer(qint64 number)
{
    switch (number) {
        case 1: return ApdDataPacket1;
        case 2: return ApdDataPacket2;
        case 3: return ApdDataPacket3;
        // Any number other than 1 to 3 selects framer 4.
        default: return ApdDataPacket4;
    }
}

void UploadLink::carryOut(const UploadActions& actions)
{
    for (const UploadAction& a : actions) carryOut(a);
}

void UploadLink::carryOut(const UploadAction& a)
{
    // The observer sees each action before it runs, including one that then throws.
    if (onAction) onAction(a);
    using A = UploadAction;
    switch (a.kind) {
        case A::Status: sink_.showStatus(a.text); return;
        case A::Notice: sink_.showNotice(a.text); return;
        case A::FileNotice: sink_.showNotice(a.text.arg(sink_.currentFileName())); return;
        case A::Accepted: Q_EMIT packetAccepted(); return;
        // Throwing here skips the remaining actions of the list.
        case A::Fail: throw Error(a.text);
        case A::SendByte:
            // Each byte sent is preceded by the reply pause.
            sink_.pause();
            sink_.sendByte(char(a.number));
            return;
        case A::Pause: sink_.pause(); return;
        case A::Arm: framer(a.number).setEnabled(true); return;
        case A::Disarm: framer(a.number).setEnabled(false); return;
        case A::Flush:
            sink_.flushPort();
            // Both the port and the dispatcher's unframed input are discarded, so stale bytes are
            // never framed later.
            Dispatcher.flushInput();
            return;
        case A::LetMessagesRun: sink_.letMessagesRun(); return;
        case A::NewTransfer: sink_.newTransfer(); return;
        // On failure the protocol is told before the rethrow, and fileNumber keeps its earlier
        // value.
        case A::OpenFile: try { sink_.openFile(int(a.number));
            } catch (...) {
                protocol_.openFailed();
                throw;
            }
            progress_.fileNumber = int(a.number);
            return;
        // When the store throws, the protocol learns that the block was not stored, and neither
        // counter advances.
        case A::StoreBlock: try { sink_.store(a.bytes, true);
            } catch (...) {
                protocol_.blockNotStored();
                throw;
            }
            countStored(a.bytes.size());
            ++progress_.blocksReceived;
            return;
        case A::BlockRejected: ++progress_.blocksRejected; return;
        case A::CloseFile: sink_.closeFile(); return;
        case A::EndOfTransfer:
            sink_.endOfTransfer();
            // A nonzero number means the transfer completed.
            Q_EMIT transferEnded(a.number != 0);
            return;
        case A::Cancelled: Q_EMIT cancelledFile(); return;
        case A::Silent: Q_EMIT linkSilent(); return;
        case A::NextCaptureFile: sink_.openCaptureFile(int(a.number)); return;
        case A::StoreLine:
            sink_.store(a.bytes, false);
            countStored(a.bytes.size());
            // storedLine_ gathers the pieces of one line. A nonzero number marks the line's last
            // piece, which completes and emits it.
            storedLine_ += a.bytes;
            if (a.number) {
                ++progress_.linesStored;
                QByteArray line = std::exchange(storedLine_, {});
                // "abc\r\n" and "abc\n" are both emitted as "abc".
                line.chop(line.endsWith("\r\n") ? 2 : line.endsWith('\n') ? 1 : 0);
                Q_EMIT lineStored(line);
            }
            return;
        case A::TakeBackLine:
            // The taken-back bytes leave the file, and the partial line gathered so far is dropped
            // with them.
            sink_.takeBack(a.number);
            storedLine_.clear();
            return;
        case A::CaptureEnded: Q_EMIT captureEnded(); return;
    }
}

// ---- Block protocol (families 2 and 7) ----

void UploadLink::ApdDataPacket1StringPacket(const QByteArray& packet)
{
    // An empty packet is passed on as control byte 0.
    carryOut(protocol_.control(packet.isEmpty() ? 0 : packet[0]));
}

void UploadLink::ApdDataPacket2StringPacket(const QByteArray& line) { carryOut(protocol_.fileNumberLine(line)); }

void UploadLink::ApdDataPacket2PartialPacket(const QByteArray& piece)
{
    carryOut(protocol_.fileNumberOverflow(piece.size()));
}

void UploadLink::ApdDataPacket3StringPacket(const QByteArray& block) { carryOut(protocol_.block(block)); }

// The protocol's answer to silence depends on whether a file is still open.
void UploadLink::blockFramerSilent() { carryOut(protocol_.silence(sink_.fileOpen())); }

// ---- Text capture (families 1, 3, 4, 5, 6, 8) ----

void UploadLink::ApdDataPacket4StringPacket(const QByteArray& line) { carryOut(capture_.line(line)); }

void UploadLink::ApdDataPacket4PartialPacket(const QByteArray& piece) { carryOut(capture_.piece(piece)); }

void UploadLink::ApdDataPacket4Timeout(const QByteArray& discarded)
{
    // Only the count of discarded bytes reaches the capture.
    carryOut(capture_.timeout(discarded.size(), sink_.fileOpen()));
}

}  // namespace kvr
