#include "export/DeploymentExport.h"

#include <netcdf.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "core/Error.h"
#include "core/Families.h"
#include "core/SafeFile.h"
#include "export/CfChannels.h"

namespace kvr {

namespace {
// Days since 01/01/1970 to the civil date (proleptic Gregorian), without a calendar object per
// row: exports write millions of times.
void civilFromDays(qint64 z, int& y, int& m, int& d)
{
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

void appendIsoUtc(QByteArray& out, double seconds)
{
    const qint64 ms = std::llround(seconds * 1000.0);
    const qint64 day = ms >= 0 ? ms / 86400000 : -((-ms + 86400000 - 1) / 86400000);
    qint64 rest = ms - day * 86400000;
    int y, m, d;
    civilFromDays(day, y, m, d);
    char buf[40];
    const int hh = int(rest / 3600000), mm = int(rest / 60000 % 60), ss = int(rest / 1000 % 60),
              frac = int(rest % 1000);
    int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", y, m, d, hh, mm, ss);
    if (frac) n += std::snprintf(buf + n, sizeof buf - size_t(n), ".%03d", frac);
    buf[n++] = 'Z';
    out.append(buf, n);
}

void appendNumber(QByteArray& out, double v)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr - buf);
}

// The output path's checks before anything is written, then the write under a temporary name
// beside it, put in place only when write returned.
template <typename Write>
void writeInPlace(const QString& path, bool overwrite, Write write)
{
    checkExportTarget(path, overwrite);
    QFile temp;
    createTemporaryBeside(temp, path).orThrow();
    const QString tempName = temp.fileName();
    try {
        write(temp);
        if (temp.isOpen()) temp.close();
        commitFile(tempName, path).orThrow();
    } catch (...) {
        temp.close();
        QFile::remove(tempName);
        throw;
    }
}

void writeCsv(const DeploymentData& data, QFile& file, const ExportOptions& options)
{
    QByteArray out;
    out.reserve(1 << 20);
    out += "time (UTC)";
    for (int c = 0; c < data.channelCount(); ++c) {
        out += ',';
        out += data.captions[c].toUtf8();
        if (!data.units[c].isEmpty()) out += " (" + data.units[c].toUtf8() + ')';
    }
    out += '\n';
    auto flush = [&] {
        if (file.write(out) != out.size())
            throw Error(QStringLiteral("Cannot write \"%1\": %2.").arg(file.fileName(), file.errorString()));
        out.clear();
    };
    for (qsizetype r = 0; r < data.rowCount(); ++r) {
        appendIsoUtc(out, utcSeconds(data.times[size_t(r)], options.utcOffsetHours));
        for (const auto& column : data.values) {
            out += ',';
            if (!std::isnan(column[size_t(r)])) appendNumber(out, column[size_t(r)]);
        }
        out += '\n';
        if (out.size() > (1 << 20) - 4096) flush();
    }
    flush();
    if (!file.flush()) throw Error(QStringLiteral("Cannot write \"%1\": %2.").arg(file.fileName(), file.errorString()));
}

class NcFile {
public:
    NcFile(const QString& path) : path_(path)
    {
        check(nc_create(QFile::encodeName(path).constData(), NC_CLOBBER | NC_NETCDF4 | NC_CLASSIC_MODEL, &id_));
    }
    ~NcFile()
    {
        if (id_ >= 0) nc_close(id_);
    }
    int id() const { return id_; }
    void check(int status) const
    {
        if (status != NC_NOERR)
            throw Error(QStringLiteral("Cannot write the NetCDF file \"%1\": %2.")
                            .arg(path_, QString::fromUtf8(nc_strerror(status))));
    }
    void text(int var, const char* name, const QString& value) const
    {
        const QByteArray v = value.toUtf8();
        check(nc_put_att_text(id_, var, name, size_t(v.size()), v.constData()));
    }
    void number(int var, const char* name, double value) const
    {
        check(nc_put_att_double(id_, var, name, NC_DOUBLE, 1, &value));
    }
    int variable(const char* name, nc_type type, std::initializer_list<int> dims) const
    {
        int var = -1;
        const std::vector<int> d(dims);
        check(nc_def_var(id_, name, type, int(d.size()), d.data(), &var));
        return var;
    }
    void close()
    {
        const int id = id_;
        id_ = -1;
        check(nc_close(id));
    }

private:
    QString path_;
    int id_ = -1;
};

QString isoText(double seconds)
{
    QByteArray out;
    appendIsoUtc(out, seconds);
    return QString::fromLatin1(out);
}

void writeNetCdf(const DeploymentData& data, const QString& path, const ExportOptions& options)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const FamilyInfo& family = familyInfo(data.family);
    const QString familyName = QLatin1String(family.caption);
    const QString sourceName = QFileInfo(data.fileName).fileName();
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    const QString instrumentId =
        data.serialNumber.isEmpty()
            ? QLatin1String(family.code) + QLatin1Char(' ') + QFileInfo(sourceName).completeBaseName()
            : QLatin1String(family.code) + QStringLiteral(" SN ") + data.serialNumber;

