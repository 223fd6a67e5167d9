#pragma once
// The upload link without a port, without files and without pauses: the link's real framers
// frame the unit's bytes, its state machines answer, and its actions land in memory. Time-outs
// and the operator's "Finished" come in as explicit calls. The link tests and the upload fuzz
// target use it.
#include <QCoreApplication>
#include <QStringList>

#include "core/Error.h"
#include "core/Families.h"
#include "link/UploadLink.h"

namespace kvr::test {

class ProtocolRig : private UploadSink {
    UploadLink link_{static_cast<UploadSink&>(*this)};

public:
    // A received file: the announced number (block upload) or the capture file's index (-1 for
    // the file the capture began with).
    struct File {
        qint64 number;
        QByteArray bytes;
        bool operator==(const File&) const = default;
    };

    explicit ProtocolRig(int family)
        : block(link_.protocol()), text(link_.capture()), blockUpload_(familyInfo(family).blockUpload)
    {
        link_.setTickMs(0);  // time-outs come from the test
        link_.onAction = [this](const UploadAction& a) {
            trace.append(a);
            if (reported(a.kind)) events.append(describe(a));
        };
        link_.reset(family);
        if (!blockUpload_) {
            files.append(File{-1, {}});
            fileOpen_ = true;
        }
        link_.start();
    }

    // The unit's bytes, `piece` at a time (0: as many as the framers have room for, as the port
    // hands them on); each piece is dealt with before the next arrives. What no framer takes
    // waits in the port once the framers' buffer is full.
    void send(QByteArrayView bytes, qsizetype piece = 0)
    {
        PacketDispatcher& dispatcher = link_.Dispatcher;
        while (!bytes.isEmpty()) {
            const qsizetype n = std::min({bytes.size(), piece > 0 ? piece : dispatcher.room(), dispatcher.room()});
            if (n == 0) return;
            dispatcher.receive(bytes.first(n));
            settle();
            bytes = bytes.sliced(n);
        }
    }
    void sendByteByByte(QByteArrayView bytes) { send(bytes, 1); }
    // A block framer's time-out.
    void fallSilent()
    {
        for (PacketFramer* f : {&link_.ApdDataPacket1, &link_.ApdDataPacket2, &link_.ApdDataPacket3})
            f->setEnabled(false);
        link_.blockFramerSilent();
    }
    // Framer 4's time-out.
    void timeOut()
    {
        const QByteArray held = link_.ApdDataPacket4.collected();
        link_.ApdDataPacket4.setEnabled(false);
        link_.ApdDataPacket4Timeout(held);
    }
    // The operator's "Finished": the lines received so far are stored, the line in progress
    // is not, and the file is closed.
    void finish()
    {
        if (!blockUpload_ && fileOpen_) {
            settle();
            link_.storeReceivedText();
        }
        link_.stopCapture();
        fileOpen_ = false;
    }
    bool armed(int framer) const
    {
        return std::array{&link_.ApdDataPacket1, &link_.ApdDataPacket2, &link_.ApdDataPacket3,
                          &link_.ApdDataPacket4}[std::size_t(framer - 1)]
            ->Enabled();
    }
    QByteArray takeReplies() { return std::exchange(replies_, {}); }

    const BlockProtocol& block;
    const TextCapture& text;
    QList<File> files;
    // What the operator sees and what the adapter is asked beside the port and the files, in
    // order: "status ...", "notice ...", "end of transfer", "fail ..." (describe()).
    QStringList events;
    // Every action, in order.
    UploadActions trace;
    // Writes fail from now on, as on a full disk.
    bool failWrites = false;

private:
    static bool reported(UploadAction::Kind kind)
    {
        using A = UploadAction;
        switch (kind) {
            case A::Status:
            case A::Notice:
            case A::FileNotice:
            case A::Fail:
            case A::NewTransfer:
            case A::EndOfTransfer:
            case A::Cancelled:
            case A::Silent:
            case A::CaptureEnded: return true;
            default: return false;
        }
    }

    void settle()
    {
        link_.Dispatcher.deliverPending();
        QCoreApplication::sendPostedEvents();  // the dispatcher's own queued calls, which find nothing new
    }

    [[noreturn]] void fail(const char* what)
    {
        fileOpen_ = false;
        events.append(QString::fromLatin1(what));
        throw Error(QString::fromLatin1(what));
    }

    // The sink: memory.
    void pause() override {}
    void sendByte(char byte) override { replies_.append(byte); }
    void flushPort() override {}
    void letMessagesRun() override {}
    void showStatus(const QString&) override {}
    void showNotice(const QString&) override {}
    QString currentFileName() const override { return {}; }
    void newTransfer() override {}
    void openFile(int number) override
    {
        if (failWrites) fail("fail open");
        files.append(File{number, {}});
        fileOpen_ = true;
    }
    void openCaptureFile(int index) override
    {
        if (index == 0 && fileOpen_) {
            files.back() = {0, {}};  // the file the capture began with, emptied
            return;
        }
        if (failWrites) {
            events.append(QStringLiteral("fail open"));
            link_.stopCapture();
            fileOpen_ = false;
            throw Error(QStringLiteral("fail open"));
        }
        files.append(File{index, {}});
        fileOpen_ = true;
    }
    void store(QByteArrayView bytes, bool block) override
    {
        if (fileOpen_ && !failWrites) {
            files.back().bytes += bytes;
            return;
        }
        if (!block) link_.stopCapture();
        fail("fail store");
    }
    void takeBack(qint64 bytes) override { files.back().bytes.chop(bytes); }
    void closeFile() override { fileOpen_ = false; }
    bool fileOpen() const override { return fileOpen_; }
    void endOfTransfer() override {}

    bool blockUpload_;
    bool fileOpen_ = false;
    QByteArray replies_;
};

}  // namespace kvr::test
