/*
 * Keeps one AppState for the whole process, created on first use and replaced wholesale by
 * resetState. ResetApplicationData goes through the host to close the display windows and release
 * the port, then clears the sample buffer and the channel tables. WaitMilliseconds waits while
 * letting queued messages run.
 */
#include "core/AppState.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include "core/DateTimeFormat.h"
#include "core/Host.h"
#include "core/Paths.h"

namespace kvr {

AppState::AppState() : DataFolder(paths::dataDir()) {}

namespace {
std::unique_ptr<AppState>& instance()
{
    static std::unique_ptr<AppState> s;
    return s;
}
}  // namespace

AppState& state()
{
    auto& s = instance();
    // resetState destroys this object and builds a new one, so a reference taken from state()
    // before resetState must be fetched again.
    if (!s) s = std::make_unique<AppState>();
    return *s;
}

void resetState() { instance() = std::make_unique<AppState>(); }

void ResetApplicationData()
{
    auto& s = state();
    host().closeDisplayWindows();
    host().processMessages();
    // A released port needs a moment before it can be opened again.
    if (host().releasePort()) WaitMilliseconds(150);
    host().processMessages();
    s.Samples.forgetRows();
    const DayAndTime now = splitDateTime(nowDateTime());
    // The buffer starts again at the current moment, split into whole days and the fraction of the
    // day.
    s.Samples.reset(now.date, now.time);
    s.ChannelNames.clear();
    // Refilled with ChannelSlots empty strings rather than emptied.
    s.ChannelUnits = QStringList(ChannelSlots, QString());
}

void WaitMilliseconds(int ms)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < ms) {
        const int remaining = int(ms - elapsed.elapsed());
        // Without an application object there is no event loop, so it just sleeps for the
        // remaining time.
        if (!QCoreApplication::instance()) {
            QThread::msleep(quint64(remaining));
            continue;
        }
        // Sleeps until a message arrives or the timer wakes it; runs whatever came in.
        QTimer wake;
        wake.setSingleShot(true);
        wake.setTimerType(Qt::PreciseTimer);
        // The timer posts an event at the deadline, so WaitForMoreEvents returns by then even when
        // nothing else arrives. Any earlier message also wakes it, which is why the loop checks
        // the elapsed time again.
        wake.start(remaining);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

}  // namespace kvr