    NcFile nc(path);
    const size_t rows = size_t(data.rowCount());
    int timeDim = -1, nameDim = -1;
    nc.check(nc_def_dim(nc.id(), "time", rows > 0 ? rows : NC_UNLIMITED, &timeDim));
    const QByteArray id = instrumentId.toUtf8();
    nc.check(nc_def_dim(nc.id(), "name_strlen", size_t(id.size()), &nameDim));

    QStringList taken = {QStringLiteral("time"), QStringLiteral("instrument"), QStringLiteral("lat"),
                         QStringLiteral("lon"), QStringLiteral("depth")};
    QString coordinates;
    QStringList timeseriesVariables = {QStringLiteral("instrument")};
    auto scalar = [&](const char* name, double value, const char* standardName, const char* units, const char* axis) {
        const int v = nc.variable(name, NC_DOUBLE, {});
        nc.text(v, "standard_name", QLatin1String(standardName));
        nc.text(v, "long_name", QLatin1String(standardName));
        nc.text(v, "units", QLatin1String(units));
        nc.text(v, "axis", QLatin1String(axis));
        if (std::strcmp(name, "depth") == 0) nc.text(v, "positive", QStringLiteral("down"));
        coordinates += QLatin1String(name) + QLatin1Char(' ');
        timeseriesVariables.append(QLatin1String(name));
        return std::pair(v, value);
    };

    const int timeVar = nc.variable("time", NC_DOUBLE, {timeDim});
    nc.text(timeVar, "standard_name", QStringLiteral("time"));
    nc.text(timeVar, "long_name", QStringLiteral("time"));
    nc.text(timeVar, "units", QStringLiteral("seconds since 1970-01-01 00:00:00 UTC"));
    nc.text(timeVar, "calendar", QStringLiteral("standard"));
    nc.text(timeVar, "axis", QStringLiteral("T"));
    nc.text(timeVar, "comment",
            QStringLiteral("the instrument's clock shifted by %1 hours to UTC")
                .arg(QString::fromLatin1(shortestNumberText(-options.utcOffsetHours))));

    std::vector<std::pair<int, double>> scalars;
    if (options.latitude) scalars.push_back(scalar("lat", *options.latitude, "latitude", "degrees_north", "Y"));
    if (options.longitude) scalars.push_back(scalar("lon", *options.longitude, "longitude", "degrees_east", "X"));
    if (options.depth) scalars.push_back(scalar("depth", *options.depth, "depth", "m", "Z"));

    const int idVar = nc.variable("instrument", NC_CHAR, {nameDim});
    nc.text(idVar, "cf_role", QStringLiteral("timeseries_id"));
    nc.text(idVar, "long_name", QStringLiteral("instrument identifier"));
    coordinates += QStringLiteral("instrument");

    std::vector<int> channelVars;
    for (int c = 0; c < data.channelCount(); ++c) {
        CfChannel cf = cfChannel(data.captions[c], data.units[c]);
        QString name = cf.name;
        for (int k = c + 1; taken.contains(name); ++k) name = cf.name + QLatin1Char('_') + QString::number(k);
        taken.append(name);
        const int v = nc.variable(name.toLatin1().constData(), NC_DOUBLE, {timeDim});
        nc.check(nc_put_att_double(nc.id(), v, "_FillValue", NC_DOUBLE, 1, &nan));
        nc.text(v, "long_name", cf.longName);
        nc.text(v, "units", cf.units);
        if (!cf.standardName.isEmpty()) nc.text(v, "standard_name", cf.standardName);
        nc.text(v, "instrument_caption", data.captions[c]);
        nc.text(v, "instrument_units", data.units[c]);
        nc.text(v, "coordinates", QStringLiteral("time ") + coordinates);
        channelVars.push_back(v);
    }

