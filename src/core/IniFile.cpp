/*
 * Reads a profile-style settings file into a list of lines decoded from CP1252, and keeps a
 * case-folded index of sections and keys over those lines so that a read looks up a line number
 * instead of scanning. A write changes or inserts one line, rebuilds the index when line positions
 * have moved, and saves the whole text at once. If the save throws, the previous lines are
 * restored. Saving goes through an output file that replaces the target on commit, and falls back
 * to rewriting the file in place when no new file can be made in its folder.
 */
#include "core/IniFile.h"

#include <QDir>
#include <QFile>

#include "core/Cp1252.h"
#include "core/Error.h"
#include "core/Host.h"
#include "core/OutputFile.h"
#include "core/Platform.h"

namespace kvr {

namespace {
bool isSectionLine(QStringView line, QStringView* name)
{
    const QStringView t = line.trimmed();
    // Text after the closing "]" is ignored, so "[Setup] ; note" names the section Setup.
    if (t.size() < 2 || t.front() != u'[') return false;
    const qsizetype close = t.indexOf(u']');
    if (close < 0) return false;
    *name = t.mid(1, close - 1).trimmed();
    return true;
}

bool keyOf(QStringView line, QStringView* key, QStringView* value)
{
    // The first "=" splits the line, so "Path=a=b" has key "Path" and value "a=b"; a line without
    // "=" is not a key line.
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0) return false;
    *key = line.left(eq).trimmed();
    *value = line.mid(eq + 1).trimmed();
    return true;
}

QString unquoted(QStringView v)
{
    // One pair of matching quotes of either kind is removed: "'x'" gives x, while a value that
    // opens with one kind of quote and closes with the other stays as it is.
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
    // Only ASCII digits (hex digits in base 16) pass, so "1 2" gives nullopt, and so does "--1",
    // whose second "-" is left after the sign is taken.
    for (QChar c : t)
        if (!(c.unicode() < 128 && (base == 16 ? isxdigit(c.unicode()) : isdigit(c.unicode())))) return std::nullopt;
    bool ok = false;
    qint64 v = 0;
    if (base == 16) {
        // Up to eight hex digits, taken as a 32-bit pattern ("$FFFFFFFF" is -1).
        if (t.size() > 8) return std::nullopt;
        // The hex digits are read unsigned and then taken as a 32-bit pattern, so "-$10" gives -16
        // and "$80000000" gives the lowest qint32.
        v = qint64(qint32(t.toUInt(&ok, 16)));
    } else {
        v = t.toLongLong(&ok, 10);
        // A negative value may be one larger in magnitude, so "-2147483648" parses but
        // "2147483648" does not.
        if (ok && (v > qint64(INT32_MAX) + (negative ? 1 : 0))) return std::nullopt;
    }
    if (!ok) return std::nullopt;
    return qint32(negative ? -v : v);
}

IniFile::IniFile(const QString& path) : path_(path)
{
    // A FIFO in its place would hold the program up for ever: only a regular file is read.
    QFile f;
    // Any other failed open, such as a missing file, leaves the lines empty without a report.
    const FileResult opened = openForRead(f, path);
    if (opened.ok())
        parse(f.readAll());
    else if (opened.status == FileStatus::NotRegular)
        host().setStatus(0, opened.message);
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
    // Splitting on LF and then chopping one CR accepts both CR LF and bare LF files.
    lines_ = text.split(QLatin1Char('\n'));
    for (QString& line : lines_)
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    // A final line break leaves an empty last element; dropping it stops toBytes from adding a
    // blank line on each save.
    if (!lines_.isEmpty() && lines_.back().isEmpty()) lines_.removeLast();
    buildIndex();
}

void IniFile::buildIndex()
{
    sections_.clear();
    Section* current = nullptr;
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        QStringView name;
        if (isSectionLine(lines_[i], &name)) {
            const QString folded = name.toString().toCaseFolded();
            // A repeated header sets current to null, so its key lines are neither indexed nor
            // counted into the first section of that name.
            current = sections_.contains(folded) ? nullptr : &sections_[folded];
            if (current) {
                current->header = i;
                // end starts right after the header, so a key added to a section with no keys goes
                // directly below its header.
                current->end = i + 1;
            }
            continue;
        }
        QStringView k, v;
        if (current && keyOf(lines_[i], &k, &v)) {
            // end follows the last key line, not the last line, so comment or blank lines after
            // the keys stay below a key that is inserted.
            current->end = i + 1;
            const QString folded = k.toString().toCaseFolded();
            if (!current->keyLines.contains(folded)) current->keyLines.insert(folded, i);
        }
    }
}

