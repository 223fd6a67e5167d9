/*
 * Converts one-for-one between Windows-1252 bytes and QString. Bytes 0x80..0x9F go through the
 * high table, and every other byte is the code point of the same value. The reverse map is built
 * from the same table, so both directions agree.
 */
#include "core/Cp1252.h"

#include <QHash>

namespace kvr::text {

namespace {
// 0x80..0x9F; 0 marks the five undefined positions, kept as their C1 control codes.
const char16_t high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                           0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                           0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
}  // namespace

QString fromCp1252(QByteArrayView bytes)
{
    // One UTF-16 unit per byte, so the text is exactly as long as the bytes.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // A zero entry leaves the byte as its own C1 code point, so those five bytes round-trip
        // unchanged.
        if (b >= 0x80 && b < 0xA0 && high[b - 0x80])
            d[i] = QChar(high[b - 0x80]);
        else
            d[i] = QChar(b);
    }
    return out;
}

QByteArray toCp1252(QStringView text)
{
    // Built once, on the first call.
    static const QHash<char16_t, char> reverse = [] {
        QHash<char16_t, char> r;
        for (int i = 0; i < 32; ++i)
            if (high[i]) r.insert(high[i], char(0x80 + i));
        return r;
    }();
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x100 && !(c >= 0x80 && c < 0xA0 && high[c - 0x80]))
            out[i] = char(c);
        else
            out[i] = reverse.value(c, '?');
    }
    return out;
}

}  // namespace kvr::text
