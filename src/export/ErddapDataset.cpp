/*
 * Builds an ERDDAP datasets.xml fragment by reading back the NetCDF files that a dataset export
 * wrote, and drives that export. NcReader opens one file and turns its variables and attributes
 * into a FileLayout, using ERDDAP type names and attribute texts. erddapDatasetXml merges the
 * layouts of all files, keeping each variable once as first met. It also finds each file's station
 * variable by cf_role, assigns destination names and IOOS categories, and writes the XML with the
 * station variables first. exportDataset groups the input files into deployments, checks every
 * output name, writes each deployment's NetCDF file, and then writes the fragment through
 * OutputFile and commits it.
 */
#include "export/ErddapDataset.h"

#include <netcdf.h>

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <charconv>
#include <cmath>
#include <functional>
#include <type_traits>
#include <vector>

#include "core/Error.h"
#include "core/OutputFile.h"
#include "core/Platform.h"

namespace kvr {

namespace {
struct Attribute {
    QString name;
    QString type;  // ERDDAP's: empty for text, "double", "intList", ...
    QString value;
};

struct Variable {
    QString name;
    QString dataType;
    bool alongRows = false;  // a sample of the series; otherwise the station's
    QList<Attribute> attributes;

    // Linear search where the first attribute of that name wins. An absent attribute gives an
    // empty string, which callers treat the same as an empty value.
    QString attribute(const char* name) const
    {
        for (const Attribute& a : attributes)
            if (a.name == QLatin1String(name)) return a.value;
        return {};
    }
};

// One file as ERDDAP will see it, with variables and global attributes both in the file's own
// order.
struct FileLayout {
    QList<Variable> variables;
    QList<Attribute> globals;
    QStringList timeseriesVariables;  // the file's cdm_timeseries_variables, when it names them
};

// ERDDAP's name of a NetCDF type; empty for one it does not take.
QString erddapType(nc_type type)
{
    // NC_CHAR and NC_STRING both map to String. Compound, enum, opaque and vlen types fall to
    // default, which makes layout throw for a variable and makes attributes skip an attribute.
    switch (type) {
        case NC_BYTE: return QStringLiteral("byte");
        case NC_UBYTE: return QStringLiteral("ubyte");
        case NC_SHORT: return QStringLiteral("short");
        case NC_USHORT: return QStringLiteral("ushort");
        case NC_INT: return QStringLiteral("int");
        case NC_UINT: return QStringLiteral("uint");
        case NC_INT64: return QStringLiteral("long");
        case NC_UINT64: return QStringLiteral("ulong");
        case NC_FLOAT: return QStringLiteral("float");
        case NC_DOUBLE: return QStringLiteral("double");
        case NC_CHAR:
        case NC_STRING: return QStringLiteral("String");
        default: return {};
    }
}

// Gives the shortest text that reads back as v, via std::to_chars. NaN is spelled NaN instead of
// to_chars's lower-case form.
template <typename T>
QString numberText(T v)
{
    if constexpr (std::is_floating_point_v<T>)
        if (std::isnan(v)) return QStringLiteral("NaN");
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, r.ptr - buf);
}

// Owns one NetCDF handle opened for reading. Copying is deleted so the handle is closed exactly
// once, and every library status goes through check, which throws Error naming the file.
class NcReader {
public:
    // If nc_open fails, check throws out of the constructor, so no destructor runs and id_ stays
    // -1.
    explicit NcReader(const QString& path) : path_(path)
    {
        check(nc_open(platform::fileNameBytes(path).constData(), NC_NOWRITE, &id_));
    }
    ~NcReader()
    {
        if (id_ >= 0) nc_close(id_);
    }
    NcReader(const NcReader&) = delete;
    NcReader& operator=(const NcReader&) = delete;

