#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace kvr::text {

// Text files are 8-bit Windows-1252.
QString fromCp1252(QByteArrayView bytes);
// Characters outside the code page become "?".
QByteArray toCp1252(QStringView text);

}  // namespace kvr::text
