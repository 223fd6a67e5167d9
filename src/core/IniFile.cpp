#include "core/IniFile.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "core/Cp1252.h"
#include "core/Error.h"

namespace kvr {

namespace {
bool isSectionLine(QStringView line, QStringView* name)
{
    const QStringView t = line.trimmed();
    if (t.size() < 2 || t.front() != u'[') return false;
    const qsizetype close = t.indexOf(u']');
    if (close < 0) return false;
    *name = t.mid(1, close - 1).trimmed();
    return true;
}

bool keyOf(QStringView line, QStringView* key, QStringView* value)
{
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0) return false;
    *key = line.left(eq).trimmed();
    *value = line.mid(eq + 1).trimmed();
    return true;
}

QString unquoted(QStringView v)
{
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        return v.mid(1, v.size() - 2).toString();
    return v.toString();
}
}  // namespace

std::optional<qint32> parseIniInteger(QStringView text)
{
    QStringView t = text.trimmed();
    bool negative = false;
    if (!t.isEmpty() && (t.front() == u'-' || t.front() == u'+')) {
        negative = t.front() == u'-';
        t = t.mid(1);
    }
    int base = 10;
    if (t.startsWith(u'$')) {
        base = 16;
        t = t.mid(1);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t = t.mid(2);
    }
    if (t.isEmpty()) return std::nullopt;
    for (QChar c : t)
        if (!(c.unicode() < 128 && (base == 16 ? isxdigit(c.unicode()) : isdigit(c.unicode())))) return std::nullopt;
    bool ok = false;
    qint64 v = 0;
    if (base == 16) {
        // Up to eight hex digits, taken as a 32-bit pattern ("$FFFFFFFF" is -1).
        if (t.size() > 8) return std::nullopt;
        v = qint64(qint32(t.toUInt(&ok, 16)));
    } else {
        v = t.toLongLong(&ok, 10);
        if (ok && (v > qint64(INT32_MAX) + (negative ? 1 : 0))) return std::nullopt;
    }
    if (!ok) return std::nullopt;
    return qint32(negative ? -v : v);
}

IniFile::IniFile(const QString& path) : path_(path)
{
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) parse(f.readAll());
}

IniFile IniFile::fromBytes(const QByteArray& bytes)
{
    IniFile ini;
    ini.parse(bytes);
    return ini;
}

void IniFile::parse(const QByteArray& bytes)
{
    const QString text = text::fromCp1252(bytes);
    lines_ = text.split(QLatin1Char('\n'));
    for (QString& line : lines_)
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    if (!lines_.isEmpty() && lines_.back().isEmpty()) lines_.removeLast();
}

qsizetype IniFile::find(const QString& section, const QString& key, qsizetype* sectionEnd) const
{
    bool inSection = false;
    qsizetype end = -1;
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        QStringView name;
        if (isSectionLine(lines_[i], &name)) {
            if (inSection) break;
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            if (inSection) end = i + 1;
            continue;
        }
        if (!inSection) continue;
        QStringView k, v;
        if (keyOf(lines_[i], &k, &v)) {
            end = i + 1;
            if (k.compare(key, Qt::CaseInsensitive) == 0) {
                if (sectionEnd) *sectionEnd = end;
                return i;
            }
        }
    }
    if (sectionEnd) *sectionEnd = end;
    return -1;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    const qsizetype i = find(section, key);
    if (i < 0) return def;
    QStringView k, v;
    keyOf(lines_[i], &k, &v);
    return unquoted(v);
}

qint32 IniFile::readInteger(const QString& section, const QString& key, qint32 def) const
{
    const qsizetype i = find(section, key);
    if (i < 0) return def;
    QStringView k, v;
    keyOf(lines_[i], &k, &v);
    return parseIniInteger(unquoted(v)).value_or(def);
}

bool IniFile::valueExists(const QString& section, const QString& key) const { return find(section, key) >= 0; }

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    QStringList before = lines_;
    const QString line = key + QLatin1Char('=') + value;
    qsizetype end = -1;
    const qsizetype i = find(section, key, &end);
    if (i >= 0) {
        lines_[i] = line;
    } else if (end >= 0) {
        lines_.insert(end, line);
    } else {
        lines_.append(QLatin1Char('[') + section + QLatin1Char(']'));
        lines_.append(line);
    }
    try {
        save();
    } catch (...) {
        lines_ = before;
        throw;
    }
}

void IniFile::writeInteger(const QString& section, const QString& key, qint32 value)
{
    writeString(section, key, QString::number(value));
}

QByteArray IniFile::toBytes() const
{
    QByteArray bytes;
    for (const QString& line : lines_) {
        bytes += text::toCp1252(line);
        bytes += "\r\n";
    }
    return bytes;
}

void IniFile::save() const
{
    if (path_.isEmpty()) return;
    const QByteArray bytes = toBytes();
    QSaveFile f(path_);
    f.setDirectWriteFallback(true);
    // commit() does not notice a buffered write that the disk refused, and would put the torn
    // text in place of the good file: the flush must succeed first.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush() || !f.commit())
        throw Error(QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(path_)));
}

}  // namespace kvr
