// The block protocol and the text capture as tables of byte streams, without a port or a
// pause: each stream goes through the upload's real framers into the state machines, once in
// the pieces the port would hand on and once byte by byte, and both must give the same replies,
// files and texts.
#include <gtest/gtest.h>
#include <QDir>

#include "ProtocolRig.h"
#include "core/AppState.h"
#include "core/Paths.h"
#include "link/UploadRules.h"
#include "link/Uploader.h"
#include "support/Pty.h"
#include "support/TestSupport.h"

using namespace kvr;
using kvr::test::ProtocolRig;
using File = ProtocolRig::File;

namespace {
// Wire bytes and block layout, restated.
constexpr char SOH = 0x01, ETX = 0x03, EOT = 0x04, ENQ = 0x05, ACK = 0x06, NAK = 0x15, CAN = 0x18;
constexpr char END = 0x1A;  // any other byte ends the transfer

QByteArray one(char c) { return QByteArray(1, c); }

QByteArray data(int seed)
{
    QByteArray d(128, 0);
    for (int i = 0; i < d.size(); ++i) d[i] = char((i * 31 + seed * 7) & 0xFF);
    return d;
}

// SOH, block number, spare byte, data, checksum (plus `error`).
QByteArray block(int number, const QByteArray& bytes, int error = 0)
{
    return upload::blockFrame(number, bytes, error);
}

// `expected` in this order among `events`; an entry ending in "*" matches by its beginning.
bool inOrder(const QStringList& expected, const QStringList& events)
{
    qsizetype at = 0;
    for (const QString& e : expected) {
        const bool prefix = e.endsWith('*');
        const QString want = prefix ? e.chopped(1) : e;
        while (at < events.size() && !(prefix ? events[at].startsWith(want) : events[at] == want)) ++at;
        if (at == events.size()) return false;
        ++at;
    }
    return true;
}

std::string shown(const QStringList& list) { return list.join('\n').toStdString(); }

// One turn of the unit's and what the system answers before the unit goes on.
struct Step {
    QByteArray sent;
    QByteArray reply;
};

struct BlockCase {
    const char* name;
    QList<Step> steps;
    QList<File> files;
    QStringList events;  // among the events, in this order
    QStringList never;   // events that must not occur
    int armed;           // the framer armed at the end, 0 for none
    int strayBytes = 0;
};

QList<Step> announce(int number)
{
    return {{one(ENQ), one(ACK)}, {QByteArray::number(number) + "\r\n", one(ACK) + NAK}};
}
Step good(int number, int seed) { return {block(number, data(seed)), one(ACK)}; }
Step bad(int number, int seed, char answer = NAK) { return {block(number, data(seed), 1), one(answer)}; }
const Step eot{one(EOT), one(ACK)};
const Step end{one(END), {}};

const QList<BlockCase>& blockCases()
{
    static const QList<BlockCase> cases = {
        {"one file of two blocks",
         announce(0) + QList<Step>{good(1, 0), good(2, 1), eot, end},
         {{0, data(0) + data(1)}},
         {"status Transferring Files From Instrument", "status Transferring File Number 0", "status SOH",
          "status Block 1 Received Packet No. 1", "status Block 2 Received Packet No. 2", "status EOT",
          "status Total Blocks Sent : 2", "end of transfer"},
         {"status BAD DATA", "end of transfer, cut off"},
         1},
        {"a bad checksum is answered with NAK and the block sent again is stored once",
         announce(0) + QList<Step>{bad(1, 0), good(1, 0), good(2, 1), eot, end},
         {{0, data(0) + data(1)}},
         {"status BAD DATA: NAK has been sent", "status Block 2 Received Packet No. 1", "status Total Blocks Sent : 3",
          "end of transfer"},
         {"cancelled"},
         1},
        {"a block resent after a lost ACK is acknowledged and stored once",
         announce(0) + QList<Step>{good(1, 0), good(1, 0), good(2, 1), eot, end},
         {{0, data(0) + data(1)}},
         {"status Block 2 Received Packet No. 1", "status Total Blocks Sent : 3"},
         {"status BAD DATA: NAK has been sent"},
         1},
        {"the same data under the next number is a block of its own",
         announce(0) + QList<Step>{good(1, 0), good(2, 0), eot, end},
         {{0, data(0) + data(0)}},
         {"end of transfer"},
         {},
         1},
        {"the fifth bad block of a file is answered with CAN, said once; EOT starts the count anew",
         announce(0) +
             QList<Step>{bad(1, 0), bad(1, 0), good(1, 0), bad(2, 1), bad(2, 1), bad(2, 1, CAN), bad(2, 1, CAN), eot} +
             announce(1) + QList<Step>{bad(1, 2), good(1, 2), eot, end},
         {{0, data(0)}, {1, data(2)}},
         {"status BAD DATA: NAK has been sent", "status BAD DATA: CAN has been sent",
          "file notice \"%1\" had 5 bad blocks: the file was cancelled (CAN).", "cancelled",
          "status BAD DATA: CAN has been sent", "status Total Blocks Sent : 7", "status BAD DATA: NAK has been sent",
          "end of transfer"},
         {"file notice \"%1\" had 6 bad blocks: the file was cancelled (CAN)."},
         1},
        {"a file cut off before its EOT keeps what came and ends the transfer incomplete",
         announce(0) + QList<Step>{good(1, 0), end},
         {{0, data(0)}},
         {"status BAD DATA", "file notice \"%1\" is incomplete: the unit broke it off after 1 blocks.",
          "end of transfer, cut off"},
         {},
         1},
        {"several files, the number line with blanks",
         announce(1) +
             QList<Step>{
                 good(1, 0), eot, {one(ENQ), one(ACK)}, {" 2 \r\n", one(ACK) + NAK}, good(1, 1), good(2, 2), eot, end},
         {{1, data(0)}, {2, data(1) + data(2)}},
         {"status Transferring File Number 1", "status Total Blocks Sent : 1", "status Transferring File Number  2 ",
          "status Total Blocks Sent : 2", "end of transfer"},
         {},
         1},
        {"bytes after the end change nothing; the next ENQ begins a new transfer",
         announce(0) + QList<Step>{good(1, 0), eot, end, {"noise", {}}, {one(ENQ), one(ACK)}},
         {{0, data(0)}},
         {"end of transfer", "new transfer"},
         {},
         2,
         5},
        {"ETX changes nothing but the status",
         announce(0) + QList<Step>{good(1, 0), eot, {one(ETX), {}}, end},
         {{0, data(0)}},
         {"status Total Blocks Sent : 1", "status ETX", "end of transfer"},
         {"end of transfer, cut off"},
         1},
        {"a file number that is no number stops the transfer",
         QList<Step>{{one(ENQ), one(ACK)}, {"A7\r\n", {}}, {one(SOH), {}}},
         {},
         {"fail 'A7' is not a valid file number: the transfer has stopped."},
         {"end of transfer"},
         0},
        {"a file number line without end stops the transfer",
         QList<Step>{{one(ENQ), one(ACK)}, {QByteArray(300, '1'), {}}},
         {},
         {"fail The unit sent *"},
         {},
         0},
    };
    return cases;
}

struct BlockRun {
    QList<QByteArray> replies;
    ProtocolRig rig{2};
};

void play(BlockRun& run, const BlockCase& c, bool byteByByte)
{
    for (const Step& s : c.steps) {
        run.rig.send(s.sent, byteByByte ? 1 : 0);
        run.replies.append(run.rig.takeReplies());
    }
}
}  // namespace

