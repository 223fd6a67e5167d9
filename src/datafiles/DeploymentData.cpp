/*
 * Reads a data file into columns, one time array and one array per channel, by acting as the
 * RowSink that readLayouts feeds. ColumnSink takes the family, the channel list and the serial
 * number from the header, then the rows: one by one through row(), or for a whole-file read in
 * pieces through makeRoom, put and closeUp. A block read hands every blockRows rows to a callback
 * and empties the columns, so memory stays bounded. For a series of numbered files, numberedSet
 * finds them, SeriesOrder checks that they share channels and follow one another in time, and
 * readDeploymentSet joins their columns.
 */
#include "datafiles/DeploymentData.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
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
#include "datafiles/LinePieces.h"
#include "seawater/LogNames.h"

namespace kvr {

namespace {
// A missing or non-numeric value is stored as NaN, so every column keeps one entry per row and the
// gap shows where no number was.
constexpr double gap = std::numeric_limits<double>::quiet_NaN();

double rowTime(const LineRow& row) { return deploymentTime(row.date, row.time); }
double rowValue(const LineRow& row, size_t channel)
{
    // A channel beyond the values the parser found, or a text numberFromText rejects, gives a gap
    // instead of dropping the row: a row with two values in a three-channel list gets NaN in the
    // third.
    return int(channel) < row.count ? numberFromText(row.values[channel]).value_or(gap) : gap;
}

class ColumnSink : public RowSink, public PieceRows {
public:
    // blockRows > 0: every blockRows rows are handed to onBlock and the columns start again;
    // else the whole file is read at once, spread as pieces says.
    ColumnSink(DeploymentData& data, qint64 fileSize, qsizetype blockRows = 0,
               const std::function<void(DeploymentData&)>& onBlock = {}, const PieceOptions& pieces = {})
        : data_(data), fileSize_(fileSize), blockRows_(size_t(blockRows)), onBlock_(onBlock), pieces_(pieces)
    {
    }

    void family(int family) override { data_.family = family; }
    int parameterSet() const override { return data_.parameterSet; }
    void channels(int family, int parameterSet) override
    {
        // A second tag in the name runs its layout on a file already read to its end; the
        // first layout's channels stay.
        if (rows_ > 0) return;
        setDeploymentChannels(data_, family, parameterSet);
        // Without the set the columns have no names, and every value would be dropped.
        if (data_.captions.isEmpty() && parameterLine_)
            throw Error(QStringLiteral("\"%1\" names in line 5 no set of sensors that this program knows (\"%2\"), so "
                                       "its columns cannot be told apart; nothing was read.")
                            .arg(data_.fileName, *parameterLine_));
    }
    // Each header line with "Serial Number" and a colon after it replaces the number: "Serial
    // Number: 1234 " gives "1234". Other lines leave it as it was.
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
    // In a block read the full block is handed on before the row that would overfill it, so every
    // block but the last holds exactly blockRows rows.
    void row(QByteArrayView line, const LineRow& row) override
    {
        if (blockRows_ > 0 && data_.times.size() == blockRows_) handOn();
        if (data_.times.empty()) reserve(blockRows_ > 0 ? blockRows_ : estimateAfter);
        // After 256 rows their bytes give the line length, and the columns are sized once for the
        // whole file; two bytes are added to each line as an allowance for its line end.
        if (rows_ == estimateAfter && blockRows_ == 0) reserveForFile();
        if (rows_ < estimateAfter) bytesSeen_ += line.size() + 2;
        ++rows_;
        appendDeploymentRow(data_, row);
    }
    void readAtOnce(LineReader& in, const DataLineRule& rule, DataReadReport& report) override
    {
        // A block read declines, so every line reaches row() and the blocks are cut there. In a
        // whole-file read, rows_ grows by the rows the report counts as stored, so channels()
        // still sees that rows were taken.
        if (blockRows_ > 0) return;
        const qint64 before = report.rowsStored;
        readInPieces(in, rule, *this, report, pieces_);
        rows_ += size_t(report.rowsStored - before);
    }

