/*
 * These are helpers for upload names and wire data: the dated folder and file names, numbered and
 * alternative names, parsing the announced file number, block checksums and frames, and how
 * captured lines are stored.
 */
#include "link/UploadRules.h"

#include "core/Families.h"
#include "link/ControlBytes.h"

namespace kvr::upload {

QString datedFolderName(const QDate& date) { return date.toString(QStringLiteral("ddMMyyyy")); }

QString uploadFileName(int family, const QTime& time)
{
    const FamilyInfo& f = familyInfo(family);
    return QString::fromLatin1(f.uploadPrefix) + time.toString(QStringLiteral("HHmmss")) +
           QString::fromLatin1(f.uploadExtension);
}

QString withLeadingNumber(const QString& name, int number)
{
    const qsizetype underscore = name.indexOf(QLatin1Char('_'));
    // withLeadingNumber("0_KVR_0471_134001.BIN", 3) gives "3_KVR_0471_134001.BIN".
    return QString::number(number) + (underscore < 0 ? name : name.mid(underscore));
}

QString alternativeName(const QString& name, int k)
{
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    const QString suffix = QLatin1Char('_') + QString::number(k);
    // The suffix goes before the first dot, so "a.b.c" with k = 2 gives "a_2.b.c".
    return dot < 0 ? name + suffix : name.left(dot) + suffix + name.mid(dot);
}

std::optional<int> parseFileNumber(QByteArrayView line)
{
    bool ok = false;
    // " 12\r\n" parses to 12, while "12a" or an empty line gives nullopt.
    const int n = line.trimmed().toInt(&ok, 10);
    if (!ok) return std::nullopt;
    return n;
}

quint8 checksum(QByteArrayView data)
{
    unsigned sum = 0;
    // The sum wraps to 8 bits on return, e.g. 0xFF + 0x02 = 257 -> 1.
    for (char c : data) sum += quint8(c);
    return quint8(sum);
}

QByteArray blockFrame(int number, QByteArrayView data, int checksumError)
{
    QByteArray out;
    out.reserve(data.size() + 4);
    out.append(wire::SOH);
    out.append(char(number));
    // The complement is kept to its low byte, so number 1 is sent as 0xFE.
    out.append(char(~number));
    out.append(data);
    out.append(char(checksum(data) + checksumError));
    return out;
}

QByteArray storedLine(const QByteArray& line)
{
    if (line.isEmpty() || line.contains('\r')) return line;
    QByteArray out = line;
    // The CR goes before the last character, whatever it is: "abc\n" -> "abc\r\n".
    out.insert(out.size() - 1, '\r');
    return out;
}

}  // namespace kvr::upload
