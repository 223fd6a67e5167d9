// The packet framers as the link configures them, fed arbitrary bytes in arbitrary pieces
// through their dispatcher, with the handler re-arming after every packet as the protocol
// handlers do. What they deliver must equal a plain reading of the stream: fixed-size packets,
// or lines from the start string to the end string, long lines in bounded pieces.
#include <QCoreApplication>

#include "FuzzSupport.h"
#include "link/PacketDispatcher.h"
#include "link/PacketFramer.h"

namespace {
void check(bool ok)
{
    if (!ok) __builtin_trap();
}

struct Config {
    int size = 0;      // fixed packet size, or 0
    QByteArray start;  // empty: any data
    QByteArray end;    // end string when size is 0
    bool includeEnd = true;
    int maxLength = 0;
};

// Framers 1 to 4 of the link, framer 4 as for family 4, and the line framers with short
// piece lengths so that splitting is reached quickly.
Config configOf(int n)
{
    switch (n) {
        case 0: return {1, {}, {}, true, 0};
        case 1: return {0, {}, "\r\n", false, 256};
        case 2: return {131, {}, {}, true, 0};
        case 3: return {0, "#", "\n", true, 64 * 1024};
        case 4: return {0, {}, "\n", true, 64 * 1024};
        case 5: return {0, {}, "\r\n", false, 2};
        case 6: return {0, "#", "\n", true, 3};
        default: return {0, {}, "\r\n", true, 5};
    }
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool endsWithText(const QByteArray& s, const QByteArray& end)
{
    if (s.size() < end.size()) return false;
    for (qsizetype i = 0; i < end.size(); ++i)
        if (lower(s[s.size() - end.size() + i]) != lower(end[i])) return false;
    return true;
}

// The packets a reading of the whole stream gives (long lines joined again).
QList<QByteArray> reference(const Config& c, QByteArrayView in)
{
    QList<QByteArray> out;
    QByteArray cur;
    bool collecting = c.start.isEmpty();
    for (const char ch : in) {
        if (!collecting) {
            if (lower(ch) == lower(c.start[0])) {  // one-byte start strings only
                collecting = true;
                cur = c.start;
            }
            continue;
        }
        cur.append(ch);
        const bool done = c.size > 0 ? cur.size() == c.size : endsWithText(cur, c.end);
        if (done) {
            if (c.size == 0 && !c.includeEnd) cur.chop(c.end.size());
            out.append(cur);
            cur.clear();
            collecting = c.start.isEmpty();
        }
    }
    return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    kvr::fuzz::home();
    const Config c = configOf(data[0] % 8);
    const int piece = 1 + data[1] % 97;
    const QByteArrayView stream(reinterpret_cast<const char*>(data) + 2, qsizetype(size - 2));

    kvr::PacketDispatcher dispatcher;
    kvr::PacketFramer f(QStringLiteral("fuzz"), &dispatcher);
    if (c.start.isEmpty())
        f.setStartAnyData();
    else
        f.setStartString(c.start);
    if (c.size > 0)
        f.setPacketSize(c.size);
    else
        f.setEndString(c.end, c.includeEnd);
    f.setMaxLength(c.maxLength);
    f.setTimeoutTicks(0);

    QList<QByteArray> got;
    QByteArray pending;  // pieces of a long line so far
    QObject::connect(&f, &kvr::PacketFramer::PartialPacket, [&](const QByteArray& p) {
        // Bounded by the piece length plus what one delivery brought.
        check(c.maxLength > 0 && p.size() < c.maxLength + piece);
        pending += p;
    });
    QObject::connect(&f, &kvr::PacketFramer::StringPacket, [&](const QByteArray& p) {
        got.append(pending + p);
        pending.clear();
        check(!f.Enabled());
        f.setEnabled(true);
    });
    f.setEnabled(true);
    for (qsizetype at = 0; at < stream.size(); at += piece) {
        dispatcher.receive(stream.sliced(at, std::min<qsizetype>(piece, stream.size() - at)));
        kvr::fuzz::runPostedEvents();
        check(dispatcher.buffered() == 0);
    }
    check(got == reference(c, stream));
    return 0;
}
