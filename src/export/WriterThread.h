#pragma once
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include "export/DeploymentWriter.h"

namespace kvr {

// Hands blocks to a writer on a thread of its own, so the next block is read while one is
// written; at most a few blocks wait. A writer's failure comes back to the reading side at
// its next block or at the end.
class WriterThread {
public:
    explicit WriterThread(DeploymentWriter& writer) : writer_(writer), thread_([this] { run(); }) {}
    ~WriterThread();
    // Takes the block's rows, and its flags when the export has them.
    void append(DeploymentData& block, BlockFlags flags = {});
    // Waits until every block is written, then finishes the file here.
    void finish(const DeploymentData& facts);

private:
    static constexpr size_t MaxWaiting = 3;
    void run();

    DeploymentWriter& writer_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::pair<DeploymentData, BlockFlags>> queue_;
    std::exception_ptr failure_;
    bool busy_ = false;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace kvr
