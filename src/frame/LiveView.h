#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

#include "datafiles/LiveCapture.h"

class QMdiArea;

namespace kvr {
class Uploader;
}

namespace kvr::ui {

// The windows while a unit streams: every line a text capture stores is read into the buffer
// at once, and the open scroll, graph and deployment windows show the new rows at most ten
// times a second, however fast the lines come.
class LiveView : public QObject {
    Q_OBJECT
public:
    static constexpr int RedrawMs = 90;

    // `show` tells the frame what the capture has read so far (its file, the lines read and
    // rejected, a file it cannot read), at every redraw that has something new.
    LiveView(Uploader& uploader, QMdiArea& windows, std::function<void(const LiveCapture&)> show);

    // The upload window has opened: a text capture is read as it is stored.
    void start();
    const LiveCapture& capture() const { return capture_; }
    // The rows of fileName while the capture writes it, nullptr otherwise.
    std::shared_ptr<const DeploymentData> seriesOf(const QString& fileName) const;
    // Draws what came since the last drawing now, not at the next turn.
    void redraw();

Q_SIGNALS:
    // The windows have been brought up to date with `rows` rows of the capture.
    void redrawn(qint64 rows);

private:
    void take(const QByteArray& line);
    void newFile(const QString& path);
    void stop();
    void scheduleRedraw();
    void showCount();

    Uploader& uploader_;
    QMdiArea& windows_;
    std::function<void(const LiveCapture&)> show_;
    LiveCapture capture_;
    QTimer redrawTimer_;
    QElapsedTimer sinceRedraw_;
    qint64 rowsDrawn_ = -1;
    qint64 linesCounted_ = -1;
};

}  // namespace kvr::ui
