// The column-size file: any bytes read as widths in range or "no width"; a few columns written
// read back as written, and every column not written reads as it did, whatever the file held.
// (Each written width rewrites the whole file: a few per input keep the run fast.)
#include <QFile>

#include "FuzzSupport.h"
#include "core/Error.h"
#include "core/Paths.h"
#include "displays/ColumnSizes.h"

namespace {
void check(bool ok)
{
    if (!ok) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvr::fuzz::home();
    const QString path = kvr::paths::colSizesFile();
    {
        QFile f(path);
        check(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const int count = size > 0 ? data[0] % 40 : 0;
    const QList<int> read = kvr::readColumnWidths(count);
    check(read.size() == count);
    for (int w : read) check(w >= -1 && w <= 5000);

    const int written = std::min(count, size > 1 ? data[1] % 4 : 0);
    QList<int> widths = read;
    for (int c = 0; c < written; ++c) widths[c] = ((widths[c] < 0 ? 64 : widths[c]) * 7 + 3) % 5001;
    kvr::writeColumnWidths(widths.first(written));
    check(kvr::readColumnWidths(count) == widths);
    return 0;
}
