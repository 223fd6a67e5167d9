#pragma once
#include <QString>
#include <QStringList>
#include <optional>

namespace kvr {

// A settings file in the Windows profile format: "[Section]" lines and "Key=Value" lines,
// section and key names compared without regard to case, blanks inside names kept, CR LF line
// ends, 8-bit text. Like the profile functions, every write goes to disk at once and keeps
// every other line of the file as it was.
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

    // Throws kvr::Error "Unable to write to <file>" when the file cannot be written.
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, qint32 value);

private:
    // Index of the key's line, or -1; sectionEnd receives the index after the section's last
    // key line (or -1 when the section is missing).
    qsizetype find(const QString& section, const QString& key, qsizetype* sectionEnd = nullptr) const;
    void save() const;
    void parse(const QByteArray& bytes);
    IniFile() = default;

    QString path_;
    QStringList lines_;
};

// Parses an integer value the way the settings reader does; nullopt when it does not parse.
std::optional<qint32> parseIniInteger(QStringView text);

}  // namespace kvr
