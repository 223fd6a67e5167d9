#include "link/UploadRules.h"

#include <algorithm>

#include "core/Families.h"
#include "seawater/LogNames.h"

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
    return QString::number(number) + (underscore < 0 ? name : name.mid(underscore));
}

QList<int> storedLogNumbers(const QStringList& names, const QString& currentFileName, int last)
{
    QList<int> numbers;
    for (const QString& name : names) {
        const qsizetype underscore = name.indexOf(QLatin1Char('_'));
        if (underscore <= 0) continue;
        bool ok = false;
        const int n = QStringView(name).first(underscore).toInt(&ok, 10);
        if (ok && n >= 0 && n <= last && name == logFileName(currentFileName, n)) numbers.append(n);
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

std::optional<int> parseFileNumber(QByteArrayView line)
{
    bool ok = false;
    const int n = line.trimmed().toInt(&ok, 10);
    if (!ok) return std::nullopt;
    return n;
}

quint8 checksum(QByteArrayView data)
{
    unsigned sum = 0;
    for (char c : data) sum += quint8(c);
    return quint8(sum);
}

QByteArray storedLine(const QByteArray& line)
{
    if (line.isEmpty() || line.contains('\r')) return line;
    QByteArray out = line;
    out.insert(out.size() - 1, '\r');
    return out;
}

}  // namespace kvr::upload
