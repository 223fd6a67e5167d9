#include "core/AppState.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <cmath>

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
    if (!s) s = std::make_unique<AppState>();
    return *s;
}

void resetState() { instance() = std::make_unique<AppState>(); }

void ResetApplicationData()
{
    auto& s = state();
    host().closeDisplayWindows();
    host().processMessages();
    host().releasePort();
    WaitMilliseconds(150);
    host().processMessages();
    s.Samples.SampleCount = 0;
    const double now = nowDateTime();
    const double day = std::trunc(now);
    s.Samples.reset(day, now - day);
    s.ChannelNames.clear();
    s.ChannelUnits = QStringList(ChannelSlots, QString());
}

void WaitMilliseconds(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        const qint64 remaining = deadline.remainingTime();
        if (remaining <= 0) break;
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, int(remaining));
        else
            QThread::msleep(quint64(remaining));
    }
}

}  // namespace kvr