TEST(BlockProtocolTable, SameAnswersWholeAndByteByByte)
{
    for (const BlockCase& c : blockCases()) {
        SCOPED_TRACE(c.name);
        BlockRun whole, bytes;
        play(whole, c, false);
        play(bytes, c, true);
        for (BlockRun* run : {&whole, &bytes}) {
            SCOPED_TRACE(run == &whole ? "whole" : "byte by byte");
            const ProtocolRig& rig = run->rig;
            for (qsizetype i = 0; i < c.steps.size(); ++i)
                EXPECT_EQ(run->replies[i].toHex(' '), c.steps[i].reply.toHex(' ')) << "step " << i;
            EXPECT_EQ(rig.files, c.files);
            EXPECT_TRUE(inOrder(c.events, rig.events)) << shown(rig.events);
            for (const QString& e : c.never) EXPECT_FALSE(rig.events.contains(e)) << e.toStdString();
            for (int f = 1; f <= 4; ++f) EXPECT_EQ(rig.armed(f), f == c.armed) << "framer " << f;
            EXPECT_EQ(rig.block.StrayBytes, c.strayBytes);
        }
        // The framer 2 overflow's size depends on the pieces; nothing else may.
        if (c.name != std::string("a file number line without end stops the transfer")) {
            EXPECT_EQ(whole.rig.events, bytes.rig.events);
        }
    }
}

