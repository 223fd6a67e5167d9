// The four framers as the upload configures them, fed through the dispatcher as the port
// would: a table of byte streams, each delivered in one piece and byte by byte.
#include <gtest/gtest.h>

#include "LinkTestSupport.h"
#include "core/AppState.h"
#include "link/Uploader.h"
#include "support/TestSupport.h"

using kvr::PacketFramer;
using kvr::Uploader;
using kvr::test::runUntil;

namespace {

// One table row: the bytes in `stream` are fed to framer number `framer`, and `packets` lists what
// it must emit, in order, both when the stream comes whole and when it comes byte by byte.
struct FramerCase {
    const char* name;
    int framer;    // 1..4
    bool anyData;  // framer 4 as for family 4
    bool rearm;    // re-arm after each packet, as the handlers do
    QByteArray stream;
    QList<QByteArray> packets;
};

// A 131-byte block whose first byte is `first` and whose other bytes are 'x'. It is the size
// framer 3 cuts at in the table below.
QByteArray block(char first)
{
    QByteArray b(131, 'x');
    b[0] = first;
    return b;
}

// Precondition: n is 1 to 4, which selects ApdDataPacket1 to ApdDataPacket4 by index n-1.
PacketFramer& framerOf(Uploader& u, int n)
{
    PacketFramer* all[] = {&u.ApdDataPacket1, &u.ApdDataPacket2, &u.ApdDataPacket3, &u.ApdDataPacket4};
    return *all[n - 1];
}

// Packets the framer delivers for the stream; the upload handlers are unplugged.
QList<QByteArray> frame(const FramerCase& c, bool byteByByte)
{
    // A fresh Uploader for each call, so the whole run and the byte-by-byte run each start with
    // nothing collected.
    Uploader u;
    PacketFramer& f = framerOf(u, c.framer);
    // With the link's handlers cut off, only the lambda below sees packets, so nothing re-arms the
    // framer except `rearm`.
    QObject::disconnect(&f, nullptr, &u.link(), nullptr);
    if (c.anyData) f.setStartAnyData();
    QList<QByteArray> got;
    QObject::connect(&f, &PacketFramer::StringPacket, [&](const QByteArray& p) {
        got.append(p);
        // Without this the framer stays disarmed after its first packet. "\x05\x01" then yields
        // only "\x05", as the "no re-arming by itself" row expects.
        if (c.rearm) f.setEnabled(true);
    });
    f.setEnabled(true);
    if (byteByByte) {
        for (char ch : c.stream) {
            // Processing events after every single byte lets any queued delivery run between
            // bytes, so the split can't hide a framing difference.
            u.Dispatcher.receive(QByteArrayView(&ch, 1));
            QCoreApplication::processEvents();
        }
    } else {
        u.Dispatcher.receive(c.stream);
    }
    // This returns whatever arrived, even if it is short of the expected count, so the comparison
    // in the test reports the gap. The extra processEvents lets a surplus packet show up too.
    runUntil([&] { return got.size() >= c.packets.size(); }, 2000);
    QCoreApplication::processEvents();
    return got;
}

// Two blocks make 262 bytes. The 4-byte "tail" never fills a third block, so exactly two packets
// come out.
const QByteArray twoBlocks = block('\x01') + block('\x02') + "tail";

// Rows for framers 2 to 4 show the edges. A lone CR stays inside a line. Framer 4 drops
// "READY\r\n" and "noise" before each '#', unless setStartAnyData lets a line start at any byte.
const FramerCase cases[] = {
    {"single bytes", 1, false, true, QByteArray("\x05\x01\x04Z", 4), {"\x05", "\x01", "\x04", "Z"}},
    {"no re-arming by itself", 1, false, false, QByteArray("\x05\x01", 2), {"\x05"}},
    {"file number line without CR LF", 2, false, false, "12\r\nrest", {"12"}},
    {"lone CR stays in the line", 2, false, false, "1\r2\r\n", {"1\r2"}},
    {"block of exactly 131 bytes", 3, false, true, twoBlocks, {block('\x01'), block('\x02')}},
    {"lines from # to LF", 4, false, true, "READY\r\n#1\ta\r\nnoise#2\tb\n", {"#1\ta\r\n", "#2\tb\n"}},
    {"any data for family 4",
     4,
     true,
     true,
     "HELLO\r\nSAMPLING MODE 1\r\n1500.1\n",
     {"HELLO\r\n", "SAMPLING MODE 1\r\n", "1500.1\n"}},
};

}  // namespace

class FramerTable : public kvr::test::HomeTest, public ::testing::WithParamInterface<FramerCase> {};

TEST_P(FramerTable, SamePacketsWholeAndByteByByte)
{
    const FramerCase& c = GetParam();
    EXPECT_EQ(frame(c, false), c.packets);
    EXPECT_EQ(frame(c, true), c.packets);
}

