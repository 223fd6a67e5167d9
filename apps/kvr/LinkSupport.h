#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

class QSocketNotifier;

// Shared by `kvr upload` and `kvr simulate`.

// SIGINT and SIGTERM turned into a Qt signal through a self-pipe, so the handler that stops
// an upload runs on the event loop and not inside the signal handler.
class StopSignals : public QObject {
    Q_OBJECT
public:
    StopSignals();
    ~StopSignals() override;
Q_SIGNALS:
    void stopRequested();

private:
    QSocketNotifier* notifier_ = nullptr;
};
