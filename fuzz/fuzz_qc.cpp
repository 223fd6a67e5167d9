// The quality limits file and the tests behind it: any bytes read as a [X] section give either
// limits that work together or a reason and no limits; a column made of the same bytes gets
// only the five flags, 9 exactly where a value is missing, the aggregate as the tests say, and
// the flat line as its definition computed row by row.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "FuzzSupport.h"
#include "core/IniFile.h"
#include "qc/QcColumns.h"

namespace {
void check(bool ok)
{
    if (!ok) __builtin_trap();
}

bool flat(const std::vector<double>& v, const std::vector<double>& t, size_t i, double s, double tolerance)
{
    if (t[0] > t[i] - s) return false;
    double lo = INFINITY, hi = -INFINITY;
    int count = 0;
    for (size_t j = 0; j <= i; ++j)
        if (t[j] >= t[i] - s && !std::isnan(v[j])) {
            lo = std::min(lo, v[j]);
            hi = std::max(hi, v[j]);
            ++count;
        }
    return count >= 2 && hi - lo - tolerance <= 1e-9 * std::max(1.0, std::abs(tolerance));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kvr::qc;
    // The section text, then after a NUL byte the column: one value per byte pair.
    const auto* bytes = reinterpret_cast<const char*>(data);
    const size_t split = std::find(bytes, bytes + size, '\0') - bytes;
    const kvr::IniFile ini = kvr::IniFile::fromBytes(QByteArray("[X]\r\n") + QByteArray(bytes, qsizetype(split)));
    const ChannelThresholds read = readThresholds(ini, QStringLiteral("X"));
    if (read.problem.isEmpty())
        check(qcThresholdProblem(read.limits).isEmpty());
    else
        check(!read.limits.any());

    std::vector<double> values, times;
    double t = 1700000000;
    for (size_t i = split + 1; i + 1 < size && values.size() < 300; i += 2) {
        const uint8_t a = data[i], b = data[i + 1];
        values.push_back(a == 255 ? std::numeric_limits<double>::quiet_NaN() : double(a) / 4.0);
        t += double(b % 8) / 2.0;  // irregular steps, some rows at one time
        times.push_back(t);
    }
    if (values.empty()) return 0;
    const ChannelFlags flags = checkColumn(values, times, read.limits);
    for (size_t i = 0; i < values.size(); ++i) {
        const bool missing = std::isnan(values[i]);
        quint8 worst = NotEvaluated;
        bool pass = false;
        for (const auto& test : flags.tests) {
            const quint8 f = test[i];
            check(f == Pass || f == NotEvaluated || f == Suspect || f == Fail || f == Missing);
            check((f == Missing) == missing);
            if (f == Fail || (f == Suspect && worst != Fail)) worst = f;
            pass |= f == Pass;
        }
        const quint8 expected = missing ? Missing : worst != NotEvaluated ? worst : pass ? Pass : NotEvaluated;
        check(flags.aggregate[i] == expected);
        const FlatLineLimits& fl = read.limits.flatLine;
        if (!missing && fl.set()) {
            const quint8 f = flags.tests[size_t(Test::FlatLine)][i];
            const bool failFlat = fl.failSeconds && flat(values, times, i, *fl.failSeconds, *fl.tolerance);
            const bool suspectFlat = fl.suspectSeconds && flat(values, times, i, *fl.suspectSeconds, *fl.tolerance);
            check(f == (failFlat ? Fail : suspectFlat ? Suspect : Pass));
        }
    }
    return 0;
}
