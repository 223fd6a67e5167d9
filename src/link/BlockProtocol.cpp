/*
 * Runs the unit's upload as a state machine. Each call takes one piece of input: start, a control
 * byte, a file-number line, a data block, an overflowing number line or silence. It updates the
 * state and counters and returns a list of UploadActions for the caller to carry out, such as
 * sending bytes, arming a framer, writing status and opening, storing or closing files. The state
 * maps to a framer: arm(1) awaits a control byte, arm(2) a file-number line after ENQ, arm(3) a
 * block after SOH. openFailed and blockNotStored let the caller report actions that failed.
 */
#include "link/BlockProtocol.h"

#include "core/Cp1252.h"
#include "link/ControlBytes.h"
#include "link/UploadRules.h"

namespace kvr {

namespace {
using namespace wire;
using A = UploadAction;

// Shorthands for the most common actions; send keeps the byte unsigned (0–255).
A status(const QString& text) { return {A::Status, text}; }
A send(char byte) { return {A::SendByte, quint8(byte)}; }
A arm(int framer) { return {A::Arm, framer}; }
}  // namespace

// -1 marks "no file number yet" and "no block stored yet".
void BlockProtocol::reset()
{
    BlockCount = 0;
    BadBlockCount = 0;
    FileNumber = -1;
    StrayBytes = 0;
    lastBlockNumber_ = -1;
    previousBlockNumber_ = -1;
    transferOver_ = false;
    cancelled_ = false;
    state_ = State::Idle;
}

UploadActions BlockProtocol::start()
{
    state_ = State::AwaitingControl;
    return {arm(1)};
}

// Passes the actions through unchanged, so failure paths can write `return stop({...})`.
UploadActions BlockProtocol::stop(UploadActions actions)
{
    state_ = State::Stopped;
    return actions;
}

UploadActions BlockProtocol::control(char byte)
{
    switch (byte) {
        case ENQ: {
            UploadActions out;
            // An unexpected byte ended the previous transfer, so NewTransfer is emitted before
            // this one is accepted.
            if (transferOver_) out.append(A{A::NewTransfer});
            transferOver_ = false;
            cancelled_ = false;
            state_ = State::AwaitingFileNumber;
            out << A{A::Accepted} << status(QStringLiteral("Transferring Files From Instrument")) << arm(2)
                << send(ACK);
            return out;
        }
        case SOH:
            // The count rises on SOH, before the block arrives, so block() reports the block under
            // way in its status.
            ++BlockCount;
            state_ = State::AwaitingBlock;
            return {status(QStringLiteral("SOH")), arm(3)};
        case EOT: {
            cancelled_ = false;
            state_ = State::AwaitingControl;
            // The actions are built before the counters are cleared, so the total reports this
            // file's blocks.
            const UploadActions out{A{A::Accepted},
                                    status(QStringLiteral("EOT")),
                                    arm(1),
                                    send(ACK),
                                    status(QStringLiteral("Total Blocks Sent : %1").arg(BlockCount)),
                                    A{A::CloseFile}};
            BadBlockCount = 0;
            BlockCount = 0;
            lastBlockNumber_ = -1;
            return out;
        }
        case ETX: state_ = State::AwaitingControl; return {status(QStringLiteral("ETX")), arm(1)};
        default: break;
    }
    // End of transfer, once: line noise after it must not translate the logs again and again.
    state_ = State::AwaitingControl;
    if (transferOver_) {
        ++StrayBytes;
        return {arm(1)};
    }
    transferOver_ = true;
    // EOT clears BlockCount, so an unknown byte between files counts as a clean end. After 5 SOHs
    // with no EOT, the notice says "broken off after 5 blocks".
    const bool complete = BlockCount == 0;
    UploadActions out{arm(1)};
    // arg("%1", "5") fills both markers and leaves a literal "%1" in the notice, for the caller to
    // replace with the file name.
    if (!complete)
        out << status(QStringLiteral("BAD DATA"))
            << A{A::FileNotice, QStringLiteral("\"%1\" is incomplete: the unit broke it off after %2 blocks.")
                                    .arg(QStringLiteral("%1"), QString::number(BlockCount))}
            << A{A::CloseFile};
    out << A{A::LetMessagesRun} << A{A::EndOfTransfer, complete ? 1 : 0};
    return out;
}

UploadActions BlockProtocol::fileNumberLine(const QByteArray& line)
{
    const auto number = upload::parseFileNumber(line);
    if (!number)
        return stop({{A::Fail, QStringLiteral("'%1' is not a valid file number: the transfer has stopped.")
                                   .arg(text::fromCp1252(line.left(40)))}});
    FileNumber = *number;
    // Numbering restarts per file, so the new file's first block is never taken for a resend.
    lastBlockNumber_ = -1;
    cancelled_ = false;
    state_ = State::AwaitingControl;
    // ACK takes the announcement, NAK asks for the first block; what the unit sent between the
    // two is not a block.
    return {status(QStringLiteral("Transferring File Number ") + text::fromCp1252(line)),
            {A::OpenFile, FileNumber},
            {A::Accepted},
            send(ACK),
            {A::Pause},
            {A::Flush},
            send(NAK),
            arm(1)};
}

UploadActions BlockProtocol::fileNumberOverflow(qsizetype bytes)
{
    return stop(
        {{A::Disarm, 2},
         {A::Fail, QStringLiteral("The unit sent %1 bytes where a file number was expected: the transfer has stopped.")
                       .arg(bytes)}});
}

UploadActions BlockProtocol::block(const QByteArray& block)
{
    // Layout: byte 0 holds the block number, BlockDataBytes of data start at offset 2, and the
    // checksum is the last byte, at BlockSize - 1.
    const int blockNumber = quint8(block[0]);
    const QByteArray data = block.sliced(2, BlockDataBytes);
    state_ = State::AwaitingControl;
    if (upload::checksum(data) == quint8(block[BlockSize - 1])) {
        UploadActions out;
        // The unit sends a block again when our ACK was lost: acknowledge it, store it once.
        const bool resent = blockNumber == lastBlockNumber_ && data == lastBlockData_;
        if (!resent) {
            out << A{A::StoreBlock, data};
            // The block before is kept so that blockNotStored can roll back to it.
            previousBlockNumber_ = lastBlockNumber_;
            previousBlockData_ = lastBlockData_;
            lastBlockNumber_ = blockNumber;
            lastBlockData_ = data;
        }
        out << A{A::Flush} << send(ACK) << arm(1)
            << status(QStringLiteral("Block %1 Received Packet No. %2").arg(BlockCount).arg(blockNumber))
            << A{A::Accepted};
        return out;
    }
    // Good blocks do not reset this count; only EOT does, so bad blocks add up over the whole
    // file.
    ++BadBlockCount;
    const bool cancel = BadBlockCount >= MaxBadBlocks;
    UploadActions out{
        {A::BlockRejected},
        status(cancel ? QStringLiteral("BAD DATA: CAN has been sent") : QStringLiteral("BAD DATA: NAK has been sent")),
        send(cancel ? CAN : NAK),
        arm(1)};
    if (cancel && !cancelled_) {
        // Once per file: a unit that resends the bad block after every CAN gets CAN every time.
        cancelled_ = true;
        out << A{A::FileNotice, QStringLiteral("\"%1\" had %2 bad blocks: the file was cancelled (CAN).")
                                    .arg(QStringLiteral("%1"), QString::number(BadBlockCount))}
            << A{A::Cancelled};
    }
    return out;
}

UploadActions BlockProtocol::silence(bool fileOpen)
{
    UploadActions out;
    // The unit went quiet in the middle of a file: what it sent is kept, and said to be incomplete.
    if (fileOpen && BlockCount > 0)
        out << A{A::FileNotice, QStringLiteral("\"%1\" is incomplete: the unit fell silent after %2 blocks of it.")
                                    .arg(QStringLiteral("%1"), QString::number(BlockCount))};
    // Close and Silent are emitted on every silence, with a file open or not, and the protocol
    // stops.
    out << A{A::CloseFile} << A{A::Silent};
    return stop(out);
}

void BlockProtocol::openFailed() { state_ = State::Stopped; }

void BlockProtocol::blockNotStored()
{
    // After the rollback a resend of the unstored block no longer matches the last block, so it is
    // stored instead of dropped.
    lastBlockNumber_ = previousBlockNumber_;
    lastBlockData_ = previousBlockData_;
    state_ = State::Stopped;
}

}  // namespace kvr