qsizetype IniFile::find(const QString& section, const QString& key, qsizetype* sectionEnd) const
{
    const auto s = sections_.constFind(section.toCaseFolded());
    if (s == sections_.cend()) {
        if (sectionEnd) *sectionEnd = -1;
        return -1;
    }
    if (sectionEnd) *sectionEnd = s->end;
    return s->keyLines.value(key.toCaseFolded(), -1);
}

QStringList IniFile::sections() const
{
    QList<std::pair<qsizetype, QString>> headers;
    for (const Section& s : sections_) {
        QStringView name;
        // The name is read back from the header line to keep its own case; sorting by line number
        // restores file order, which the hash does not keep.
        if (isSectionLine(lines_[s.header], &name)) headers.append({s.header, name.toString()});
    }
    std::sort(headers.begin(), headers.end());
    QStringList out;
    for (const auto& [line, name] : headers) out.append(name);
    return out;
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList out;
    const auto s = sections_.constFind(section.toCaseFolded());
    if (s == sections_.cend()) return out;
    for (qsizetype i = s->header + 1; i < s->end; ++i) {
        QStringView k, v;
        // A key is listed only from the line the index holds for it, so a repeated key appears
        // once.
        if (keyOf(lines_[i], &k, &v) && s->keyLines.value(k.toString().toCaseFolded(), -1) == i)
            out.append(k.toString());
    }
    return out;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    const qsizetype i = find(section, key);
    if (i < 0) return def;
    QStringView k, v;
    // This cannot fail, because find returns only indexed key lines.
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
    // The copy lets a failed save put back the exact text and index.
    QStringList before = lines_;
    const QString line = key + QLatin1Char('=') + value;
    qsizetype end = -1;
    const qsizetype i = find(section, key, &end);
    if (i >= 0) {
        lines_[i] = line;  // the same key: the index stays right
    } else {
        if (end >= 0) {
            // Inserting shifts the later lines, which is why the index is rebuilt below.
            lines_.insert(end, line);
        } else {
            // A missing section is appended at the end of the file, as a header followed by the
            // key line.
            lines_.append(QLatin1Char('[') + section + QLatin1Char(']'));
            lines_.append(line);
        }
        buildIndex();
    }
    try {
        save();
    } catch (...) {
        lines_ = before;
        buildIndex();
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
    // A file built by fromBytes has no path, so its writes stay in memory.
    if (path_.isEmpty()) return;
    const QByteArray bytes = toBytes();
    const QString unable = QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(path_));
    const FileResult target = checkReplaceable(path_);
    if (target.status == FileStatus::IsLink) throw Error(unable + QStringLiteral(": it is a symbolic link."));
    if (!target.ok()) throw Error(unable);

    // The whole text goes to a new file that replaces the old one only once it is complete, so
    // a full disk leaves the previous version, never a torn one.
    OutputFile out;
    if (out.open(path_, {true, {}}).ok()) {
        out.device().write(bytes);
        // A commit that fails throws; only a failed open falls through to the in-place rewrite.
        if (out.commit().ok()) return;
        throw Error(unable);
    }
    // No file can be added to the folder, though the settings file itself may be writable: it
    // is rewritten in place, still never through a link.
    QFile direct;
    // A short write or a failed flush also throws the same "Unable to write" error.
    if (!openForWrite(direct, path_, true).ok() || direct.write(bytes) != bytes.size() || !direct.flush())
        throw Error(unable);
}

}  // namespace kvr
