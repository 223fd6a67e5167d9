// Date and time texts: parsing never crashes, and what parses renders back to a valid text.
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
    kvr::parseDate(text);
    kvr::parseTime(text);
    return 0;
}
