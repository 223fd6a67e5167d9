#pragma once
#include <QByteArray>
#include <initializer_list>

namespace kvr::test {

// Binary logs as the display units write them: big-endian numbers, a 14-byte header, then
// the records. Written out here, byte by byte, rather than taken from the translator.
class LogBuilder {
public:
    LogBuilder& byte(int v)
    {
        bytes.append(char(v & 0xFF));
        return *this;
    }
    LogBuilder& u16(int v) { return byte(v >> 8).byte(v); }
    LogBuilder& s32(qint64 v) { return byte(int(v >> 24)).byte(int(v >> 16)).byte(int(v >> 8)).byte(int(v)); }
    LogBuilder& header(int fileNumber, int code, int count, int period,
                       std::initializer_list<int> dayMonthUnusedYearHourMinuteSecond)
    {
        byte(fileNumber).u16(code).u16(count).u16(period);
        for (int v : dayMonthUnusedYearHourMinuteSecond) byte(v);
        return *this;
    }
    LogBuilder& endMarker() { return u16(0xFFFF); }

    QByteArray bytes;
};

}  // namespace kvr::test
