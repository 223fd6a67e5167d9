#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "datafiles/DataReader.h"
#include "datafiles/LinePieces.h"

namespace kvr {

// A whole data file in columns, every row in file order: one time array and one numeric array
// per channel of the file's channel list. A value text that is not a number is NaN, a gap.
struct DeploymentData {
    QString fileName;  // full path
    int family = 0;
    int parameterSet = 0;
    QStringList captions;
    QStringList units;
    QString serialNumber;  // from a translated file's header; empty when it names none
    // Seconds since 01/01/1970 00:00 of the instrument's clock, to the millisecond.
    std::vector<double> times;
    std::vector<std::vector<double>> values;

    qsizetype rowCount() const { return qsizetype(times.size()); }
    int channelCount() const { return int(captions.size()); }
    // The facts and the rows, which move over: this keeps the facts and empty columns.
    DeploymentData takeRows();
    // A copy of the facts (name, family, channels, serial number), without rows.
    DeploymentData facts() const;
    // Caption, ";" and unit, as the graph window titles a series.
    QString title(int channel) const;
};

// The channel list of `family` and `parameterSet` (captions and units, one empty column each),
// as a read of a file of that family sets it.
void setDeploymentChannels(DeploymentData& data, int family, int parameterSet);
// One row at the end of the columns: its time, and each channel's value (NaN where the row
// carries none or it is no number).
void appendDeploymentRow(DeploymentData& data, const LineRow& row);

// X of a row: its date (whole days since 30/12/1899) and time of day as seconds since
// 01/01/1970, to the millisecond.
double deploymentTime(double date, double time);

// data itself when its times never go backwards, otherwise a copy whose rows are in time order
// (rows of one time in file order): a chart finds its samples by time.
std::shared_ptr<const DeploymentData> inTimeOrder(std::shared_ptr<const DeploymentData> data);

// Reads all of fileName with the family layouts of the reader (family from the tag in the
// name), on all cores unless pieces says otherwise. Rejected lines go to report with their
// numbers, as the reader reports them. Throws kvr::Error when the file cannot be opened or
// read, when its name carries no family tag, or when a free-running start line does not
// convert.
DeploymentData readDeployment(const QString& fileName, DataReadReport& report, const PieceOptions& pieces = {});

// The same read for a file of any length in little memory: the rows are handed to onBlock in
// file order, blockRows at a time (the last block may be shorter); each block carries the
// file's facts (name, family, channels, serial number) and only its own rows; onBlock may move
// `times` and each column of `values` away (not the facts). Returns the facts, with no rows.
DeploymentData readDeploymentBlocks(const QString& fileName, DataReadReport& report, qsizetype blockRows,
                                    const std::function<void(DeploymentData& block)>& onBlock);

// One series from several files.

// The numbered files NAME.000, NAME.001, ... that file belongs to (a translated log's outputs,
// named as the translation numbers them), in number order: only those that exist, in file's
// folder as file names it. Just file when its name is not one of a numbered set (no such
// extension, or no such file).
QStringList numberedSet(const QString& file);

// Checks, file after file and block after block, that the files of one series follow one
// another: each file's channels are the first file's, and its first row lies no earlier than the
// last row of the file before it that has rows (rows of one time are taken, as within a file).
// Throws kvr::Error naming both files.
class SeriesOrder {
public:
    // The rows that follow belong to the next file.
    void startFile() { fresh_ = true; }
    // A block of rows of the current file, or its facts alone.
    void take(const DeploymentData& rows);

private:
    bool started_ = false;
    bool fresh_ = false;
    DeploymentData first_;  // facts of the first file
    bool anyRows_ = false;
    double last_ = 0;
    QString lastFile_;
};

// The files of one deployment read as one series, in the order given (as readDeployment reads
// each), for the deployment graph. Each file's rejects go into reports with its name, one entry
// per file in order, also when a later file fails. The result carries the first file's name and
// the first serial number any file names. Throws kvr::Error as readDeployment does and as
// SeriesOrder refuses files that do not follow one another.
DeploymentData readDeploymentSet(const QStringList& files, QList<std::pair<QString, DataReadReport>>& reports,
                                 const PieceOptions& pieces = {});

}  // namespace kvr
