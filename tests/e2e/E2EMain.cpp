// The end-to-end suite's own main: the program's application class, and a watchdog that ends the
// run when the event loop stops turning (a hang an operator would meet as a frozen window): for
// 5 s of the main thread's own processor time (busy without end), or for 60 s whatever the
// thread did (blocked). A machine so loaded that the program gets little of a processor slows
// the loop without a hang, which wall time alone would take for one.
#include <gtest/gtest.h>
#include <pthread.h>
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
std::atomic<qint64> heartbeatCpu{0};

// Processor time the thread has used, in milliseconds.
qint64 cpuMs(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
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

    clockid_t mainCpu{};
    pthread_getcpuclockid(pthread_self(), &mainCpu);
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [mainCpu] {
        heartbeat = nowMs();
        heartbeatCpu = cpuMs(mainCpu);
    });
    beat.start(100);
    heartbeat = nowMs();
    heartbeatCpu = cpuMs(mainCpu);
    std::thread([mainCpu] {
        auto stop = [](const char* what) {
            std::fprintf(stderr, "\n%s%s\n", what, kvr::e2e::randomRun().describe().c_str());
            std::fflush(stderr);
            std::abort();
        };
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            const qint64 step = kvr::e2e::randomRun().stepStartedMs;
            if (kvr::e2e::randomRun().running && step > 0 && nowMs() - step > 60000)
                stop("One step has not ended in 60 s: the program is stuck.");
            if (cpuMs(mainCpu) - heartbeatCpu > 5000)
                stop("The event loop has not turned for 5 s of processor time: the program hangs.");
            if (nowMs() - heartbeat > 60000) stop("The event loop has not turned for 60 s: the program hangs.");
        }
    }).detach();
    return RUN_ALL_TESTS();
}
