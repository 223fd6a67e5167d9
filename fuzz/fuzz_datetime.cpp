// Date and time texts: parsing never crashes, what parses renders back to a valid text, and the
// units' form read in place agrees with the grammar.
#include "core/Cp1252.h"
#include "core/DateTimeFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = kvr::text::fromCp1252(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (auto dt = kvr::parseDateTime(text)) {
        const auto back = kvr::parseDateTime(kvr::dateTimeText(*dt));
        // The text has whole seconds: compare whole seconds, floored (dates before 1899 are negative).
        const auto seconds = [](double t) {
            const qint64 ms = kvr::toMilliseconds(t);
            return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
        };
        if (!back || seconds(*back) != seconds(*dt)) __builtin_trap();
    }
    // The units' form read in place gives exactly what the grammar gives.
    if (const auto unit =
            kvr::parseUnitDateTime(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)))) {
        const auto general = kvr::parseDateTime(text);
        if (!general || *general != *unit) __builtin_trap();
    }
    kvr::parseDate(text);
    kvr::parseTime(text);
    return 0;
}
