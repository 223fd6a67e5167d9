#pragma once
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <memory>

#include "datafiles/DataReader.h"
#include "datafiles/DeploymentData.h"

namespace kvr {

// A text capture read as it is stored: each stored line goes through its family's layout, as
// opening the capture file afterwards reads it, into the rolling sample buffer and into a
// series of the whole capture file that a deployment graph can follow. A line the layout rejects
// is only counted: the file keeps it, the windows do not show it.
class LiveCapture {
public:
    // A capture of `family` into fileName begins: the buffer keeps no row, and the channel
    // captions and units are the family's, as a read of that file sets them.
    void start(int family, const QString& fileName);
    // The capture goes on in a new file (each of family 4's sampling blocks has one, and the
    // first block empties the file the capture began with): its layout starts again at its
    // first line, and the buffer, like a read of that file, keeps only its rows.
    void newFile(const QString& fileName);
    // One line as it was stored, without its line end.
    void take(QByteArrayView line);
    // The capture has ended; the buffer and the series keep what it read.
    void stop() { active_ = false; }

    bool active() const { return active_; }
    int family() const { return family_; }
    // The file being written, as the upload named it.
    const QString& fileName() const { return fileName_; }
    // Lines taken, rows stored (also those the buffer has dropped since) and rejects, of the
    // whole capture; rejects numbered by their line in their own file.
    const DataReadReport& report() const { return report_; }
    // Rows appended since the capture began: a window that has shown n of them has n more to show.
    qint64 rows() const { return report_.rowsStored; }
    // The current file's rows, in time order. Rows grow at its end as lines come; a row whose
    // time lies before the last one's is left out (the buffer and the file keep it).
    std::shared_ptr<const DeploymentData> series() const { return series_; }
    qint64 rowsOutOfOrder() const { return outOfOrder_; }
    // Why the current file's lines are not read (a free-running start that does not convert);
    // empty while they are.
    const QString& problem() const { return problem_; }

private:
    enum class Phase { Mode, Header, Data, Ignored };
    void dataLine(QByteArrayView line);

    bool active_ = false;
    int family_ = 0;
    QString fileName_;
    Phase phase_ = Phase::Ignored;
    Family4Mode mode_ = Family4Mode::None;
    QList<QByteArray> header_;
    DataLineRule rule_;
    double time_ = 0;  // a free-running file's running time
    qint64 lineNumber_ = 0;
    DataReadReport report_;
    LineRow row_;
    std::shared_ptr<DeploymentData> series_;
    qint64 outOfOrder_ = 0;
    QString problem_;
};

}  // namespace kvr
