#include "datafiles/DeploymentData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <limits>

#include "core/DateTimeFormat.h"
#include "core/Error.h"
#include "core/Families.h"
#include "core/NumberText.h"

namespace kvr {

namespace {
constexpr qint64 unixEpochDay = 25569;  // 30/12/1899 to 01/01/1970
constexpr double gap = std::numeric_limits<double>::quiet_NaN();

class ColumnSink : public RowSink {
public:
    ColumnSink(DeploymentData& data, qint64 fileSize) : data_(data), fileSize_(fileSize) {}

    void family(int family) override { data_.family = family; }
    int parameterSet() const override { return data_.parameterSet; }
    void channels(int family, int parameterSet) override
    {
        // A second tag in the name runs its layout on a file already read to its end; the
        // first layout's channels stay.
        if (!data_.times.empty()) return;
        data_.family = family;
        data_.parameterSet = parameterSet;
        data_.captions.clear();
        data_.units.clear();
        for (const ChannelLabel& l : channelLabels(family, parameterSet)) {
            data_.captions.append(QString::fromLatin1(l.caption));
            data_.units.append(QString::fromLatin1(l.unit));
        }
        data_.values.assign(size_t(data_.captions.size()), {});
    }
    void headerLine(QByteArrayView line) override
    {
        const QByteArrayView key("Serial Number");
        const qsizetype at = line.indexOf(key);
        const qsizetype colon = line.indexOf(':', at < 0 ? 0 : at);
        if (at < 0 || colon < 0) return;
        data_.serialNumber = QString::fromLatin1(line.sliced(colon + 1).trimmed());
    }
    bool stampOnly() const override { return false; }
    void row(QByteArrayView line, const LineRow& row) override
    {
        if (data_.times.size() == estimateAfter) reserveForFile();
        bytesSeen_ += line.size() + 2;
        data_.times.push_back(deploymentTime(row.date, row.time));
        for (size_t c = 0; c < data_.values.size(); ++c) {
            double v = gap;
            if (int(c) < row.count) v = numberFromText(row.values[c]).value_or(gap);
            data_.values[c].push_back(v);
        }
    }

private:
    // Growing by doubling would copy every column several times and leave up to half of it
    // unused; the first rows tell how long a line is.
    static constexpr size_t estimateAfter = 256;
    void reserveForFile()
    {
        if (bytesSeen_ <= 0) return;
        const double perRow = double(bytesSeen_) / double(estimateAfter);
        const size_t rows = size_t(double(fileSize_) / perRow * 1.02) + estimateAfter;
        data_.times.reserve(rows);
        for (auto& column : data_.values) column.reserve(rows);
    }

    DeploymentData& data_;
    qint64 fileSize_;
    qint64 bytesSeen_ = 0;
};
}  // namespace

QString DeploymentData::title(int channel) const
{
    return captions.value(channel) + QLatin1Char(';') + units.value(channel);
}

double deploymentTime(double date, double time)
{
    const qint64 ms = (qint64(std::llround(date)) - unixEpochDay) * MsPerDay + std::llround(time * double(MsPerDay));
    return double(ms) / 1000.0;
}

DeploymentData readDeployment(const QString& fileName, DataReadReport& report)
{
    DeploymentData data;
    data.fileName = QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath());
    QStringList tags;
    bool tagged = false;
    for (int f = 1; f <= FamilyCount; ++f) {
        tags.append(QLatin1String(familyInfo(f).tag));
        tagged = tagged || data.fileName.contains(tags.last());
    }
    if (!tagged)
        throw Error(QStringLiteral("\"%1\" is not a data file of a known instrument family: its name carries none "
                                   "of the tags %2.")
                        .arg(data.fileName, tags.join(QStringLiteral(", "))));
    QFile file(data.fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot open the file \"%1\": %2.").arg(data.fileName, file.errorString()));
    ColumnSink sink(data, file.size());
    readLayouts(file, data.fileName, sink, report);
    return data;
}

}  // namespace kvr
