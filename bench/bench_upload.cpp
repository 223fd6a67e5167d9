// A 64 KiB log (512 blocks) uploaded at 19200 baud from the simulated unit (in its own thread,
// on a pseudo-terminal) against the protocol's floor: 131 bytes per block on the wire plus the
// 165 ms pause before each reply.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

#include "core/AppState.h"
#include "core/Host.h"
#include "core/Paths.h"
#include "link/Uploader.h"
#include "sim/Simulator.h"

namespace {
// Timestamps the upload from the status texts on panel 0: the start of the transfer, the first SOH
// and the final "Total Blocks Sent" line, whose text is kept for the report.
class BenchHost : public kvr::SilentHost {
public:
    void setStatus(int panel, const QString& text) override
    {
        SilentHost::setStatus(panel, text);
        if (panel != 0) return;
        if (text == QLatin1String("Transferring Files From Instrument")) enq = clock.elapsed();
        // The firstSoh < 0 test keeps only the first SOH, because later blocks show the same text.
        if (text == QLatin1String("SOH") && firstSoh < 0) firstSoh = clock.elapsed();
        if (text.startsWith(QLatin1String("Total Blocks Sent"))) {
            eot = clock.elapsed();
            total = text;
        }
    }
    bool confirm(const QString&) override { return true; }
    // Also stores 16360 in the shared state, so the translation after the transfer uses it too.
    int askLinesPerFile(int) override { return kvr::state().LinesPerFile = 16360; }

    QElapsedTimer clock;
    // -1 means "not seen yet"; if a text never arrives, the differences printed later are
    // meaningless.
    qint64 enq = -1, firstSoh = -1, eot = -1;
    QString total;
};
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int blocks = argc > 1 ? std::atoi(argv[1]) : 512;
    const int baud = 19200;
    QTemporaryDir home;
    qputenv("KVR_STUDIO_HOME", home.path().toLocal8Bit());
    kvr::paths::ensureFolders();
    BenchHost host;
    kvr::setHost(&host);

    kvr::SimulatorConfig config;
    config.family = 2;
    config.baud = baud;
    config.startDelayMs = 100;
    config.logs = {{0, kvr::Simulator::syntheticLog(blocks, 0, 2)}};
    kvr::Simulator sim(config);
    // The device is opened before the simulator moves to its thread, and start is queued so that
    // it runs in that thread once its event loop is running.
    const QString device = sim.open();
    QThread unit;
    sim.moveToThread(&unit);
    unit.start();
    QMetaObject::invokeMethod(&sim, &kvr::Simulator::start, Qt::QueuedConnection);

    kvr::state().InstrumentFamily = 2;
    kvr::Uploader uploader;
    uploader.configureDevice(device, baud);
    qint64 ended = -1;
    // The end of the transfer stamps the time and quits the event loop, which lets exec return.
    QObject::connect(&uploader, &kvr::Uploader::transferEnded, [&] {
        ended = host.clock.elapsed();
        QCoreApplication::quit();
    });
    // The clock starts just before the upload, so every stamp shares this origin.
    host.clock.start();
    uploader.startUpload();
    QCoreApplication::exec();
    uploader.DonePort();
    unit.quit();
    unit.wait();

    // Each byte takes 10 bit times on the wire; 131 × 10 × 1000 / 19200 ≈ 68.2 ms, plus 165 ms,
    // gives ≈ 233.2 ms a block, so 512 blocks ≈ 119,413 ms.
    const double perBlockFloorMs = 131 * 10 * 1000.0 / baud + 165.0;
    const double floorMs = blocks * perBlockFloorMs;
    // Counting from the first SOH leaves out the start delay and the ENQ exchange, which the next
    // line includes.
    const double blocksMs = double(host.eot - host.firstSoh);
    std::printf("blocks                 %d (%d bytes) at %d baud\n", blocks, blocks * 128, baud);
    std::printf("status                 %s\n", host.total.toLocal8Bit().constData());
    std::printf("floor                  %.0f ms (%.1f ms per block)\n", floorMs, perBlockFloorMs);
    std::printf("first SOH to EOT ACK   %.0f ms (%.1f ms per block) = %.3f x floor\n", blocksMs, blocksMs / blocks,
                blocksMs / floorMs);
    std::printf("ENQ to EOT ACK         %.0f ms = %.3f x floor\n", double(host.eot - host.enq),
                double(host.eot - host.enq) / floorMs);
    std::printf("end of transfer and translation %.0f ms\n", double(ended - host.eot));
    double gaps = 0;
    const auto replies = sim.replies();
    for (const auto& r : replies) gaps += double(r.gapMs);
    std::printf("reply after the unit's last byte: %.1f ms on average (%lld replies)\n",
                replies.isEmpty() ? 0.0 : gaps / double(replies.size()), static_cast<long long>(replies.size()));
    return 0;
}
