#pragma once
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QTimer>
#include <functional>

namespace kvr::test {

// Lets the event loop run until pred() holds or timeoutMs passed; returns pred().
inline bool runUntil(const std::function<bool()>& pred, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!pred() && clock.elapsed() < timeoutMs) {
        QTimer wake;
        wake.setSingleShot(true);
        wake.start(10);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return pred();
}

// Lets everything already posted run, then what that posted in turn, for a few rounds: a queued
// call at the back of the queue ends each round. Bytes a pty already holds are read in the
// first round. For checks that something did not happen, without a fixed wait.
inline void drainPostedEvents(int rounds = 5)
{
    for (int r = 0; r < rounds; ++r) {
        bool reached = false;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&reached] { reached = true; }, Qt::QueuedConnection);
        while (!reached) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

}  // namespace kvr::test
