/*
 * Runs a DeploymentWriter's appends on a worker thread, fed through a small queue guarded by one
 * mutex. A single condition variable wakes both sides on any change to the queue, busy_, failure_
 * or stop_. The first exception that append throws is stored, the worker then quits, and the
 * reading side gets it rethrown at its next append or at finish.
 */
#include "export/WriterThread.h"

namespace kvr {

WriterThread::~WriterThread()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void WriterThread::append(DeploymentData& block, BlockFlags flags)
{
    std::unique_lock lock(mutex_);
    // The reader blocks here while MaxWaiting (3) blocks are already queued, unless a failure is
    // already known.
    changed_.wait(lock, [&] { return queue_.size() < MaxWaiting || failure_; });
    if (failure_) std::rethrow_exception(failure_);
    queue_.emplace_back(block.takeRows(), std::move(flags));
    changed_.notify_all();
}

void WriterThread::finish(const DeploymentData& facts)
{
    std::unique_lock lock(mutex_);
    // busy_ covers the block the worker has popped but not finished writing, so an empty queue
    // alone does not mean all is written.
    changed_.wait(lock, [&] { return (queue_.empty() && !busy_) || failure_; });
    if (failure_) std::rethrow_exception(failure_);
    lock.unlock();
    writer_.finish(facts);
}

void WriterThread::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return !queue_.empty() || stop_; });
        if (stop_) return;  // finished, or the read failed: what waits is not needed
        auto [block, flags] = std::move(queue_.front());
        queue_.pop_front();
        // The block is popped and busy_ is set under the same lock, so finish never sees an empty
        // queue and an idle worker while a block is still unwritten.
        busy_ = true;
        changed_.notify_all();
        lock.unlock();
        std::exception_ptr failure;
        try {
            writer_.append(block, flags);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        busy_ = false;
        failure_ = failure;
        changed_.notify_all();
        if (failure_) return;
    }
}

}  // namespace kvr