    // Grows every column by `lines` slots past the rows already there and returns the first new
    // slot for put. There is one task per column, and the times are one more column, hence the +
    // 1.
    qint64 makeRoom(qint64 lines, int threads) override
    {
        const size_t first = data_.times.size();
        // Each column is filled once more by its own thread (fresh pages cost as much as filling).
        onThreads(threads, qint64(data_.values.size()) + 1, [&](qint64 c) { column(c).resize(first + size_t(lines)); });
        return qint64(first);
    }
    void put(qint64 slot, const LineRow& row) override
    {
        data_.times[size_t(slot)] = rowTime(row);
        for (size_t c = 0; c < data_.values.size(); ++c) data_.values[c][size_t(slot)] = rowValue(row, c);
    }
    // A piece may fill fewer slots than it was given. Each piece's rows are copied to follow the
    // previous piece's, and the column is cut after the last. With firstSlot 0 and pieces {slot 0,
    // 90 rows} and {slot 100, 80 rows}, the second lands in slots 90 to 169 and the column ends at
    // 170.
    void closeUp(qint64 firstSlot, const std::vector<Filled>& pieces, int threads) override
    {
        onThreads(threads, qint64(data_.values.size()) + 1, [&](qint64 c) {
            std::vector<double>& v = column(c);
            size_t to = size_t(firstSlot);
            for (const Filled& p : pieces) {
                const auto from = v.begin() + p.slot;
                if (size_t(p.slot) != to) std::copy(from, from + p.rows, v.begin() + qint64(to));
                to += size_t(p.rows);
            }
            v.resize(to);
        });
    }
    // The rows not yet handed on.
    void handOn()
    {
        if (!onBlock_ || data_.times.empty()) return;
        onBlock_(data_);
        // Clearing after the call leaves empty columns even when onBlock moved them away, and the
        // channel list stays for the next block.
        data_.times.clear();
        for (auto& column : data_.values) column.clear();
    }

private:
    // Growing by doubling would copy every column several times and leave up to half of it
    // unused; the first rows tell how long a line is.
    static constexpr size_t estimateAfter = 256;
    // Example: 256 lines of 38 bytes count 10240 bytes, or 40 per row. A file of 4,000,000 bytes
    // then reserves 4,000,000 / 40 × 1.02 + 256 = 102,256 rows. The file size includes the header,
    // so the estimate leans high.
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

    // The times, then the channels.
    std::vector<double>& column(qint64 c) { return c == 0 ? data_.times : data_.values[size_t(c - 1)]; }

