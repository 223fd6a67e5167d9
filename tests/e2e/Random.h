#pragma once
#include <QtGlobal>
#include <atomic>
#include <mutex>
#include <string>

namespace kvr::e2e {

// The random operator's run: its seed (0: from the clock) and how long it works.
struct RandomRun {
    quint64 seed = 0;
    int seconds = 60;
    bool running = false;
    // The step under way and since when (steady clock, ms): a step that never ends while the
    // event loop still turns (an unanswered dialog) is a hang too.
    std::atomic<qint64> stepStartedMs{0};
    std::mutex stepMutex;
    std::string step;
    void beginStep(const std::string& what, qint64 nowMs)
    {
        std::lock_guard<std::mutex> lock(stepMutex);
        step = what;
        stepStartedMs = nowMs;
    }
    // " Seed N." while a run is under way, so that any failure names the seed to replay.
    std::string describe()
    {
        std::lock_guard<std::mutex> lock(stepMutex);
        return running ? " Random operator seed " + std::to_string(seed) +
                             " (replay with --seed=" + std::to_string(seed) + "), at " + step + "."
                       : std::string();
    }
};
RandomRun& randomRun();
// Steady clock, milliseconds.
qint64 nowMs();

}  // namespace kvr::e2e
