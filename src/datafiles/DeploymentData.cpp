#include "datafiles/DeploymentData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

#include "core/DateTimeFormat.h"
#include "core/Error.h"
#include "core/Families.h"
#include "core/NumberText.h"
#include "core/Platform.h"

namespace kvr {

namespace {
constexpr qint64 unixEpochDay = 25569;  // 30/12/1899 to 01/01/1970
constexpr double gap = std::numeric_limits<double>::quiet_NaN();

class ColumnSink : public RowSink {
public:
    // blockRows > 0: every blockRows rows are handed to onBlock and the columns start again.
    ColumnSink(DeploymentData& data, qint64 fileSize, qsizetype blockRows = 0,
               const std::function<void(DeploymentData&)>& onBlock = {})
        : data_(data), fileSize_(fileSize), blockRows_(size_t(blockRows)), onBlock_(onBlock)
    {
    }

    void family(int family) override { data_.family = family; }
    int parameterSet() const override { return data_.parameterSet; }
    void channels(int family, int parameterSet) override
    {
        // A second tag in the name runs its layout on a file already read to its end; the
        // first layout's channels stay.
        if (rows_ > 0) return;
        data_.family = family;
        data_.parameterSet = parameterSet;
        data_.captions.clear();
        data_.units.clear();
        const std::vector<ChannelLabel> labels = channelLabels(family, parameterSet);
        // Without the set the columns have no names, and every value would be dropped.
        if (labels.empty() && parameterLine_)
            throw Error(QStringLiteral("\"%1\" names in line 5 no set of sensors that this program knows (\"%2\"), so "
                                       "its columns cannot be told apart; nothing was read.")
                            .arg(data_.fileName, *parameterLine_));
        for (const ChannelLabel& l : labels) {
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
    void parameterLine(QByteArrayView line) override { parameterLine_ = QString::fromLatin1(line.trimmed()); }
    bool stampOnly() const override { return false; }
    void row(QByteArrayView line, const LineRow& row) override
    {
        if (blockRows_ > 0 && data_.times.size() == blockRows_) handOn();
        if (data_.times.empty()) reserve(blockRows_ > 0 ? blockRows_ : estimateAfter);
        if (rows_ == estimateAfter && blockRows_ == 0) reserveForFile();
        if (rows_ < estimateAfter) bytesSeen_ += line.size() + 2;
        ++rows_;
        data_.times.push_back(deploymentTime(row.date, row.time));
        for (size_t c = 0; c < data_.values.size(); ++c) {
            double v = gap;
            if (int(c) < row.count) v = numberFromText(row.values[c]).value_or(gap);
            data_.values[c].push_back(v);
        }
    }
    // The rows not yet handed on.
    void handOn()
    {
        if (!onBlock_ || data_.times.empty()) return;
        onBlock_(data_);
        data_.times.clear();
        for (auto& column : data_.values) column.clear();
    }

private:
    // Growing by doubling would copy every column several times and leave up to half of it
    // unused; the first rows tell how long a line is.
    static constexpr size_t estimateAfter = 256;
    void reserveForFile()
    {
        if (bytesSeen_ <= 0) return;
        const double perRow = double(bytesSeen_) / double(estimateAfter);
        reserve(size_t(double(fileSize_) / perRow * 1.02) + estimateAfter);
    }
    void reserve(size_t rows)
    {
        data_.times.reserve(rows);
        for (auto& column : data_.values) column.reserve(rows);
    }

    DeploymentData& data_;
    qint64 fileSize_;
    size_t blockRows_;
    std::function<void(DeploymentData&)> onBlock_;
    size_t rows_ = 0;
    qint64 bytesSeen_ = 0;
    std::optional<QString> parameterLine_;  // once a translated file's header has given it
};

// Opens fileName for a whole-file read, with its absolute name in data.
void openDeployment(const QString& fileName, DeploymentData& data, QFile& file)
{
    data.fileName = QDir::toNativeSeparators(platform::absoluteFileName(fileName));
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
    openDataFile(file, data.fileName);
}
}  // namespace

QString DeploymentData::title(int channel) const
{
    return captions.value(channel) + QLatin1Char(';') + units.value(channel);
}

DeploymentData DeploymentData::facts() const
{
    DeploymentData out;
    out.fileName = fileName;
    out.family = family;
    out.parameterSet = parameterSet;
    out.captions = captions;
    out.units = units;
    out.serialNumber = serialNumber;
    return out;
}

DeploymentData DeploymentData::takeRows()
{
    DeploymentData rows = facts();
    rows.times = std::move(times);
    times.clear();
    rows.values.reserve(values.size());
    for (auto& column : values) {
        rows.values.push_back(std::move(column));
        column.clear();
    }
    return rows;
}

double deploymentTime(double date, double time)
{
    const qint64 ms = (qint64(std::llround(date)) - unixEpochDay) * MsPerDay + std::llround(time * double(MsPerDay));
    return double(ms) / 1000.0;
}

std::shared_ptr<const DeploymentData> inTimeOrder(std::shared_ptr<const DeploymentData> data)
{
    const auto& t = data->times;
    if (std::is_sorted(t.begin(), t.end())) return data;
    std::vector<size_t> order(t.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return t[a] < t[b]; });
    auto sorted = std::make_shared<DeploymentData>(data->facts());
    auto permuted = [&](const std::vector<double>& column) {
        std::vector<double> out;
        out.reserve(order.size());
        for (const size_t i : order) out.push_back(i < column.size() ? column[i] : gap);
        return out;
    };
    sorted->times = permuted(t);
    for (const auto& column : data->values) sorted->values.push_back(permuted(column));
    return sorted;
}

DeploymentData readDeployment(const QString& fileName, DataReadReport& report)
{
    DeploymentData data;
    QFile file;
    openDeployment(fileName, data, file);
    ColumnSink sink(data, file.size());
    readLayouts(file, data.fileName, sink, report);
    return data;
}

DeploymentData readDeploymentBlocks(const QString& fileName, DataReadReport& report, qsizetype blockRows,
                                    const std::function<void(DeploymentData& block)>& onBlock)
{
    DeploymentData data;
    QFile file;
    openDeployment(fileName, data, file);
    ColumnSink sink(data, file.size(), std::max<qsizetype>(blockRows, 1), onBlock);
    readLayouts(file, data.fileName, sink, report);
    sink.handOn();
    return data;
}

}  // namespace kvr
