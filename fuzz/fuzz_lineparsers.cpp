// The line parsers of every data file layout: the first byte picks the layout, the rest is
// split into lines. No line may crash a parser; values must lie inside the line (or the
// parser's scratch copy); the date-and-time-only pass must agree with the full parse.
#include <QByteArrayView>
#include <cmath>

#include "core/ParameterSets.h"
#include "datafiles/LineParsers.h"

namespace {
constexpr kvr::LineParser parsers[] = {
    &kvr::parseTranslatedLine, &kvr::parseFamily1Line, &kvr::parseFamily3Line,      &kvr::parseFamily5Line,
    &kvr::parseFamily6Line,    &kvr::parseFamily8Line, &kvr::parsePressureTripLine, &kvr::parseFreeRunningLine,
};

bool inside(QByteArrayView value, QByteArrayView whole)
{
    if (value.isEmpty()) return true;
    return value.data() >= whole.data() && value.data() + value.size() <= whole.data() + whole.size();
}

void check(bool ok)
{
    if (!ok) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const kvr::LineParser parse = parsers[data[0] % std::size(parsers)];
    QByteArrayView rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));

    kvr::LineRow full, stamp;
    stamp.stampOnly = true;
    while (!rest.isEmpty()) {
        const qsizetype nl = rest.indexOf('\n');
        const QByteArrayView line = nl < 0 ? rest : rest.first(nl);
        rest = nl < 0 ? QByteArrayView() : rest.sliced(nl + 1);

        const bool ok = parse(line, full);
        check(parse(line, stamp) == ok);
        if (!ok) continue;
        check(std::isfinite(full.date) && std::isfinite(full.time));
        check(full.date == stamp.date && full.time == stamp.time);
        check(full.count >= 0 && full.count <= kvr::ChannelSlots);
        for (int c = 0; c < full.count; ++c) {
            const QByteArrayView v = full.values[size_t(c)];
            check(inside(v, line) || inside(v, QByteArrayView(full.scratch)));
        }
        if (full.count > 0) full.valueTexts();
    }

    // The header-line helpers of the same layouts.
    const QByteArrayView all(reinterpret_cast<const char*>(data), qsizetype(size));
    kvr::parameterSetFromLine(2, all, -1);
    kvr::parameterSetFromLine(7, all, -1);
    if (const auto step = kvr::freeRunningStep(all)) check(*step >= 111 && *step <= 1000);
    kvr::freeRunningStartText(all);
    return 0;
}
