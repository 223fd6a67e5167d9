/*
 * Reads, checks and writes the deployment record kept in section [Deployment] of a settings file.
 * The table keys holds one row per RecordKey, so recordKeyInfo finds a row by the key's value, and
 * every loop over it runs in file order. recordValueProblem checks one value by its row's kind.
 * problems gathers those messages with each key's name in front, and read throws them all at once
 * after readAsWritten has loaded every key. write stores every key, including empty ones.
 */
#include "export/DeploymentRecord.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "core/Error.h"
#include "core/IniFile.h"
#include "core/NumberText.h"
#include "core/Platform.h"

namespace kvr {

namespace {
using K = RecordKey;
using R = RecordKind;
// The rows must stay in RecordKey order: recordKeyInfo takes row size_t(key), so a moved or
// missing row would give a key another key's name, label and check.
const std::array<RecordKeyInfo, RecordKeyCount> keys = {{
    {K::Title, "title", "Title", R::Text, true},
    {K::Summary, "summary", "Summary", R::Text, true},
    {K::PlatformName, "platform_name", "Station or mooring", R::Text, true},
    {K::Latitude, "latitude", "Latitude (degrees north)", R::Latitude, true},
    {K::Longitude, "longitude", "Longitude (degrees east)", R::Longitude, true},
    {K::Depth, "depth", "Depth (m, positive down)", R::Depth, true},
    {K::InstrumentSerialNumber, "instrument_serial_number", "Instrument serial number", R::Text, false},
    {K::Institution, "institution", "Institution", R::Text, true},
    {K::Project, "project", "Project", R::Text, false},
    {K::CreatorName, "creator_name", "Creator name", R::Text, true},
    {K::CreatorEmail, "creator_email", "Creator e-mail", R::Email, true},
    {K::CreatorUrl, "creator_url", "Creator web page", R::Url, true},
    {K::CreatorInstitution, "creator_institution", "Creator institution", R::Text, true},
    {K::CreatorCountry, "creator_country", "Creator country", R::Text, true},
    {K::CreatorSector, "creator_sector", "Creator sector", R::Sector, true},
    {K::PublisherName, "publisher_name", "Publisher name", R::Text, true},
    {K::PublisherEmail, "publisher_email", "Publisher e-mail", R::Email, true},
    {K::PublisherUrl, "publisher_url", "Publisher web page", R::Url, true},
    {K::PublisherInstitution, "publisher_institution", "Publisher institution", R::Text, true},
    {K::PublisherCountry, "publisher_country", "Publisher country", R::Text, true},
    {K::NamingAuthority, "naming_authority", "Naming authority (reverse domain)", R::ReverseDomain, true},
    {K::Id, "id", "Dataset id", R::Text, true},
    {K::License, "license", "Licence", R::Text, true},
    {K::InfoUrl, "infoUrl", "Information web page", R::Url, true},
    {K::UtcOffsetHours, "utc_offset_hours", "Instrument clock minus UTC (hours)", R::Hours, false},
}};

// Blank or all-space text gives nullopt before any parse. Otherwise the trimmed Latin-1 bytes go
// to numberFromText.
std::optional<double> numberOf(const QString& value)
{
    const QByteArray text = value.trimmed().toLatin1();
    if (text.isEmpty()) return std::nullopt;
    return numberFromText(text);
}

// The result is empty only when numberOf reads a number within low..high, both ends included. For
// example, with -90..90, "-90" passes, while "91" and "abc" both get text.
QString rangeProblem(const QString& value, double low, double high, const QString& text)
{
    const std::optional<double> v = numberOf(value);
    return v && *v >= low && *v <= high ? QString() : text;
}
}  // namespace

const std::array<RecordKeyInfo, RecordKeyCount>& recordKeys() { return keys; }

const RecordKeyInfo& recordKeyInfo(RecordKey key) { return keys[size_t(key)]; }

const QStringList& ioosSectors()
{
    // The sector check compares the value against this list with case counted, so "Academic"
    // fails.
    static const QStringList sectors = {QStringLiteral("academic"),  QStringLiteral("gov"),
                                        QStringLiteral("gov_state"), QStringLiteral("gov_federal"),
                                        QStringLiteral("industry"),  QStringLiteral("ngo"),
                                        QStringLiteral("nonprofit"), QStringLiteral("other"),
                                        QStringLiteral("tribal"),    QStringLiteral("unknown")};
    return sectors;
}

QString recordValueProblem(RecordKey key, const QString& raw)
{
    // An empty or blank value passes before the kind is looked at, so a key that is not given is
    // never a problem. Every check below sees the trimmed value.
    const QString value = raw.trimmed();
    if (value.isEmpty()) return {};
    switch (recordKeyInfo(key).kind) {
        case R::Text: return {};
        case R::Email: {
            static const QRegularExpression email(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
            return email.match(value).hasMatch() ? QString() : QStringLiteral("An e-mail address reads name@domain.");
        }
        case R::Url:
            return value.startsWith(QLatin1String("http://")) || value.startsWith(QLatin1String("https://"))
                       ? QString()
                       : QStringLiteral("A web page's address begins with http:// or https://.");
        case R::Sector:
            return ioosSectors().contains(value)
                       ? QString()
                       : QStringLiteral("The sector is one of %1.").arg(ioosSectors().join(QStringLiteral(", ")));
        case R::Latitude:
            return rangeProblem(value, -90, 90, QStringLiteral("A latitude lies between -90 and 90 degrees."));
        case R::Longitude:
            // The range lets both conventions pass: 200 passes as a 0..360 longitude, and -170 as
            // a -180..180 one.
            return rangeProblem(value, -180, 360, QStringLiteral("A longitude lies between -180 and 360 degrees."));
        case R::Depth:
            return rangeProblem(value, -20, 12000,
                                QStringLiteral("A depth lies between -20 and 12000 m (positive down)."));
        case R::Hours:
            return rangeProblem(value, -14, 14,
                                QStringLiteral("A clock's offset from UTC lies between -14 and 14 hours."));
        case R::ReverseDomain: {
            // The value needs two or more dot-separated labels, each starting with a letter or
            // digit and then holding letters, digits or hyphens: "edu.example" passes, while
            // "example", "edu..example" and "-edu.x" fail.
            static const QRegularExpression domain(
                QStringLiteral("^[A-Za-z0-9][A-Za-z0-9-]*(\\.[A-Za-z0-9][A-Za-z0-9-]*)+$"));
            return domain.match(value).hasMatch()
                       ? QString()
                       : QStringLiteral("A naming authority is a domain reversed, such as edu.example.");
        }
    }
    // This is reached only by a kind outside the listed values, and such a value passes.
    return {};
}

std::optional<double> DeploymentRecord::number(RecordKey key) const { return numberOf(value(key)); }

QStringList DeploymentRecord::problems() const
{
    // The messages come in table order, one per invalid key, for example "latitude: A latitude
    // lies between -90 and 90 degrees."
    QStringList out;
    for (const RecordKeyInfo& k : keys) {
        const QString problem = recordValueProblem(k.key, value(k.key));
        if (!problem.isEmpty()) out.append(QLatin1String(k.name) + QStringLiteral(": ") + problem);
    }
    return out;
}

QStringList DeploymentRecord::missing() const
{
    QStringList out;
    // A value that is given but invalid counts as present here; problems reports it instead.
    for (const RecordKeyInfo& k : keys)
        if (k.required && !has(k.key)) out.append(QLatin1String(k.name));
    return out;
}

DeploymentRecord DeploymentRecord::readAsWritten(const QString& path)
{
    DeploymentRecord record;
    // A missing file gives an all-empty record without opening IniFile, so read then finds no
    // problems either.
    if (platform::entryKind(path) == platform::EntryKind::Missing) return record;
    const IniFile ini(path);
    for (const RecordKeyInfo& k : keys)
        record.set(k.key, ini.readString(deploymentSection(), QLatin1String(k.name), QString()));
    return record;
}

DeploymentRecord DeploymentRecord::read(const QString& path)
{
    const DeploymentRecord record = readAsWritten(path);
    const QStringList problems = record.problems();
    // One message names the file and lists every problem, one per line, so the operator sees all
    // of them at once.
    if (!problems.isEmpty())
        throw Error(QStringLiteral("The deployment record \"%1\" has values that cannot be used:\n%2")
                        .arg(path, problems.join(QLatin1Char('\n'))));
    return record;
}

void DeploymentRecord::write(const QString& path) const
{
    IniFile ini(path);
    // Empty keys are written too, so a value cleared in the record is cleared in the file as well.
    for (const RecordKeyInfo& k : keys) ini.writeString(deploymentSection(), QLatin1String(k.name), value(k.key));
}

QString DeploymentRecord::besideDataFile(const QString& dataFile)
{
    // The folder is made absolute, so a relative data file name still names Deployment.ini in that
    // file's own folder.
    return QFileInfo(dataFile).absoluteDir().filePath(deploymentFileName());
}

}  // namespace kvr
