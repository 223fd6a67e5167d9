#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace kvr::upload {

// "ddMMyyyy": the dated folder of an upload.
QString datedFolderName(const QDate& date);
// The family's upload prefix + HHmmss + the family's upload extension.
QString uploadFileName(int family, const QTime& time);
// number + the part of name from its first "_" on (the whole name when it has none).
QString withLeadingNumber(const QString& name, int number);
// The k-th alternative (k >= 1) to an upload file name that is taken: "_k" after the time
// stamp, before the extension ("0_KVR_0471_134001.BIN" -> "0_KVR_0471_134001_1.BIN"), so the
// translation's names follow it.
QString alternativeName(const QString& name, int k);
// The announced file number: a decimal integer, blanks around it allowed.
std::optional<int> parseFileNumber(QByteArrayView line);
// Sum of the bytes modulo 256.
quint8 checksum(QByteArrayView data);
// A block as a unit sends it: SOH, the block number, its complement, the data and their
// checksum, plus `checksumError` (not 0: a block the receiver must reject).
QByteArray blockFrame(int number, QByteArrayView data, int checksumError = 0);
// A captured line as stored: a line with no CR gets one before its last character (its LF).
QByteArray storedLine(const QByteArray& line);

}  // namespace kvr::upload
