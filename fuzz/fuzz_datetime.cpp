// Date and time texts: parsing never crashes, and what parses renders back to a valid text.
#include "core/Cp1252.h"
#include "core/DateTimeFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = kvr::text::fromCp1252(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (auto dt = kvr::parseDateTime(text)) {
        const auto back = kvr::parseDateTime(kvr::dateTimeText(*dt));
        if (!back || kvr::toMilliseconds(*back) / 1000 != kvr::toMilliseconds(*dt) / 1000) __builtin_trap();
    }
    kvr::parseDate(text);
    kvr::parseTime(text);
    return 0;
}
