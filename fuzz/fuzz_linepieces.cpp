// The whole-file read in pieces against the read line by line: the first byte picks the tags
// the file name carries, the second how long a piece is (1 to 256 bytes, so that cuts fall on
// every kind of line of a small input), the rest is the file. Both reads must give the same
// facts, the same rows bit for bit and the same report, or fail alike.
#include <cstring>
#include <optional>

#include "FuzzSupport.h"
#include "core/Error.h"
#include "datafiles/DeploymentData.h"

namespace {
const char* const names[] = {
    "KVR_0347K_120000.TXT", "0_KVR_0471_120000.000", "0_KVR_0473_120000.000", "KVR_0529_120000.TXT",
    "KVR_0915_120000.TXT",  "KVR_0936_120000.TXT",   "KVR_0938_120000.TXT",   "0_KVR_PLXII_120000.TXT",
    "0_KVR_0471_0473_.000", "KVR_0347K_0938_.TXT",   "0_KVR_PLXII_0936_.TXT", "0_KVR_0473_0936_.000",
};

struct Read {
    std::optional<kvr::DeploymentData> data;
    kvr::DataReadReport report;
    QString failure;
};

Read read(const QString& path, const kvr::PieceOptions& pieces)
{
    Read r;
    try {
        r.data = kvr::readDeployment(path, r.report, pieces);
    } catch (const kvr::Error& e) {
        if (e.text().isEmpty()) __builtin_trap();
        r.failure = e.text();
    }
    return r;
}

bool sameColumn(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

bool sameReport(const kvr::DataReadReport& a, const kvr::DataReadReport& b)
{
    if (a.linesRead != b.linesRead || a.rowsStored != b.rowsStored || a.rejectCount != b.rejectCount ||
        a.backwardsLine != b.backwardsLine || a.rejects.size() != b.rejects.size())
        return false;
    for (qsizetype i = 0; i < a.rejects.size(); ++i)
        if (a.rejects[i].line != b.rejects[i].line || a.rejects[i].reason != b.rejects[i].reason) return false;
    return std::memcmp(&a.lastStamp, &b.lastStamp, sizeof(double)) == 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    const QString path = kvr::fuzz::writeInput(QLatin1String(names[data[0] % std::size(names)]), data + 2, size - 2);
    const qint64 pieceBytes = 1 + data[1];
    const Read lineByLine = read(path, {1, 0});
    const Read pieced = read(path, {3, pieceBytes});
    if (lineByLine.failure != pieced.failure || lineByLine.data.has_value() != pieced.data.has_value())
        __builtin_trap();
    if (!lineByLine.data) return 0;
    const kvr::DeploymentData& a = *lineByLine.data;
    const kvr::DeploymentData& b = *pieced.data;
    if (a.family != b.family || a.parameterSet != b.parameterSet || a.captions != b.captions || a.units != b.units ||
        a.serialNumber != b.serialNumber || !sameColumn(a.times, b.times) || a.values.size() != b.values.size())
        __builtin_trap();
    for (size_t c = 0; c < a.values.size(); ++c)
        if (!sameColumn(a.values[c], b.values[c])) __builtin_trap();
    if (!sameReport(lineByLine.report, pieced.report)) __builtin_trap();
    return 0;
}
