// The column-size file: any bytes read as widths in range or "no width", and widths written
// read back as written, whatever the file held before.
#include <QFile>

#include "FuzzSupport.h"
#include "core/Error.h"
#include "core/Paths.h"
#include "displays/ColumnSizes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvr::fuzz::home();
    const QString path = kvr::paths::colSizesFile();
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) __builtin_trap();
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const int count = size > 0 ? data[0] % 40 : 0;
    QList<int> widths = kvr::readColumnWidths(count);
    if (widths.size() != count) __builtin_trap();
    for (int& w : widths) {
        if (w < -1 || w > 5000) __builtin_trap();
        if (w < 0) w = 64;
        w = (w * 7 + 3) % 5001;
    }
    kvr::writeColumnWidths(widths);
    if (kvr::readColumnWidths(count) != widths) __builtin_trap();
    return 0;
}
