// File names as the system hands them over, any bytes: the program's form of a name gives the
// same bytes back, a name that is UTF-8 reads as Qt reads it, what is shown of a name holds no
// lone surrogate (it draws as letters), and a chooser's filter decides on any name.
#include "core/FolderListing.h"
#include "core/Platform.h"

namespace {
void check(bool ok)
{
    if (!ok) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString name = kvr::platform::fileNameFromBytes(bytes);
    check(kvr::platform::fileNameBytes(name) == bytes);
    const QString qt = QString::fromUtf8(bytes);
    if (qt.toUtf8() == bytes) check(name == qt);
    const QString shown = kvr::platform::fileNameForDisplay(name);
    check(shown.size() == name.size());
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QChar c = shown[i];
        if (c.isHighSurrogate()) check(i + 1 < shown.size() && shown[i + 1].isLowSurrogate());
        if (c.isLowSurrogate()) check(i > 0 && shown[i - 1].isHighSurrogate());
    }
    // A chooser's type filter decides on any name shown.
    static const kvr::NameFilter filter(QStringLiteral("Data (*.TXT *.000 KVR_????.*)"));
    (void)filter.matches(shown);
    return 0;
}
