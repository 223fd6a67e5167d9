// The end-to-end suite's own main: the program's application class, and a watchdog that ends the
// run when the event loop stops turning for 5 s (a hang an operator would meet as a frozen
// window).
#include <gtest/gtest.h>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "Random.h"
#include "core/ui/KvrApplication.h"
#include "support/TestSupport.h"

namespace {
std::atomic<qint64> heartbeat{0};
}  // namespace

namespace kvr::e2e {
qint64 nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace kvr::e2e
using kvr::e2e::nowMs;

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // What gtest leaves are ours: --seed=N and --seconds=S for the random operator.
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a.startsWith("--seed=")) kvr::e2e::randomRun().seed = a.mid(7).toULongLong();
        if (a.startsWith("--seconds=")) kvr::e2e::randomRun().seconds = a.mid(10).toInt();
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    kvr::ui::KvrApplication app(argc, argv);
    kvr::test::failOnBrokenConnections();

    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [] { heartbeat = nowMs(); });
    beat.start(100);
    heartbeat = nowMs();
    std::thread([] {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            const qint64 step = kvr::e2e::randomRun().stepStartedMs;
            if (kvr::e2e::randomRun().running && step > 0 && nowMs() - step > 60000) {
                std::fprintf(stderr, "\nOne step has not ended in 60 s: the program is stuck.%s\n",
                             kvr::e2e::randomRun().describe().c_str());
                std::fflush(stderr);
                std::abort();
            }
            if (nowMs() - heartbeat > 5000) {
                std::fprintf(stderr, "\nThe event loop has not turned for 5 s: the program hangs.%s\n",
                             kvr::e2e::randomRun().describe().c_str());
                std::fflush(stderr);
                std::abort();
            }
        }
    }).detach();
    return RUN_ALL_TESTS();
}
