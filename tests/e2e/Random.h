#pragma once
#include <QtGlobal>
#include <string>

namespace kvr::e2e {

// The random operator's run: its seed (0: from the clock) and how long it works.
struct RandomRun {
    quint64 seed = 0;
    int seconds = 60;
    bool running = false;
    // " Seed N." while a run is under way, so that any failure names the seed to replay.
    std::string describe() const
    {
        return running ? " Random operator seed " + std::to_string(seed) +
                             " (replay with --seed=" + std::to_string(seed) + ")."
                       : std::string();
    }
};
RandomRun& randomRun();

}  // namespace kvr::e2e
