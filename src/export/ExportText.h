#pragma once
#include <QByteArray>

namespace kvr {

// The writers' texts of times and numbers, without a calendar object or a stream per value:
// exports write millions of them.

// "2023-02-01T12:00:00Z", with ".zzz" when the time has milliseconds.
void appendIsoUtc(QByteArray& out, double seconds);
// "2023-02-01T12:00:00.000": always with milliseconds and without a zone, as ODV reads it.
void appendIsoMilliseconds(QByteArray& out, double seconds);
// The shortest text that reads back as v.
void appendNumber(QByteArray& out, double v);

}  // namespace kvr
