#pragma once
// The upload protocols without a port, without files and without pauses: the upload's real
// framers frame the unit's bytes, the state machines answer, and this rig carries out their
// actions on memory the way the Uploader does on the port and the disk. Time-outs and the
// operator's "Finished" come in as explicit calls. The link tests and the upload fuzz target
// use it.
#include <QCoreApplication>
#include <QStringList>

#include "core/Families.h"
#include "link/BlockProtocol.h"
#include "link/PacketDispatcher.h"
#include "link/PacketFramer.h"
#include "link/TextCapture.h"
#include "link/Uploader.h"

namespace kvr::test {

class ProtocolRig {
public:
    // A received file: the announced number (block upload) or the capture file's index (-1 for
    // the file the capture began with).
    struct File {
        qint64 number;
        QByteArray bytes;
        bool operator==(const File&) const = default;
    };

    explicit ProtocolRig(int family) : blockUpload_(familyInfo(family).blockUpload)
    {
        Uploader::setUpFramers(f1_, f2_, f3_, f4_);
        for (PacketFramer* f : {&f1_, &f2_, &f3_, &f4_}) f->setTickMs(0);  // time-outs come from the test
        QObject::connect(&f1_, &PacketFramer::StringPacket,
                         [this](const QByteArray& p) { run(block.control(p.isEmpty() ? 0 : p[0])); });
        QObject::connect(&f2_, &PacketFramer::StringPacket,
                         [this](const QByteArray& p) { run(block.fileNumberLine(p)); });
        QObject::connect(&f2_, &PacketFramer::PartialPacket,
                         [this](const QByteArray& p) { run(block.fileNumberOverflow(p.size())); });
        QObject::connect(&f3_, &PacketFramer::StringPacket, [this](const QByteArray& p) { run(block.block(p)); });
        QObject::connect(&f4_, &PacketFramer::StringPacket, [this](const QByteArray& p) { run(text.line(p)); });
        QObject::connect(&f4_, &PacketFramer::PartialPacket, [this](const QByteArray& p) { run(text.piece(p)); });
        block.reset();
        text.reset(family == 4);
        if (blockUpload_) {
            run(block.start());
        } else {
            if (family == 4) f4_.setStartAnyData();
            files.append(File{-1, {}});
            fileOpen_ = true;
            run(text.start());
        }
    }

    // The unit's bytes, `piece` at a time (0: as many as the framers have room for, as the port
    // hands them on); each piece is dealt with before the next arrives. What no framer takes
    // waits in the port once the framers' buffer is full.
    void send(QByteArrayView bytes, qsizetype piece = 0)
    {
        while (!bytes.isEmpty()) {
            const qsizetype n = std::min({bytes.size(), piece > 0 ? piece : dispatcher_.room(), dispatcher_.room()});
            if (n == 0) return;
            dispatcher_.receive(bytes.first(n));
            settle();
            bytes = bytes.sliced(n);
        }
    }
    void sendByteByByte(QByteArrayView bytes) { send(bytes, 1); }
    // A block framer's time-out.
    void fallSilent()
    {
        for (PacketFramer* f : {&f1_, &f2_, &f3_}) f->setEnabled(false);
        run(block.silence(fileOpen_));
    }
    // Framer 4's time-out.
    void timeOut()
    {
        const QByteArray held = f4_.collected();
        f4_.setEnabled(false);
        run(text.timeout(held.size(), fileOpen_));
    }
    // The operator's "Finished": the lines received so far are stored, the line in progress
    // is not, and the file is closed.
    void finish()
    {
        if (!blockUpload_ && fileOpen_) {
            settle();
            if (f4_.Enabled()) run(text.dropIncompleteLine(f4_.collected().size(), fileOpen_));
        }
        run(text.stop());
        fileOpen_ = false;
    }
    bool armed(int framer) const { return framers()[framer - 1]->Enabled(); }
    QByteArray takeReplies() { return std::exchange(replies_, {}); }

    BlockProtocol block;
    TextCapture text;
    QList<File> files;
    // What the operator sees and what the adapter is asked beside the port and the files, in
    // order: "status ...", "notice ...", "end of transfer", "fail ..." (describe()).
    QStringList events;
    // Every action, in order.
    UploadActions trace;
    // Writes fail from now on, as on a full disk.
    bool failWrites = false;

private:
    QList<const PacketFramer*> framers() const { return {&f1_, &f2_, &f3_, &f4_}; }
    PacketFramer& framer(qint64 n) { return *std::array{&f1_, &f2_, &f3_, &f4_}[std::size_t(n - 1)]; }

    void settle()
    {
        dispatcher_.deliverPending();
        QCoreApplication::sendPostedEvents();  // the dispatcher's own queued calls, which find nothing new
    }

    // The actions in order, as the Uploader carries them out; one that fails ends the list.
    void run(const UploadActions& actions)
    {
        for (const UploadAction& a : actions) {
            trace.append(a);
            if (!carryOut(a)) return;
        }
    }
    bool carryOut(const UploadAction& a)
    {
        using A = UploadAction;
        switch (a.kind) {
            case A::SendByte: replies_.append(char(a.number)); return true;
            case A::Arm: framer(a.number).setEnabled(true); return true;
            case A::Disarm: framer(a.number).setEnabled(false); return true;
            case A::Flush: dispatcher_.flushInput(); return true;
            case A::Pause:
            case A::Accepted:
            case A::BlockRejected:
            case A::LetMessagesRun: return true;
            case A::OpenFile:
                if (failWrites) {
                    block.openFailed();
                    fileOpen_ = false;
                    events.append(QStringLiteral("fail open"));
                    return false;
                }
                files.append(File{a.number, {}});
                fileOpen_ = true;
                return true;
            case A::NextCaptureFile:
                if (a.number == 0 && fileOpen_) {
                    files.back() = {0, {}};  // the file the capture began with, emptied
                } else if (failWrites) {
                    events.append(QStringLiteral("fail open"));
                    run(text.stop());
                    fileOpen_ = false;
                    return false;
                } else {
                    files.append(File{a.number, {}});
                    fileOpen_ = true;
                }
                return true;
            case A::StoreBlock:
                if (!fileOpen_ || failWrites) {
                    block.blockNotStored();
                    fileOpen_ = false;
                    events.append(QStringLiteral("fail store"));
                    return false;
                }
                files.back().bytes += a.bytes;
                return true;
            case A::StoreLine:
                if (!fileOpen_ || failWrites) {
                    run(text.stop());
                    fileOpen_ = false;
                    events.append(QStringLiteral("fail store"));
                    return false;
                }
                files.back().bytes += a.bytes;
                return true;
            case A::TakeBackLine: files.back().bytes.chop(a.number); return true;
            case A::CloseFile: fileOpen_ = false; return true;
            case A::Fail: events.append(describe(a)); return false;
            default: events.append(describe(a)); return true;
        }
    }

    bool blockUpload_;
    bool fileOpen_ = false;
    QByteArray replies_;
    PacketDispatcher dispatcher_;
    PacketFramer f1_{QStringLiteral("ApdDataPacket1"), &dispatcher_};
    PacketFramer f2_{QStringLiteral("ApdDataPacket2"), &dispatcher_};
    PacketFramer f3_{QStringLiteral("ApdDataPacket3"), &dispatcher_};
    PacketFramer f4_{QStringLiteral("ApdDataPacket4"), &dispatcher_};
};

}  // namespace kvr::test