namespace {
// What the operator and the unit see of an upload in this process: the status panel, the
// notices (the current file's name put back as "%1"), failures, and the uploader's signals, in
// the memory rig's words. A new transfer has no outward sign: it is taken from the link.
class ObservedUpload : public test::RecordingHost {
public:
    explicit ObservedUpload(Uploader& uploader)
    {
        QObject::connect(&uploader, &Uploader::notice, [this](const QString& text) {
            const QString name = state().CurrentFileName;
            events << (!name.isEmpty() && text.contains(name) ? "file notice " + QString(text).replace(name, "%1")
                                                              : "notice " + text);
        });
        QObject::connect(&uploader, &Uploader::transferEnded, [this](bool complete) {
            events << (complete ? "end of transfer" : "end of transfer, cut off");
        });
        QObject::connect(&uploader, &Uploader::cancelledFile, [this] { events << "cancelled"; });
        uploader.link().onAction = [this](const UploadAction& a) {
            if (a.kind == UploadAction::NewTransfer) events << describe(a);
        };
    }
    void setStatus(int panel, const QString& text) override
    {
        RecordingHost::setStatus(panel, text);
        if (panel == 0) events << "status " + text;
    }
    void showError(const QString& text) override { events << "fail " + text; }

    QStringList events;
};
}  // namespace

// The same table over a real pseudo-terminal, against the uploader that the windows and `kvr
// upload` run: its port, its pauses, its files on disk.
class BlockTableOverPty : public test::HomeTest {};

TEST_F(BlockTableOverPty, SameAnswersAsInMemory)
{
    for (const BlockCase& c : blockCases()) {
        SCOPED_TRACE(c.name);
        test::Pty pty;
        ASSERT_TRUE(pty.isOpen());
        Uploader uploader;
        ObservedUpload observed(uploader);
        setHost(&observed);
        state().InstrumentFamily = 2;
        uploader.setTickMs(1);
        uploader.configureDevice(pty.slavePath(), 19200);
        uploader.startUpload();
        for (qsizetype i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            pty.write(step.sent);
            // A step with no answer is given the time of one before it is taken as silent.
            const QByteArray reply =
                pty.read(step.reply.isEmpty() ? 300 : 10000, int(std::max<qsizetype>(1, step.reply.size())));
            EXPECT_EQ(reply.toHex(' '), step.reply.toHex(' ')) << "step " << i;
        }
        EXPECT_EQ(pty.read(300), QByteArray()) << "nothing more is answered";

        // The logs on disk, "N_KVR_0471_hhmmss.BIN" for file N (the transfer's list of them
        // starts anew with a new transfer).
        QList<File> files;
        const QDir folder(uploader.uploadFolder());
        for (const QString& name : folder.entryList({"*.BIN"}, QDir::Files, QDir::Name))
            files.append({name.section('_', 0, 0).toInt(), test::readFile(folder.filePath(name))});
        EXPECT_EQ(files, c.files);
        EXPECT_FALSE(uploader.uploadFileOpen());
        EXPECT_TRUE(inOrder(c.events, observed.events)) << shown(observed.events);
        for (const QString& e : c.never) EXPECT_FALSE(observed.events.contains(e)) << e.toStdString();
        for (int f = 1; f <= 4; ++f) {
            PacketFramer* framers[] = {&uploader.ApdDataPacket1, &uploader.ApdDataPacket2, &uploader.ApdDataPacket3,
                                       &uploader.ApdDataPacket4};
            EXPECT_EQ(framers[f - 1]->Enabled(), f == c.armed) << "framer " << f;
        }
        EXPECT_EQ(uploader.StrayBytes(), c.strayBytes);
        uploader.DonePort();
        setHost(nullptr);
        QDir(uploader.uploadFolder()).removeRecursively();
    }
}