    const int g = NC_GLOBAL;
    nc.text(g, "Conventions", QStringLiteral("CF-1.8, ACDD-1.3"));
    nc.text(g, "featureType", QStringLiteral("timeSeries"));
    nc.text(g, "cdm_data_type", QStringLiteral("TimeSeries"));
    nc.text(g, "cdm_timeseries_variables", timeseriesVariables.join(QLatin1Char(',')));
    nc.text(g, "title", QStringLiteral("%1 time series from %2").arg(familyName, sourceName));
    nc.text(g, "summary",
            QStringLiteral("Every sample of the %1 data file %2, as recorded.").arg(familyName, sourceName));
    nc.text(g, "instrument", familyName);
    nc.text(g, "instrument_family", familyName);
    nc.text(g, "instrument_family_code", QLatin1String(family.code));
    if (!data.serialNumber.isEmpty()) nc.text(g, "instrument_serial_number", data.serialNumber);
    nc.text(g, "source", QStringLiteral("%1 data file").arg(familyName));
    nc.text(g, "source_file", sourceName);
    nc.text(g, "date_created", now);
    nc.text(g, "history", now + QStringLiteral(" ") + options.history);
    nc.number(g, "instrument_clock_utc_offset_hours", options.utcOffsetHours);
    if (rows > 0) {
        nc.text(g, "time_coverage_start", isoText(utcSeconds(data.times.front(), options.utcOffsetHours)));
        nc.text(g, "time_coverage_end", isoText(utcSeconds(data.times.back(), options.utcOffsetHours)));
    }
    if (options.latitude) {
        nc.number(g, "geospatial_lat_min", *options.latitude);
        nc.number(g, "geospatial_lat_max", *options.latitude);
    }
    if (options.longitude) {
        nc.number(g, "geospatial_lon_min", *options.longitude);
        nc.number(g, "geospatial_lon_max", *options.longitude);
    }
    if (options.depth) {
        nc.number(g, "geospatial_vertical_min", *options.depth);
        nc.number(g, "geospatial_vertical_max", *options.depth);
        nc.text(g, "geospatial_vertical_positive", QStringLiteral("down"));
    }
    nc.check(nc_enddef(nc.id()));

    nc.check(nc_put_var_text(nc.id(), idVar, id.constData()));
    for (const auto& [v, value] : scalars) nc.check(nc_put_var_double(nc.id(), v, &value));
    if (rows > 0) {
        std::vector<double> utc(rows);
        for (size_t r = 0; r < rows; ++r) utc[r] = utcSeconds(data.times[r], options.utcOffsetHours);
        nc.check(nc_put_var_double(nc.id(), timeVar, utc.data()));
        for (size_t c = 0; c < channelVars.size(); ++c)
            nc.check(nc_put_var_double(nc.id(), channelVars[c], data.values[c].data()));
    }
    nc.close();
}
}  // namespace

void checkExportTarget(const QString& path, bool overwrite)
{
    const QFileInfo info(path);
    if (!overwrite && (info.exists() || info.isSymLink()))
        throw Error(QStringLiteral("\"%1\" exists and is not replaced; --overwrite replaces it.").arg(path));
    checkReplaceable(path).orThrow();
}

QString isoUtcText(double seconds) { return isoText(seconds); }

QByteArray shortestNumberText(double v)
{
    QByteArray out;
    appendNumber(out, v);
    return out;
}

QString defaultExportName(const QString& source, ExportFormat format)
{
    return source + (format == ExportFormat::NetCdf ? QStringLiteral(".nc") : QStringLiteral(".csv"));
}

void exportDeployment(const DeploymentData& data, const QString& path, const ExportOptions& options)
{
    if (!isValidFamily(data.family))
        throw Error(QStringLiteral("\"%1\" is not a data file of a known instrument family.").arg(data.fileName));
    writeInPlace(path, options.overwrite, [&](QFile& temp) {
        if (options.format == ExportFormat::Csv) {
            writeCsv(data, temp, options);
        } else {
            const QString name = temp.fileName();
            temp.close();
            writeNetCdf(data, name, options);
        }
    });
}

}  // namespace kvr
