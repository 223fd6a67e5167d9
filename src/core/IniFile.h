#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace kvr {

// A settings file in the Windows profile format: "[Section]" lines and "Key=Value" lines,
// section and key names compared without regard to case, blanks inside names kept, CR LF line
// ends, 8-bit text. Like the profile functions, every write goes to disk at once and keeps
// every other line of the file as it was. A settings file that is not a regular file (a FIFO,
// a device, a folder) is reported in status panel 0 and read as empty; it is never written.
class IniFile {
public:
    explicit IniFile(const QString& path);
    // A file held in memory only (writes change the text, nothing goes to disk).
    static IniFile fromBytes(const QByteArray& bytes);
    QByteArray toBytes() const;

    const QString& path() const { return path_; }

    QString readString(const QString& section, const QString& key, const QString& def) const;
    // Decimal, or hexadecimal with a leading "$" or "0x"; anything else reads as def.
    qint32 readInteger(const QString& section, const QString& key, qint32 def) const;
    bool valueExists(const QString& section, const QString& key) const;
    // The key names of the section, in file order (a repeated key once, as it is read).
    QStringList keys(const QString& section) const;
    // The section names, in file order (a repeated section once, as it is read).
    QStringList sections() const;

    // Throws kvr::Error "Unable to write to <file>" when the file cannot be written (also when
    // it is a symbolic link or not a regular file: it is replaced through a temporary file and a
    // rename, never written through a link).
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, qint32 value);

private:
    // Where the first section of a name lies; later sections of the same name are not read.
    struct Section {
        qsizetype header = 0;                // its "[Section]" line
        qsizetype end = 0;                   // after its last key line (header + 1 without keys)
        QHash<QString, qsizetype> keyLines;  // case-folded key -> its first line
    };

    // Index of the key's line, or -1; sectionEnd receives the index after the section's last
    // key line (or -1 when the section is missing).
    qsizetype find(const QString& section, const QString& key, qsizetype* sectionEnd = nullptr) const;
    void save() const;
    void parse(const QByteArray& bytes);
    // Looks every line up once, so that a read costs no scan of the file.
    void buildIndex();
    IniFile() = default;

    QString path_;
    QStringList lines_;
    QHash<QString, Section> sections_;  // case-folded section name -> section
};

// Parses an integer value the way the settings reader does; nullopt when it does not parse.
std::optional<qint32> parseIniInteger(QStringView text);

}  // namespace kvr