    FileLayout layout() const
    {
        FileLayout out;
        // nc_inq reports -1 for unlimited when the file has no unlimited dimension; then no
        // dimension id matches and every variable counts as a station variable.
        int dims = 0, vars = 0, globals = 0, unlimited = -1;
        check(nc_inq(id_, &dims, &vars, &globals, &unlimited));
        out.globals = attributes(NC_GLOBAL, globals);
        for (int v = 0; v < vars; ++v) {
            char name[NC_MAX_NAME + 1] = {};
            nc_type type = 0;
            int rank = 0, count = 0;
            check(nc_inq_var(id_, v, name, &type, &rank, nullptr, &count));
            // Holds at least one slot so that data() is valid for a scalar (rank 0) variable, for
            // which nc_inq_vardimid writes nothing.
            std::vector<int> dimIds(size_t(std::max(rank, 1)));
            check(nc_inq_vardimid(id_, v, dimIds.data()));
            Variable var;
            var.name = QString::fromUtf8(name);
            var.dataType = erddapType(type);
            if (var.dataType.isEmpty())
                throw Error(
                    QStringLiteral("\"%1\": the variable %2 is of a type ERDDAP does not take.").arg(path_, var.name));
            // A variable is along rows when any of its dimensions is the unlimited one. For
            // example, temp(obs) with obs unlimited is along rows, while station_name(name_strlen)
            // with a fixed dimension is not.
            for (int d = 0; d < rank; ++d) var.alongRows = var.alongRows || dimIds[size_t(d)] == unlimited;
            var.attributes = attributes(v, count);
            out.variables.append(var);
        }
        // Takes the file's own list: "station, lat, lon" gives station, lat and lon. Empty pieces
        // from doubled commas are dropped.
        for (const Attribute& a : out.globals)
            if (a.name == QLatin1String("cdm_timeseries_variables"))
                for (const QString& name : a.value.split(QLatin1Char(','), Qt::SkipEmptyParts))
                    out.timeseriesVariables.append(name.trimmed());
        return out;
    }

private:
    // Reads count attributes of var (or NC_GLOBAL) in file order. Text attributes get an empty
    // type; numeric ones get ERDDAP's type name.
    QList<Attribute> attributes(int var, int count) const
    {
        QList<Attribute> out;
        for (int i = 0; i < count; ++i) {
            char name[NC_MAX_NAME + 1] = {};
            check(nc_inq_attname(id_, var, i, name));
            nc_type type = 0;
            size_t length = 0;
            check(nc_inq_att(id_, var, name, &type, &length));
            Attribute a{QString::fromUtf8(name), {}, {}};
            if (type == NC_CHAR) {
                // For NC_CHAR, length from nc_inq_att is the number of characters, so the buffer
                // fits the text exactly.
                QByteArray text(qsizetype(length), '\0');
                check(nc_get_att_text(id_, var, name, text.data()));
                // A C writer's text may end in its terminating zero.
                while (text.endsWith('\0')) text.chop(1);
                a.value = QString::fromUtf8(text);
            } else if (type == NC_STRING) {
                // One char* per string. The library allocates them, and nc_free_string releases
                // them once they are copied into QStrings.
                std::vector<char*> texts(length);
                check(nc_get_att_string(id_, var, name, texts.data()));
                QStringList parts;
                for (char* t : texts) parts.append(QString::fromUtf8(t ? t : ""));
                nc_free_string(length, texts.data());
                // The strings of one NC_STRING attribute become a single value joined by line
                // feeds.
                a.value = parts.join(QLatin1Char('\n'));
            } else {
                a.type = erddapType(type);
                if (a.type.isEmpty()) continue;  // nothing ERDDAP could take
                QStringList parts;
                // Both float and double are read as double. A float is narrowed back before
                // printing, which is exact, so its shortest text is the float's: 0.1f gives 0.1,
                // not 0.100000001490116.
                if (type == NC_FLOAT || type == NC_DOUBLE) {
                    std::vector<double> values(length);
                    check(nc_get_att_double(id_, var, name, values.data()));
                    for (const double v : values) parts.append(type == NC_FLOAT ? numberText(float(v)) : numberText(v));
                } else {
                    // Every integer type is read through long long and printed in decimal.
                    std::vector<long long> values(length);
                    check(nc_get_att_longlong(id_, var, name, values.data()));
                    for (const long long v : values) parts.append(numberText(v));
                }
                // A single value keeps the plain type, such as "double". Three values 1, 2 and 3
                // give type "doubleList" and value "1 2 3".
                if (length != 1) a.type += QStringLiteral("List");
                a.value = parts.join(QLatin1Char(' '));
            }
            out.append(a);
        }
        return out;
    }
    void check(int status) const
    {
        if (status != NC_NOERR)
            throw Error(QStringLiteral("Cannot read the NetCDF file \"%1\": %2.")
                            .arg(path_, QString::fromUtf8(nc_strerror(status))));
    }

