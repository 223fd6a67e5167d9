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

namespace {
std::atomic<qint64> heartbeat{0};

qint64 nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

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

    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [] { heartbeat = nowMs(); });
    beat.start(100);
    heartbeat = nowMs();
    std::thread([] {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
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
