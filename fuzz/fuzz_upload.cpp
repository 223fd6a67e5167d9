// The upload protocols driven by arbitrary bytes from the unit, without a port or files: the
// upload's framers and state machines in the link tests' rig. The first byte picks the family
// and how the upload ends (the operator's "Finished" or a time-out), the second the size of the
// pieces the port delivers, the rest is what the unit sends.
// A block upload only ever stores whole 128-byte blocks and answers only with ACK, NAK and
// CAN; a capture stores only complete lines, the same whichever pieces they came in.
#include "FuzzSupport.h"
#include "link/ProtocolRig.h"

namespace {
void check(bool ok)
{
    if (!ok) __builtin_trap();
}

using kvr::test::ProtocolRig;

void end(ProtocolRig& rig, bool timeOut, bool blockUpload)
{
    if (!timeOut) {
        rig.finish();
    } else if (blockUpload) {
        rig.fallSilent();
    } else {
        rig.timeOut();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    kvr::fuzz::home();  // the application object the framers post through
    const int family = 1 + data[0] % 8;
    const bool timeOut = data[0] & 0x20;
    const bool blockUpload = kvr::familyInfo(family).blockUpload;
    const qsizetype piece = 1 + data[1] % 160;
    const QByteArrayView stream(reinterpret_cast<const char*>(data) + 2, qsizetype(size - 2));

    ProtocolRig rig(family);
    rig.send(stream, piece);
    end(rig, timeOut, blockUpload);
    kvr::fuzz::runPostedEvents();

    if (blockUpload) {
        for (const ProtocolRig::File& f : rig.files) check(f.bytes.size() % 128 == 0);
        for (char c : rig.takeReplies()) check(c == 0x06 || c == 0x15 || c == 0x18);
        return 0;
    }
    check(rig.takeReplies().isEmpty());
    for (const ProtocolRig::File& f : rig.files) {
        check(f.bytes.isEmpty() || f.bytes.endsWith('\n'));
        // Outside family 4 every stored line is one of the unit's "#"-lines.
        if (family != 4)
            for (const QByteArray& line : f.bytes.split('\n').mid(0, f.bytes.count('\n'))) check(line.startsWith('#'));
    }
    // The same bytes in the largest pieces the port hands on store the same files. (Family 4
    // looks for "SAMPLING MODE" in the first piece of a line too long to hold, which the pieces
    // decide.)
    if (family == 4 && stream.size() > kvr::UploadLink::MaxLineLength) return 0;
    ProtocolRig whole(family);
    whole.send(stream);
    end(whole, timeOut, false);
    kvr::fuzz::runPostedEvents();
    check(whole.files == rig.files);
    check(whole.text.DroppedLineBytes == rig.text.DroppedLineBytes);
    return 0;
}