    QString path_;
    int id_ = -1;
};

// The name ERDDAP gives a variable: its special names for the position and time, which it
// recognises by them alone.
QString destinationName(const Variable& v)
{
    // The standard_name decides, not the variable's name. A variable LAT with standard_name
    // latitude becomes latitude, while one named lat without that standard_name stays lat.
    const QString standardName = v.attribute("standard_name");
    for (const char* special : {"time", "latitude", "longitude", "depth", "altitude"})
        if (standardName == QLatin1String(special)) return standardName;
    return v.name;
}

// ERDDAP asks every variable for one of its IOOS categories.
QString ioosCategory(const Variable& v, const QString& destination)
{
    // The checks run in order and the first match wins: time and position by destination, then any
    // variable with a cf_role, then quality flags, then parts of standard_name.
    if (destination == QLatin1String("time")) return QStringLiteral("Time");
    if (QStringList{QStringLiteral("latitude"), QStringLiteral("longitude"), QStringLiteral("depth"),
                    QStringLiteral("altitude")}
            .contains(destination))
        return QStringLiteral("Location");
    if (!v.attribute("cf_role").isEmpty()) return QStringLiteral("Identifier");
    const QString s = v.attribute("standard_name");
    // A QARTOD flag names its quantity only in its variable's name.
    if (s.endsWith(QLatin1String("quality_flag"))) return QStringLiteral("Quality");
    // These are substring tests in table order. sea_water_temperature gives Temperature,
    // sea_water_electrical_conductivity gives Salinity, and a name that holds two parts takes the
    // earlier row.
    const struct {
        const char* part;
        const char* category;
    } categories[] = {
        {"temperature", "Temperature"},       {"salinity", "Salinity"},
        {"conductivity", "Salinity"},         {"pressure", "Pressure"},
        {"sea_water_speed", "Currents"},      {"velocity", "Currents"},
        {"density", "Physical Oceanography"}, {"sound", "Physical Oceanography"},
    };
    for (const auto& c : categories)
        if (s.contains(QLatin1String(c.part))) return QLatin1String(c.category);
    // Reached with no standard_name, or with one that matches no row.
    return QStringLiteral("Unknown");
}

// XML 1.0 takes no control characters but tab and line ends.
QString xmlText(const QString& text)
{
    QString clean = text;
    // The copy is changed in place through the reference: a vertical tab (0x0B) becomes a space,
    // while tab, LF and CR stay. toHtmlEscaped then escapes &, <, > and the double quote, so the
    // result can stand in element text or attribute values.
    for (QChar& c : clean)
        if (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            c = QLatin1Char(' ');
    return clean.toHtmlEscaped();
}

// Writes one <att> line. The type attribute appears only for numeric attributes, since text ones
// have an empty type.
void appendAttribute(QString& out, const QString& indent, const Attribute& a)
{
    out += indent + QStringLiteral("<att name=\"%1\"").arg(xmlText(a.name));
    if (!a.type.isEmpty()) out += QStringLiteral(" type=\"%1\"").arg(a.type);
    out += QLatin1Char('>') + xmlText(a.value) + QStringLiteral("</att>\n");
}

// Letters, digits and underscores, starting with a letter: what ERDDAP takes as a dataset's id.
QString datasetId(const QString& wanted)
{
    QString id;
    // Each character that is not an ASCII letter or digit becomes one underscore, so "Bay 7-North"
    // becomes "Bay_7_North".
    for (const QChar c : wanted) id += c.isLetterOrNumber() && c.unicode() < 128 ? c : QLatin1Char('_');
    // An id that is empty or starts with a digit or underscore gets kvr_ in front, so "7-North"
    // becomes "kvr_7_North".
    if (id.isEmpty() || !id.front().isLetter()) id.prepend(QLatin1String("kvr_"));
    return id;
}

QString globalValue(const QList<Attribute>& globals, const char* name)
{
    for (const Attribute& a : globals)
        if (a.name == QLatin1String(name)) return a.value;
    return {};
}
}  // namespace

// Sets are keyed by their first file's absolute name, so a later file whose set starts with the
// same file adds nothing. Each set keeps the position of the file that first led to it.
QList<QStringList> deploymentSets(const QStringList& files)
{
    QList<QStringList> out;
    QSet<QString> taken;
    for (const QString& file : files) {
        const QStringList set = numberedSet(file);
        const QString key = platform::absoluteFileName(set.first());
        if (taken.contains(key)) continue;
        taken.insert(key);
        out.append(set);
    }
    return out;
}

// The name comes from the first file's name plus .nc, so data.001 with folder out gives
// out/data.001.nc. First files of the same name in different folders therefore map to one name,
// which exportDataset refuses.
QString datasetMemberName(const QString& folder, const QString& firstFile)
{
    return QDir(folder).filePath(QFileInfo(firstFile).fileName() + QStringLiteral(".nc"));
}

ErddapFragment erddapDatasetXml(const QStringList& netCdfFiles, const QString& folder, const DeploymentRecord& record)
{
    if (netCdfFiles.isEmpty()) throw Error(QStringLiteral("A dataset needs at least one NetCDF file."));
    QList<Variable> variables;  // each once, the first file's description of it
    QStringList stationNames;   // the station's variables, by source name, in order met
    // Only the last file's globals are kept, matching metadataFrom last below. They only decide
    // which record keys are reported missing.
    QList<Attribute> lastGlobals;
    for (const QString& file : netCdfFiles) {
        // Each file is opened, read and closed in turn, and a read failure throws out naming that
        // file.
        const FileLayout layout = NcReader(file).layout();
        QString station;
        QStringList fileStation;
        for (const Variable& v : layout.variables) {
            // The station variable is the first variable in file order with any cf_role.
            if (!v.attribute("cf_role").isEmpty() && station.isEmpty()) station = v.name;
            // Without other information, a file's station variables are those that do not use the
            // unlimited dimension.
            if (!v.alongRows) fileStation.append(v.name);
            bool known = false;
            // Variables are matched by source name only. A later file's variable of the same name
            // keeps the first file's type and attributes.
            for (const Variable& w : variables) known = known || w.name == v.name;
            if (!known) variables.append(v);
        }
        if (station.isEmpty())
            throw Error(QStringLiteral("\"%1\" has no variable with cf_role timeseries_id: ERDDAP cannot tell its "
                                       "station.")
                            .arg(file));
        // The file's own cdm_timeseries_variables, when present, replace the guess from
        // dimensions. Either way the station variable moves to the front, so [lat, station, lon]
        // becomes [station, lat, lon].
        if (!layout.timeseriesVariables.isEmpty()) fileStation = layout.timeseriesVariables;
        fileStation.removeAll(station);
        fileStation.prepend(station);
        // Takes the union over all files in first-met order, without duplicates.
        for (const QString& name : fileStation)
            if (!stationNames.contains(name)) stationNames.append(name);
        lastGlobals = layout.globals;
    }

    QStringList destinations;
    QString timeSource;
    // A variable whose destination is already taken falls back to its source name. Two variables
    // with standard_name time therefore give time and the second one's own name. timeSource is the
    // source of the variable whose destination is time, and stays empty when there is none.
    for (const Variable& v : variables) {
        QString d = destinationName(v);
        if (destinations.contains(d)) d = v.name;
        if (d == QLatin1String("time")) timeSource = v.name;
        destinations.append(d);
    }
    // A name that is not among the variables, such as one listed only in a file's
    // cdm_timeseries_variables, stays as given.
    auto destinationOf = [&](const QString& source) {
        for (qsizetype i = 0; i < variables.size(); ++i)
            if (variables[i].name == source) return destinations[i];
        return source;
    };
    QStringList stationDestinations;
    for (const QString& name : stationNames) stationDestinations.append(destinationOf(name));

    ErddapFragment out;
    // Those the files' last (ERDDAP's metadata) does not give, where the record does; a title and
    // summary of the whole campaign rather than of one file.
    QList<Attribute> globals = {
        {QStringLiteral("cdm_data_type"), {}, QStringLiteral("TimeSeries")},
        {QStringLiteral("cdm_timeseries_variables"), {}, stationDestinations.join(QStringLiteral(", "))},
        {QStringLiteral("subsetVariables"), {}, stationDestinations.join(QStringLiteral(", "))},
        {QStringLiteral("sourceUrl"), {}, QStringLiteral("(local files)")},
    };
    // The folder's last path component feeds the default title and id: /data/cruise/ cleans to
    // /data/cruise and gives cruise.
    const QString folderName = QFileInfo(QDir::cleanPath(platform::absoluteFileName(folder))).fileName();
    const QString defaultTitle =
        QStringLiteral("Instrument time series of %1 deployments (%2)").arg(netCdfFiles.size()).arg(folderName);
    // For each key the record's value wins, then the fallback. Title and summary always have a
    // fallback, so only institution, infoUrl and license can be left without a value here.
    const struct {
        RecordKey key;
        const char* name;
        QString fallback;
    } wanted[] = {
        {RecordKey::Title, "title", defaultTitle},
        {RecordKey::Summary, "summary",
         QStringLiteral("Every sample of the deployments' data files, one NetCDF file per deployment.")},
        {RecordKey::Institution, "institution", {}},
        {RecordKey::InfoUrl, "infoUrl", {}},
        {RecordKey::License, "license", {}},
    };
    for (const auto& w : wanted) {
        const QString name = QLatin1String(w.name);
        if (record.has(w.key))
            globals.append({name, {}, record.value(w.key)});
        else if (!w.fallback.isEmpty())
            globals.append({name, {}, w.fallback});
        else if (globalValue(lastGlobals, w.name).isEmpty() && w.key != RecordKey::License)
            out.missing.append(name);
    }

    const QString id = datasetId(record.has(RecordKey::Id) ? record.value(RecordKey::Id) : folderName);
    // cleanPath drops a trailing slash (except for the root), and the next line adds it back so
    // fileDir ends in one.
    QString dir = QDir::cleanPath(platform::absoluteFileName(folder));
    if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');

    QString xml;
    // A comment may not hold "--".
    xml += QStringLiteral("<!-- %1 deployments written by kvr export as a dataset: paste into ERDDAP's datasets.xml.")
               .arg(netCdfFiles.size());
    // The missing keys are joined into phrases such as "institution and infoUrl".
    if (!out.missing.isEmpty())
        xml += QStringLiteral(" ERDDAP also needs %1: add them to the addAttributes below.")
                   .arg(out.missing.join(QStringLiteral(" and ")));
    xml += QStringLiteral(" -->\n");
    // id holds only ASCII letters, digits and underscores, so it needs no escaping.
    xml += QStringLiteral("<dataset type=\"EDDTableFromNcCFFiles\" datasetID=\"%1\" active=\"true\">\n").arg(id);
    const QString in1 = QStringLiteral("    "), in2 = in1 + in1, in3 = in2 + in1;
    auto element = [&](const QString& indent, const char* name, const QString& value) {
        xml += indent + QStringLiteral("<%1>%2</%1>\n").arg(QLatin1String(name), xmlText(value));
    };
    // 10080 minutes is 7 × 24 × 60, i.e. one week.
    element(in1, "reloadEveryNMinutes", QStringLiteral("10080"));
    element(in1, "fileDir", dir);
    // Any file ending in .nc directly in fileDir matches, not only the ones this export wrote.
    element(in1, "fileNameRegex", QStringLiteral(".*\\.nc"));
    element(in1, "recursive", QStringLiteral("false"));
    element(in1, "metadataFrom", QStringLiteral("last"));
    // Files are sorted by the station variable, then by time. With no time variable, timeSource is
    // empty and trimmed removes the trailing space.
    element(in1, "sortFilesBySourceNames", (stationNames.first() + QLatin1Char(' ') + timeSource).trimmed());
    element(in1, "fileTableInMemory", QStringLiteral("false"));
    xml += in1 + QStringLiteral("<addAttributes>\n");
    for (const Attribute& a : globals) appendAttribute(xml, in2, a);
    xml += in1 + QStringLiteral("</addAttributes>\n");

    // The station's variables first, as ERDDAP lists a time series.
    QList<qsizetype> order;
    // A station name that is not among the variables adds nothing. The remaining variables follow
    // in first-met order.
    for (const QString& name : stationNames)
        for (qsizetype i = 0; i < variables.size(); ++i)
            if (variables[i].name == name) order.append(i);
    for (qsizetype i = 0; i < variables.size(); ++i)
        if (!order.contains(i)) order.append(i);
    for (const qsizetype i : order) {
        const Variable& v = variables[i];
        xml += in1 + QStringLiteral("<dataVariable>\n");
        element(in2, "sourceName", v.name);
        element(in2, "destinationName", destinations[i]);
        element(in2, "dataType", v.dataType);
        xml += in2 + QStringLiteral("<addAttributes>\n");
        // ioos_category is written first, ahead of the variable's own attributes.
        appendAttribute(xml, in3, {QStringLiteral("ioos_category"), {}, ioosCategory(v, destinations[i])});
        // The library's own (_FillValue, _ChunkSizes) ERDDAP reads from the files; coordinates
        // name the files' variables, which ERDDAP renames and describes anew.
        for (const Attribute& a : v.attributes)
            if (!a.name.startsWith(QLatin1Char('_')) && a.name != QLatin1String("coordinates"))
                appendAttribute(xml, in3, a);
        xml += in2 + QStringLiteral("</addAttributes>\n");
        xml += in1 + QStringLiteral("</dataVariable>\n");
    }
    xml += QStringLiteral("</dataset>\n");
    out.xml = xml.toUtf8();
    return out;
}

DatasetExport exportDataset(const QStringList& files, const QString& folder, const ExportOptions& options,
                            QList<std::pair<QString, DataReadReport>>& reports,
                            const std::function<void(const QString&)>& onWritten)
{
    // Only NetCDF output is accepted.
    if (options.format != ExportFormat::NetCdf)
        throw Error(QStringLiteral("A dataset for a server is written as NetCDF."));
    const QList<QStringList> sets = deploymentSets(files);
    DatasetExport out;
    out.fragment = QDir(folder).filePath(datasetFragmentName());
    // Every name is checked before the first file is read.
    for (const QStringList& set : sets) {
        const QString name = datasetMemberName(folder, set.first());
        // Duplicates are refused before anything is written; for example, a/data.001 and
        // b/data.001 both map to folder/data.001.nc.
        if (out.netCdfFiles.contains(name))
            throw Error(QStringLiteral("Two deployments would both be written as \"%1\"; export them into folders of "
                                       "their own.")
                            .arg(name));
        out.netCdfFiles.append(name);
    }
    if (platform::entryKind(folder) == platform::EntryKind::Missing && !QDir().mkpath(folder))
        throw Error(QStringLiteral("Cannot create the folder \"%1\".").arg(folder));
    // Every target, the fragment included, is checked against options.overwrite before the first
    // deployment is written.
    for (const QString& name : out.netCdfFiles + QStringList{out.fragment}) checkExportTarget(name, options.overwrite);

    // sets and netCdfFiles were built in the same order, so index i pairs each set with its own
    // output name.
    for (qsizetype i = 0; i < sets.size(); ++i) {
        exportFiles(sets[i], out.netCdfFiles[i], options, reports);
        if (onWritten) onWritten(out.netCdfFiles[i]);
    }
    // The fragment is read back from the files just written, so it describes what exportFiles
    // produced.
    const ErddapFragment fragment = erddapDatasetXml(out.netCdfFiles, folder, options.record);
    out.missing = fragment.missing;
    OutputFile file;
    file.open(out.fragment, {options.overwrite, {}}).orThrow();
    // A short write or a failed flush throws before commit, and onWritten hears of the fragment
    // only after commit succeeds.
    if (file.device().write(fragment.xml) != fragment.xml.size() || !file.flush())
        throw Error(QStringLiteral("Cannot write \"%1\": %2.").arg(out.fragment, file.writeError()));
    file.commit().orThrow();
    if (onWritten) onWritten(out.fragment);
    return out;
}

}  // namespace kvr
