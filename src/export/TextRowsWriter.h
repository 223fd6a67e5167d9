#pragma once
#include <QByteArray>
#include <QString>

#include "export/DeploymentWriter.h"

namespace kvr {

// What the text formats share: a heading made from the file's facts once, then one line per
// row (what comes before the time, the time in UTC, what comes after it, each channel's value in
// its shortest exact text after the separator, empty where there is none, and after the value
// of a flagged channel its aggregate QARTOD flag), written out a megabyte at a time.
class TextRowsWriter : public DeploymentWriter {
public:
    TextRowsWriter(OutputFile& file, const QString& shownName, const ExportOptions& options, const ExportQc* qc,
                   char separator);
    void append(const DeploymentData& block, const BlockFlags& flags) final;
    void finish(const DeploymentData& facts) final;

protected:
    // The channel has a flag column after its own.
    bool flagged(int channel) const;
    // The heading into out, and rowStart/afterTime set: once, from the first block or the facts.
    virtual void heading(const DeploymentData& data, QByteArray& out) = 0;
    virtual void appendTime(QByteArray& out, double utcSeconds) const = 0;
    // A flag as the format's column writes it: the QARTOD number unless the format's flag
    // scheme numbers them otherwise.
    virtual char flagText(quint8 qartod) const { return char('0' + qartod); }
    QByteArray rowStart;
    QByteArray afterTime;

private:
    void headOnce(const DeploymentData& data);
    void flush();
    [[noreturn]] void failed();

    OutputFile& file_;
    QString shownName_;
    const ExportQc* qc_;
    const double utcOffsetHours_;  // read from the record once, not per row
    const char separator_;
    QByteArray out_;
    bool headed_ = false;
};

}  // namespace kvr
