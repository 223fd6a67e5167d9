/*
 * Feeds the lines an uploader stores into a LiveCapture and keeps the open windows up to date with
 * it, with redraws limited by a single-shot timer. The constructor wires the uploader's signals to
 * take, newFile and stop, and each of these does nothing until start() has made the capture
 * active. A stored line is taken into the capture at once and only schedules a redraw. The redraw
 * makes scroll, graph and matching deployment windows follow the new rows, then reports the
 * capture through the frame's callback. rowsDrawn_ and linesCounted_ at -1 make the next redraw
 * draw and report whatever the capture holds.
 */
#include "frame/LiveView.h"

#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "core/AppState.h"
#include "core/Platform.h"
#include "core/ui/KvrApplication.h"
#include "displays/ui/DEPLOYWIN.h"
#include "displays/ui/SensorWindow.h"
#include "link/Uploader.h"

namespace kvr::ui {

LiveView::LiveView(Uploader& uploader, QMdiArea& windows, std::function<void(const LiveCapture&)> show)
    : uploader_(uploader), windows_(windows), show_(std::move(show))
{
    redrawTimer_.setSingleShot(true);
    // The timer's redraw runs inside guard, like the frame's other timer handlers.
    connect(&redrawTimer_, &QTimer::timeout, this, [this] { guard([this] { redraw(); }); });
    connect(&uploader_, &Uploader::lineStored, this, &LiveView::take);
    connect(&uploader_, &Uploader::captureFileStarted, this, &LiveView::newFile);
    connect(&uploader_, &Uploader::stopped, this, &LiveView::stop);
}

void LiveView::start()
{
    const QString file = uploader_.captureFilePath();
    // No capture starts unless the uploader is running and names a capture file; the capture then
    // stays inactive, and every later signal returns early.
    if (!uploader_.running() || file.isEmpty()) return;
    capture_.start(state().InstrumentFamily, file);
    // A user display loaded from now on shows the capture, as after a read.
    state().ResetOnRead = 0;
    for (QMdiSubWindow* sub : windows_.subWindowList())
        if (auto* w = qobject_cast<SensorWindow*>(sub->widget())) w->labelChannels();
    // Neither -1 is ever a row or line count, so the redraw below refreshes every window and
    // reports the new capture.
    rowsDrawn_ = -1;
    linesCounted_ = -1;
    redraw();
}

std::shared_ptr<const DeploymentData> LiveView::seriesOf(const QString& fileName) const
{
    if (!capture_.active()) return nullptr;
    const QString full = QDir::toNativeSeparators(platform::absoluteFileName(fileName));
    return full == capture_.fileName() ? capture_.series() : nullptr;
}

void LiveView::take(const QByteArray& line)
{
    if (!capture_.active()) return;
    capture_.take(line);
    scheduleRedraw();
}

void LiveView::newFile(const QString& path)
{
    if (!capture_.active()) return;
    capture_.newFile(path);
    // A new file can start with the same line count as the one before; the reset makes the next
    // redraw report it anyway.
    linesCounted_ = -1;
    scheduleRedraw();
}

void LiveView::stop()
{
    if (!capture_.active()) return;
    // Drawn while the capture is still active, so the rows that came since the last redraw reach
    // the windows before it stops.
    redraw();
    capture_.stop();
}

void LiveView::scheduleRedraw()
{
    // A pending redraw will already show this line.
    if (redrawTimer_.isActive()) return;
    // The first line after a quiet spell shows at once (at the next turn of the loop, with
    // whatever came in the same turn); the lines after it wait for the next tenth of a second.
    const qint64 since = sinceRedraw_.isValid() ? sinceRedraw_.elapsed() : RedrawMs;
    // With RedrawMs 90: 30 ms after the last redraw the timer waits 60 ms; 200 ms after it, or
    // before any redraw, it waits 0 and fires at the next turn of the loop.
    redrawTimer_.start(int(qMax<qint64>(0, RedrawMs - since)));
}

void LiveView::redraw()
{
    // A direct call also cancels a pending redraw, so the windows are not drawn again straight
    // after it.
    redrawTimer_.stop();
    sinceRedraw_.start();
    const qint64 rows = capture_.rows();
    // Windows are asked to follow only when the row count has changed.
    if (rows != rowsDrawn_) {
        rowsDrawn_ = rows;
        for (QMdiSubWindow* sub : windows_.subWindowList()) {
            if (auto* w = qobject_cast<SensorWindow*>(sub->widget())) {
                guard([w] { w->followBuffer(); });
            } else if (auto* d = qobject_cast<TMDIDeployment*>(sub->widget())) {
                // Only a deployment window whose plot holds the capture's own series follows it.
                if (&d->plot().data() == capture_.series().get()) guard([d] { d->followData(); });
            }
        }
    }
    showCount();
    Q_EMIT redrawn(rows);
}

void LiveView::showCount()
{
    // The frame hears of the capture only when the count of lines read has changed.
    if (capture_.report().linesRead == linesCounted_) return;
    linesCounted_ = capture_.report().linesRead;
    show_(capture_);
}

}  // namespace kvr::ui
