#pragma once
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace kvr {

// What a data centre must know about a deployment, kept with its data: the keys of section
// [Deployment] of a settings file, named as the ACDD and IOOS attributes they become.
enum class RecordKey {
    Title,
    Summary,
    PlatformName,
    Latitude,
    Longitude,
    Depth,
    InstrumentSerialNumber,
    Institution,
    Project,
    CreatorName,
    CreatorEmail,
    CreatorUrl,
    CreatorInstitution,
    CreatorCountry,
    CreatorSector,
    PublisherName,
    PublisherEmail,
    PublisherUrl,
    PublisherInstitution,
    PublisherCountry,
    NamingAuthority,
    Id,
    License,
    InfoUrl,
    UtcOffsetHours,
};
constexpr int RecordKeyCount = int(RecordKey::UtcOffsetHours) + 1;

// How a value is checked as it is typed.
enum class RecordKind {
    Text,
    Email,          // something@somewhere
    Url,            // http:// or https://
    Sector,         // one of the IOOS sectors
    Latitude,       // decimal degrees, -90..90
    Longitude,      // decimal degrees, -180..360
    Depth,          // metres, positive down, -20..12000
    ReverseDomain,  // "edu.example" or "org.example.ocean"
    Hours,          // the instrument clock's offset from UTC, -14..14
};

// One row per key: the key as the file and the attribute name it, the label of its field in
// the windows, its check, and whether the IOOS metadata profile requires it.
struct RecordKeyInfo {
    RecordKey key;
    const char* name;
    const char* label;
    RecordKind kind;
    bool required;
};
const RecordKeyInfo& recordKeyInfo(RecordKey key);
// Every row, in file order.
const std::array<RecordKeyInfo, RecordKeyCount>& recordKeys();

// The IOOS sectors creator_sector takes.
const QStringList& ioosSectors();

// The section and the file name of a record kept beside a data file.
inline QString deploymentSection() { return QStringLiteral("Deployment"); }
inline QString deploymentFileName() { return QStringLiteral("Deployment.ini"); }

// Why `value` is not a valid value of `key`, as the operator reads it ("A latitude lies between
// -90 and 90 degrees."); empty when it is valid. An empty value is valid: the key is not given.
QString recordValueProblem(RecordKey key, const QString& value);

class DeploymentRecord {
public:
    // The value as stored, trimmed; empty when not given.
    const QString& value(RecordKey key) const { return values_[size_t(key)]; }
    void set(RecordKey key, const QString& value) { values_[size_t(key)] = value.trimmed(); }
    bool has(RecordKey key) const { return !value(key).isEmpty(); }
    // A number key's value; nullopt when not given or not a number.
    std::optional<double> number(RecordKey key) const;

    // Each given value that is not valid: "latitude: A latitude lies between -90 and 90 degrees."
    QStringList problems() const;
    // The required keys not given, by name.
    QStringList missing() const;

    // Section [Deployment] of the settings file at path; keys compared without regard to case,
    // unknown keys ignored. A file that does not exist reads as an empty record. Throws
    // kvr::Error naming the file and every invalid value.
    static DeploymentRecord read(const QString& path);
    // The same read without the check: values that cannot be used included, so that the
    // operator sees them and mends them instead of losing them.
    static DeploymentRecord readAsWritten(const QString& path);
    // Writes every key, given or not, into section [Deployment] of path (the other sections and
    // lines of an existing file stay). Throws kvr::Error when it cannot be written.
    void write(const QString& path) const;

    // The record kept beside a data file: Deployment.ini in its folder.
    static QString besideDataFile(const QString& dataFile);

    bool operator==(const DeploymentRecord&) const = default;

private:
    std::array<QString, RecordKeyCount> values_;
};

}  // namespace kvr
