// The file of flags set by hand: any bytes read give overrides that can be kept and lines that
// cannot, and what the program writes of them reads back as the same overrides and the same
// unread lines (an edit in the program never loses an operator's line); the overrides put into
// an aggregate touch only values that are there, with the flags an operator can give.
#include <cmath>
#include <vector>

#include "FuzzSupport.h"
#include "qc/QcOverrides.h"

namespace {
void check(bool ok)
{
    if (!ok) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kvr::qc;
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const OverridesRead read = parseOverrides(text);
    check(read.problems.size() <= read.unread.size());
    for (const Override& o : read.overrides) check(overrideProblem(o).isEmpty());

    const OverridesRead again = parseOverrides(overridesText(QStringLiteral("data"), read.overrides, read.unread));
    check(again.problems.isEmpty());
    check(again.overrides.size() == read.overrides.size());
    for (size_t i = 0; i < read.overrides.size(); ++i) {
        const Override& a = read.overrides[i];
        const Override& b = again.overrides[i];
        // Times are kept to the millisecond, texts on one line.
        check(std::abs(a.from - b.from) < 0.0015 && std::abs(a.to - b.to) < 0.0015);
        check(a.flag == b.flag && a.channels.size() == b.channels.size());
    }
    // An unread line is written back as it was read, unless it holds a line break of its own.
    qsizetype clean = 0;
    for (const QByteArray& line : read.unread) clean += !line.contains('\n') && !line.contains('\r');
    check(again.unread.size() >= clean);

    // A small column under the overrides: flags only where a value is, only 1, 3 or 4.
    std::vector<double> times, values;
    for (int i = 0; i < 64; ++i) {
        times.push_back(1.6e9 + 60.0 * i);
        values.push_back(i % 7 == 3 ? NAN : double(i));
    }
    std::vector<quint8> aggregate(times.size(), NotEvaluated);
    for (const Override& o : read.overrides)
        for (const QString& c : o.channels) {
            std::vector<quint8> agg = aggregate;
            const std::vector<int> by = applyOverrides(times, values, c, read.overrides, agg);
            for (size_t i = 0; i < agg.size(); ++i) {
                if (std::isnan(values[i])) check(agg[i] == NotEvaluated && by[i] == -1);
                if (by[i] >= 0)
                    check(agg[i] == read.overrides[size_t(by[i])].flag);
                else
                    check(agg[i] == NotEvaluated);
            }
        }
    return 0;
}