// gtest parameter names may hold only letters, digits and '_', so every other character becomes
// '_'. For example, "single bytes" becomes "single_bytes".
INSTANTIATE_TEST_SUITE_P(Framers, FramerTable, ::testing::ValuesIn(cases), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

class FramerTest : public kvr::test::HomeTest {};

TEST_F(FramerTest, ArmingAnArmedFramerKeepsWhatItCollected)
{
    Uploader u;
    PacketFramer& f = u.ApdDataPacket4;
    QObject::disconnect(&f, nullptr, &u.link(), nullptr);
    QList<QByteArray> packets;
    QObject::connect(&f, &PacketFramer::StringPacket, [&](const QByteArray& p) { packets.append(p); });
    f.setEnabled(true);
    // "#ab" is collected here. The second setEnabled(true) comes while the framer is armed, and it
    // must not clear those bytes.
    u.Dispatcher.receive("#ab");
    f.setEnabled(true);
    u.Dispatcher.receive("c\n");
    ASSERT_TRUE(runUntil([&] { return packets.size() == 1; }, 2000));
    EXPECT_EQ(packets[0], QByteArray("#abc\n"));
    EXPECT_FALSE(f.Enabled());
}

TEST_F(FramerTest, TimeOutDiscardsDisarmsAndReportsOnce)
{
    Uploader u;
    // The time-out counts ticks, so 1 ms ticks make it fire within the 5 s wait.
    u.setTickMs(1);  // 546 ticks of 1 ms
    PacketFramer& f = u.ApdDataPacket4;
    QObject::disconnect(&f, nullptr, &u.link(), nullptr);
    QList<QByteArray> timeouts, packets;
    QObject::connect(&f, &PacketFramer::Timeout, [&](const QByteArray& d) { timeouts.append(d); });
    QObject::connect(&f, &PacketFramer::StringPacket, [&](const QByteArray& p) { packets.append(p); });
    f.setEnabled(true);
    u.Dispatcher.receive("#12");
    // The time-out hands over the partial "#12" once. Afterwards the framer is disarmed, so
    // "3\n#4\n" yields neither a packet nor a second time-out.
    ASSERT_TRUE(runUntil([&] { return timeouts.size() == 1; }, 5000));
    EXPECT_EQ(timeouts[0], QByteArray("#12"));
    EXPECT_FALSE(f.Enabled());
    u.Dispatcher.receive("3\n#4\n");
    kvr::test::drainPostedEvents();
    EXPECT_EQ(packets.size(), 0);
    EXPECT_EQ(timeouts.size(), 1);
}

TEST_F(FramerTest, LongLineArrivesInBoundedPieces)
{
    Uploader u;
    PacketFramer& f = u.ApdDataPacket4;
    QObject::disconnect(&f, nullptr, &u.link(), nullptr);
    QByteArray joined;
    bool ended = false;
    qsizetype largest = 0;
    QObject::connect(&f, &PacketFramer::PartialPacket, [&](const QByteArray& p) {
        joined += p;
        largest = std::max(largest, p.size());
    });
    QObject::connect(&f, &PacketFramer::StringPacket, [&](const QByteArray& p) {
        joined += p;
        ended = true;
    });
    f.setEnabled(true);
    // A line of 3 MiB plus 3 bytes is fed in 4096-byte slices. The PartialPacket pieces plus the
    // final StringPacket must rebuild the line, and neither the held bytes nor any single piece
    // may exceed 64 KiB.
    const QByteArray line = "#" + QByteArray(3 * 1024 * 1024, 'A') + "\r\n";
    qsizetype maxHeld = 0;
    for (qsizetype i = 0; i < line.size(); i += 4096) {
        u.Dispatcher.receive(QByteArrayView(line).sliced(i, std::min<qsizetype>(4096, line.size() - i)));
        maxHeld = std::max(maxHeld, f.collected().size());
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(runUntil([&] { return ended; }, 5000));
    EXPECT_EQ(joined, line);
    EXPECT_LE(maxHeld, 64 * 1024);
    EXPECT_LE(largest, 64 * 1024);
}

// A handler that lets messages run while the unit's next packet completes does not see that
// packet inside itself; it comes after the handler has returned.
TEST_F(FramerTest, PacketsAreHandledOneAtATime)
{
    Uploader u;
    PacketFramer& f1 = u.ApdDataPacket1;
    PacketFramer& f2 = u.ApdDataPacket2;
    QObject::disconnect(&f1, nullptr, &u.link(), nullptr);
    QObject::disconnect(&f2, nullptr, &u.link(), nullptr);
    int depth = 0, maxDepth = 0;
    QStringList order;
    // Inside f1's handler, f2 is armed and fed "7\r\n", and events are drained. f2's packet must
    // still wait until this handler returns, giving the order "byte" then "7" and a maximum depth
    // of 1.
    QObject::connect(&f1, &PacketFramer::StringPacket, [&](const QByteArray&) {
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        f2.setEnabled(true);
        u.Dispatcher.receive("7\r\n");
        kvr::test::drainPostedEvents();
        order << "byte";
        --depth;
    });
    QObject::connect(&f2, &PacketFramer::StringPacket, [&](const QByteArray& line) {
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        order << QString::fromLatin1(line);
        --depth;
    });
    f1.setEnabled(true);
    u.Dispatcher.receive("\x05");
    ASSERT_TRUE(runUntil([&] { return order.size() == 2; }, 3000));
    EXPECT_EQ(order, QStringList({"byte", "7"}));
    EXPECT_EQ(maxDepth, 1);
}
