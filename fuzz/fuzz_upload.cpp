// The upload protocols driven by arbitrary bytes from the unit: the first byte picks the
// family, LinesPerFile and how a capture ends, the second the size of the pieces the port
// delivers, the rest is what the unit sends. The Uploader runs with its real port (one side of a pseudo-terminal,
// whose other side swallows the replies) and a tick of 0 ms, so no pause or time-out slows it.
// A block upload may only ever store whole 128-byte blocks.
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>
#include <QDir>
#include <QFileInfo>

#include "FuzzSupport.h"
#include "core/AppState.h"
#include "core/Families.h"
#include "link/Uploader.h"

namespace {
void check(bool ok)
{
    if (!ok) __builtin_trap();
}

struct Link {
    int master = -1;
    kvr::Uploader* uploader = nullptr;
    QString dataFolder;
};

Link& link()
{
    static Link l = [] {
        Link k;
        kvr::fuzz::home();
        int slave = -1;
        char name[256] = {};
        check(openpty(&k.master, &slave, name, nullptr, nullptr) == 0);
        fcntl(k.master, F_SETFL, fcntl(k.master, F_GETFL) | O_NONBLOCK);
        k.uploader = new kvr::Uploader;
        k.uploader->setTickMs(0);
        k.uploader->configureDevice(QString::fromLocal8Bit(name), 19200);
        k.uploader->ApdComPort1.open();
        k.dataFolder = kvr::fuzz::home() + QStringLiteral("/upload");
        QDir().mkpath(k.dataFolder);
        return k;
    }();
    return l;
}

void swallowReplies(int fd)
{
    char buf[4096];
    while (read(fd, buf, sizeof buf) > 0) {
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    Link& l = link();
    kvr::Uploader& u = *l.uploader;
    auto& s = kvr::state();
    const int family = 1 + data[0] % 8;
    s.InstrumentFamily = family;
    s.LinesPerFile = (data[0] >> 3) % 4;
    s.DataFolder = l.dataFolder;
    const qsizetype piece = 1 + data[1] % 160;
    const QByteArrayView stream(reinterpret_cast<const char*>(data) + 2, qsizetype(size - 2));

    u.Upload_Files();
    const QString folder = QDir::currentPath();
    for (qsizetype at = 0; at < stream.size(); at += piece) {
        u.Dispatcher.receive(stream.sliced(at, std::min<qsizetype>(piece, stream.size() - at)));
        kvr::fuzz::runPostedEvents();
    }
    // The capture ends by the operator's "Finished" or by framer 4's time-out.
    if (data[0] & 0x20) {
        const QByteArray held = u.ApdDataPacket4.collected();
        u.ApdDataPacket4.setEnabled(false);  // as the time-out leaves it
        u.ApdDataPacket4Timeout(held);
    } else {
        u.finished();
    }
    u.Dispatcher.disarmAll();
    u.Dispatcher.flushInput();
    kvr::fuzz::runPostedEvents();
    swallowReplies(l.master);

    QDir dir(folder);
    if (kvr::familyInfo(family).blockUpload) {
        for (const QFileInfo& f : dir.entryInfoList({QStringLiteral("*.BIN")}, QDir::Files)) check(f.size() % 128 == 0);
    }
    QDir::setCurrent(l.dataFolder);
    dir.removeRecursively();
    return 0;
}