    DeploymentData& data_;
    qint64 fileSize_;
    size_t blockRows_;
    std::function<void(DeploymentData&)> onBlock_;
    PieceOptions pieces_;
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
    // A tag of any family anywhere in the absolute name, folders included, lets the file through.
    // When no tag is found, the error lists every tag.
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

void setDeploymentChannels(DeploymentData& data, int family, int parameterSet)
{
    data.family = family;
    data.parameterSet = parameterSet;
    data.captions.clear();
    data.units.clear();
    for (const ChannelLabel& l : channelLabels(family, parameterSet)) {
        data.captions.append(QString::fromLatin1(l.caption));
        data.units.append(QString::fromLatin1(l.unit));
    }
    data.values.assign(size_t(data.captions.size()), {});
}

void appendDeploymentRow(DeploymentData& data, const LineRow& row)
{
    data.times.push_back(rowTime(row));
    for (size_t c = 0; c < data.values.size(); ++c) data.values[c].push_back(rowValue(row, c));
}

// QStringList::value gives empty text for a channel out of range, so such a title is just ";".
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

// Each column is moved out and then cleared, so this keeps as many empty columns as before.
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

namespace {
// std::llround (halves away from zero) without the library call, for a whole-file read's
// millions of rows: x less its whole part is exact in a double.
qint64 roundedHalfAway(double x)
{
    // NaN, infinities and magnitudes of 1e18 or more fail the test and go to std::llround. Below
    // that, qint64(x) truncates toward zero and the fraction keeps x's sign: 2.5 gives 2 and 0.5,
    // so 3; -2.5 gives -3; -2.4 stays -2.
    if (!(std::abs(x) < 1e18)) return std::llround(x);
    qint64 whole = qint64(x);
    const double fraction = x - double(whole);
    if (fraction >= 0.5) ++whole;
    if (fraction <= -0.5) --whole;
    return whole;
}
}  // namespace

double deploymentTime(double date, double time)
{
    // The date is rounded to a whole day and the time of day to a whole millisecond before they
    // are added, so the sum is a whole number of milliseconds. Example: date UnixEpochDay + 1 and
    // time 0.5 give 86,400,000 + 43,200,000 = 129,600,000 ms, returned as 129600 s.
    const qint64 ms = (roundedHalfAway(date) - UnixEpochDay) * MsPerDay + roundedHalfAway(time * double(MsPerDay));
    return double(ms) / 1000.0;
}

std::shared_ptr<const DeploymentData> inTimeOrder(std::shared_ptr<const DeploymentData> data)
{
    const auto& t = data->times;
    if (std::is_sorted(t.begin(), t.end())) return data;
    std::vector<size_t> order(t.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // The stable sort of row numbers keeps rows of one time in file order: times 5, 3, 3 give the
    // order 1, 2, 0. A column shorter than the times gets gaps for the rows it lacks.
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

DeploymentData readDeployment(const QString& fileName, DataReadReport& report, const PieceOptions& pieces)
{
    DeploymentData data;
    QFile file;
    openDeployment(fileName, data, file);
    ColumnSink sink(data, file.size(), 0, {}, pieces);
    readLayouts(file, data.fileName, sink, report);
    return data;
}

DeploymentData readDeploymentBlocks(const QString& fileName, DataReadReport& report, qsizetype blockRows,
                                    const std::function<void(DeploymentData& block)>& onBlock)
{
    DeploymentData data;
    QFile file;
    openDeployment(fileName, data, file);
    // A block size below 1 is raised to 1, which still makes a block sink; 0 would read the whole
    // file at once.
    ColumnSink sink(data, file.size(), std::max<qsizetype>(blockRows, 1), onBlock);
    readLayouts(file, data.fileName, sink, report);
    // Hands on the rows after the last full block. The columns are then empty, so the returned
    // data carries only the facts.
    sink.handOn();
    return data;
}

namespace {
// The number of a sequence extension ("000" ... "999", "1000", ...); -1 for any other.
int sequenceNumber(const QString& extension)
{
    bool ok = false;
    const int n = extension.toInt(&ok);
    // The number must read back as the same text through sequenceExtension, so any text with a
    // sign or other padding than sequenceExtension gives is not taken.
    return ok && n >= 0 && sequenceExtension(n) == extension ? n : -1;
}

// As the files' rows read: the instrument's clock.
QString clockText(double seconds)
{
    // UTC, so the seconds since 1970 read back as the instrument's own clock, with no local zone
    // added.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)), Qt::UTC)
        .toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
}
}  // namespace

QStringList numberedSet(const QString& file)
{
    const QFileInfo info(file);
    const QString name = info.fileName();
    // The first dot starts the extension: "run.A.003" gives "A.003", which is no sequence number,
    // so that name is read alone.
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot < 0 || sequenceNumber(name.mid(dot + 1)) < 0 || !info.isFile()) return {file};
    const QString stem = name.left(dot + 1);
    // The folder as file names it, so that the set's names read as the one given.
    const QString folder = file.left(file.size() - name.size());
    QMap<int, QString> found;
    // Only entries whose whole remainder after the stem is a sequence number join; QMap keys them
    // by number, so values() comes out in number order.
    for (const QString& entry : info.dir().entryList({stem + QLatin1Char('*')}, QDir::Files)) {
        if (!entry.startsWith(stem)) continue;  // the pattern ignores case on some systems
        const int n = sequenceNumber(entry.mid(stem.size()));
        if (n >= 0) found.insert(n, folder + entry);
    }
    return found.isEmpty() ? QStringList{file} : found.values();
}

void SeriesOrder::take(const DeploymentData& rows)
{
    if (!started_) {
        started_ = true;
        first_ = rows.facts();
    } else if (rows.family != first_.family || rows.captions != first_.captions || rows.units != first_.units) {
        throw Error(QStringLiteral("\"%1\" holds other channels than \"%2\": one series is the files of one "
                                   "instrument.")
                        .arg(rows.fileName, first_.fileName));
    }
    // Only the first take after startFile is compared with the file before, and the flag is
    // cleared even when that block is empty.
    const bool fresh = std::exchange(fresh_, false);
    if (rows.times.empty()) return;
    // A first row equal to the last one before is accepted: after a file ending at 10:00:00, one
    // starting at 10:00:00 passes and one starting at 09:59:59 throws.
    if (fresh && anyRows_ && rows.times.front() < last_)
        throw Error(QStringLiteral("\"%1\" starts at %2, before \"%3\" ends (%4): the files of one series follow "
                                   "one another in time, and none is given twice.")
                        .arg(rows.fileName, clockText(rows.times.front()), lastFile_, clockText(last_)));
    anyRows_ = true;
    last_ = rows.times.back();
    lastFile_ = rows.fileName;
}

DeploymentData readDeploymentSet(const QStringList& files, QList<std::pair<QString, DataReadReport>>& reports,
                                 const PieceOptions& pieces)
{
    DeploymentData out;
    SeriesOrder order;
    for (const QString& file : files) {
        // The entry is added before the read, so a file that throws still has its report in the
        // list.
        reports.append({file, DataReadReport()});
        order.startFile();
        DeploymentData part = readDeployment(file, reports.back().second, pieces);
        order.take(part);
        if (out.fileName.isEmpty()) {
            out = std::move(part);
            continue;
        }
        // SeriesOrder has already matched the captions, so each part has as many columns as the
        // result.
        if (out.serialNumber.isEmpty()) out.serialNumber = part.serialNumber;
        out.times.insert(out.times.end(), part.times.begin(), part.times.end());
        for (size_t c = 0; c < out.values.size(); ++c)
            out.values[c].insert(out.values[c].end(), part.values[c].begin(), part.values[c].end());
    }
    return out;
}

}  // namespace kvr