// The order of what one exchange asks for: every reply after its pause, the buffers flushed
// between the announcement's ACK and NAK and after a stored block, the framer for the next
// packet armed.
TEST(BlockProtocolTable, EachPacketsActionsInOrder)
{
    const QByteArray packet = QByteArray(1, 1) + char(0xFE) + data(3) + char(quint8([] {
                                  int s = 0;
                                  for (char c : data(3)) s += quint8(c);
                                  return s;
                              }()));
    struct Row {
        const char* what;
        std::function<UploadActions(BlockProtocol&)> event;
        QStringList actions;
    };
    const QList<Row> rows = {
        {"ENQ",
         [](BlockProtocol& p) { return p.control(ENQ); },
         {"accepted", "status Transferring Files From Instrument", "arm 2", "send 06"}},
        {"file number",
         [](BlockProtocol& p) { return p.fileNumberLine("0"); },
         {"status Transferring File Number 0", "open file 0", "accepted", "send 06", "pause", "flush", "send 15",
          "arm 1"}},
        {"SOH", [](BlockProtocol& p) { return p.control(SOH); }, {"status SOH", "arm 3"}},
        {"block",
         [&](BlockProtocol& p) { return p.block(packet); },
         {"store 128 bytes", "flush", "send 06", "arm 1", "status Block 1 Received Packet No. 1", "accepted"}},
        {"EOT",
         [](BlockProtocol& p) { return p.control(EOT); },
         {"accepted", "status EOT", "arm 1", "send 06", "status Total Blocks Sent : 1", "close file"}},
        {"end", [](BlockProtocol& p) { return p.control(END); }, {"arm 1", "let messages run", "end of transfer"}},
        {"stray byte", [](BlockProtocol& p) { return p.control(END); }, {"arm 1"}},
    };
    BlockProtocol protocol;
    protocol.reset();
    EXPECT_EQ(protocol.start().size(), 1);
    for (const Row& r : rows) {
        QStringList got;
        for (const UploadAction& a : r.event(protocol)) got << describe(a);
        EXPECT_EQ(got, r.actions) << r.what << "\n" << shown(got);
    }
    EXPECT_EQ(protocol.state(), BlockProtocol::State::AwaitingControl);
    EXPECT_EQ(protocol.FileNumber, 0);
    EXPECT_EQ(protocol.StrayBytes, 1);
}

// Silence in the middle of a file and a disk that fails: the transfer stops with what was
// acknowledged, nothing is answered for the block that was not stored.
TEST(BlockProtocolTable, SilenceAndWriteFailureStopTheTransfer)
{
    {
        ProtocolRig rig(2);
        for (const Step& s : announce(4) + QList<Step>{good(1, 0)}) rig.send(s.sent);
        rig.fallSilent();
        EXPECT_EQ(rig.events.back(), "silent");
        EXPECT_TRUE(
            rig.events.contains("file notice \"%1\" is incomplete: the unit fell silent after 1 blocks of it."));
        EXPECT_EQ(rig.block.state(), BlockProtocol::State::Stopped);
    }
    {
        ProtocolRig rig(7);
        for (const Step& s : announce(0) + QList<Step>{good(1, 0)}) rig.send(s.sent);
        rig.takeReplies();
        rig.failWrites = true;
        rig.send(block(2, data(1)));
        EXPECT_EQ(rig.takeReplies(), QByteArray()) << "no ACK for a block that was not stored";
        EXPECT_EQ(rig.files, QList<File>({{0, data(0)}}));
        for (int f = 1; f <= 4; ++f) EXPECT_FALSE(rig.armed(f)) << f;
        EXPECT_EQ(rig.block.state(), BlockProtocol::State::Stopped);
    }
}

namespace {
enum class Ending { None, TimeOut, Finished };

struct TextCase {
    const char* name;
    int family;
    QByteArray stream;
    Ending ending;
    QByteArray after;  // sent after the ending: ignored
    QList<File> files;
    QStringList events;
    qint64 dropped = 0;
};

QByteArray longLine(qsizetype length, const QByteArray& inside = {}) { return "#" + inside + QByteArray(length, 'a'); }

const QList<TextCase>& textCases()
{
    static const QByteArray longer = longLine(70000);
    static const QList<TextCase> cases = {
        {"only the #-lines are stored, a lone LF made CR LF",
         5,
         "KVR 936 READY\r\n#01\t15/10/2015\t0.512\r\n#02\t15/10/2015\t0.498\n",
         Ending::None,
         {},
         {{-1, "#01\t15/10/2015\t0.512\r\n#02\t15/10/2015\t0.498\r\n"}},
         {"status #01\t15/10/2", "status #02\t15/10/2"}},
        {"a line with a CR anywhere is stored unchanged",
         1,
         "#1\r2\n#3\n\r",
         Ending::None,
         {},
         {{-1, "#1\r2\n#3\r\n"}},
         {}},
        {"family 4: each sampling block in a file of its own, the greeting dropped",
         4,
         "PELORUS II\r\nSAMPLING MODE: FREE RUN\r\n1500.12\nSAMPLING MODE: AVERAGE\r\n1501.00\r\n",
         Ending::TimeOut,
         "SAMPLING MODE: LATE\r\n",
         {{0, "SAMPLING MODE: FREE RUN\r\n1500.12\r\n"}, {1, "SAMPLING MODE: AVERAGE\r\n1501.00\r\n"}},
         {"status PELORUS II\r", "status SAMPLING MO", "status 1500.12\n", "status SAMPLING MO", "status Ended",
          "capture ended"}},
        {"a line longer than the framer holds is stored whole, its LF made CR LF",
         1,
         longer + "\n#2\r\n",
         Ending::None,
         {},
         {{-1, longer + "\r\n#2\r\n"}},
         {"status #aaaaaaaaaa", "status #2\r\n"}},
        {"a long line with a CR in its first part keeps its line end",
         6,
         longLine(70000, "\r") + "\n",
         Ending::None,
         {},
         {{-1, longLine(70000, "\r") + "\n"}},
         {}},
        {"the time-out drops the line it broke off",
         8,
         "#1\t1.0\r\n#2\t12",
         Ending::TimeOut,
         "\r\n#3\r\n",
         {{-1, "#1\t1.0\r\n"}},
         {"status Ended", "notice An incomplete last line of 5 bytes was not stored.", "capture ended"},
         5},
        {"the time-out takes back the stored part of a long line",
         3,
         "#1\r\n" + longer,
         Ending::TimeOut,
         {},
         {{-1, "#1\r\n"}},
         {"status Ended", "notice An incomplete last line of 70001 bytes was not stored.", "capture ended"},
         70001},
        {"Finished keeps the complete lines and drops the rest; later lines are ignored",
         1,
         "#1\r\n#2",
         Ending::Finished,
         "\r\n#3\r\n",
         {{-1, "#1\r\n"}},
         {"status #1\r\n", "notice An incomplete last line of 2 bytes was not stored."},
         2},
        {"Finished between lines drops nothing",
         1,
         "#1\r\n",
         Ending::Finished,
         {},
         {{-1, "#1\r\n"}},
         {"status #1\r\n"}},
    };
    return cases;
}

void play(ProtocolRig& rig, const TextCase& c, bool byteByByte)
{
    rig.send(c.stream, byteByByte ? 1 : 0);
    if (c.ending == Ending::TimeOut) rig.timeOut();
    if (c.ending == Ending::Finished) rig.finish();
    rig.send(c.after, byteByByte ? 1 : 0);
}
}  // namespace

TEST(TextCaptureTable, SameFilesWholeAndByteByByte)
{
    for (const TextCase& c : textCases()) {
        SCOPED_TRACE(c.name);
        ProtocolRig whole(c.family), bytes(c.family);
        play(whole, c, false);
        play(bytes, c, true);
        for (ProtocolRig* rig : {&whole, &bytes}) {
            SCOPED_TRACE(rig == &whole ? "whole" : "byte by byte");
            EXPECT_EQ(rig->files, c.files);
            EXPECT_TRUE(inOrder(c.events, rig->events)) << shown(rig->events);
            EXPECT_EQ(rig->text.DroppedLineBytes, c.dropped);
            EXPECT_EQ(rig->takeReplies(), QByteArray()) << "a capture sends nothing";
            EXPECT_EQ(rig->armed(4), c.ending == Ending::None);
        }
        EXPECT_EQ(whole.events, bytes.events);
    }
}

// A family 4 unit that repeats its "SAMPLING MODE" line: 1000 files, one report, and the
// capture stops; a file that cannot be made stops it the same way.
TEST(TextCaptureTable, CaptureFilesAreBoundedAndAFileThatCannotBeMadeStops)
{
    ProtocolRig rig(4);
    rig.send(QByteArray("SAMPLING MODE\r\n").repeated(1005));
    EXPECT_EQ(rig.files.size(), 1000);
    EXPECT_EQ(rig.files.back(), File({999, "SAMPLING MODE\r\n"}));
    EXPECT_EQ(rig.events.filter("fail").size(), 1) << shown(rig.events.filter("fail"));
    EXPECT_TRUE(rig.events.filter("fail").value(0).contains("at most 1000 files")) << shown(rig.events);
    EXPECT_EQ(rig.text.state(), TextCapture::State::Stopped);
    EXPECT_FALSE(rig.armed(4));

    ProtocolRig failing(4);
    failing.send("SAMPLING MODE A\r\n1\r\n");
    failing.failWrites = true;
    failing.send("SAMPLING MODE B\r\n2\r\n");
    EXPECT_EQ(failing.files, QList<File>({{0, "SAMPLING MODE A\r\n1\r\n"}}));
    EXPECT_EQ(failing.events.filter("fail").size(), 1);
    EXPECT_FALSE(failing.armed(4));
}

// A capture stopped in the middle of a long line that had a CR must not leave the next
// capture's first line without its CR. The Uploader in this process, real files, no port: a
// capture sends nothing.
class TextCaptureUploader : public test::HomeTest {
protected:
    void SetUp() override
    {
        HomeTest::SetUp();
        setHost(&host);
    }
    // As the port hands bytes on: no more than the framers have room for.
    void receive(QByteArrayView bytes)
    {
        while (!bytes.isEmpty()) {
            const qsizetype n = std::min(bytes.size(), uploader.Dispatcher.room());
            uploader.Dispatcher.receive(bytes.first(n));
            uploader.Dispatcher.deliverPending();
            bytes = bytes.sliced(n);
        }
    }

    test::RecordingHost host;
    Uploader uploader;
};

TEST_F(TextCaptureUploader, ALongLineCutOffLeavesTheNextCaptureAsItWas)
{
    auto& s = state();
    s.InstrumentFamily = 1;
    s.DataFolder = paths::familyDataDir(1);
    uploader.Upload_Files();
    receive("#\r" + QByteArray(70000, 'a'));
    EXPECT_TRUE(uploader.finished());
    EXPECT_EQ(uploader.DroppedLineBytes(), 70002);
    uploader.Upload_Files();
    receive("#1\n");
    EXPECT_TRUE(uploader.finished());
    EXPECT_EQ(test::readFile(QDir(uploader.uploadFolder()).filePath(s.CurrentFileName)), "#1\r\n");
}
