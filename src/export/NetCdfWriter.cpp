#include "export/NetCdfWriter.h"

#include <hdf5.h>
#include <netcdf.h>

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/Error.h"
#include "core/Families.h"
#include "core/OutputFile.h"
#include "core/Platform.h"
#include "export/CfChannels.h"
#include "export/ExportQc.h"

namespace kvr {

namespace {
// The HDF5 library under NetCDF prints its whole error stack to standard error at every
// failure, and its setting is per thread: each thread that writes turns it off, the program's
// own message says what failed.
void quietHdf5()
{
    // Nor does the library clean up as the process ends: a file let go after a failed write
    // (see NcFile) would crash it there. Files are closed before.
    static const bool noCleanUp = H5dont_atexit() >= 0;
    thread_local const bool quiet = H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr) >= 0;
    Q_UNUSED(noCleanUp);
    Q_UNUSED(quiet);
}

class NcFile {
public:
    // file: where the library writes; shownName: the name the operator knows it by.
    NcFile(const QString& file, const QString& shownName) : file_(file), path_(shownName)
    {
        quietHdf5();
        errno = 0;
        // A block fills a chunk, which is to go to the file at once: a chunk cache would hold
        // every chunk of the file until it is closed. (The library's setting for the variables
        // it creates next; per variable it comes too late.)
        check(nc_set_chunk_cache(0, 0, 1.0f));
        check(nc_create(platform::fileNameBytes(file).constData(), NC_CLOBBER | NC_NETCDF4 | NC_CLASSIC_MODEL, &id_));
    }
    // A file that was not finished is abandoned: a close would first write out what the
    // library holds, fail as before and leave the file open in the library, which then
    // crashes as the process ends.
    ~NcFile()
    {
        if (id_ >= 0) abandon();
    }
    int id() const { return id_; }
    // The library says only "HDF error" when the disk is full: the system's reason, when a
    // call since the last clearing of errno left one, says what to do about it.
    void check(int status) const
    {
        if (status == NC_NOERR) return;
        failed_ = true;
        QString reason = QString::fromUtf8(nc_strerror(status));
        if (status < 0 && errno != 0)
            reason += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
        throw Error(QStringLiteral("Cannot write the NetCDF file \"%1\": %2.").arg(path_, reason));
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
        const int status = nc_close(id_);
        if (status != NC_NOERR) {
            const int error = errno;  // the reason, for check
            abandon();
            errno = error;
        }
        id_ = -1;
        check(status);
    }

private:
    // A file that is not finished is not wanted. After a failed write the library cannot close
    // it: its close writes out what it holds, fails again, and then crashes (at once, or as the
    // process ends). Such a file is let go instead: the library's descriptors of it are pointed
    // at the null device, so that its space comes free once its name is removed.
    void abandon()
    {
        if (failed_)
            platform::detachDescriptors(file_);
        else
            nc_abort(id_);
        id_ = -1;
    }
    QString file_;
    QString path_;
    int id_ = -1;
    mutable bool failed_ = false;  // a call failed: the file cannot be closed
};

// The platform's identifier in station ids and IOOS asset codes: its name in lower case,
// every run of other characters than letters and digits one "-" ("Morro Bay - BS1" gives
// "morro-bay-bs1").
QString platformLabel(const QString& platformName)
{
    QString label;
    for (const QChar c : platformName.toLower()) {
        if (c.unicode() < 128 && c.isLetterOrNumber())
            label += c;
        else if (!label.isEmpty() && !label.endsWith(QLatin1Char('-')))
            label += QLatin1Char('-');
    }
    while (label.endsWith(QLatin1Char('-'))) label.chop(1);
    return label;
}

// Rows go out as they come: the time dimension is unlimited and every variable is stored in
// chunks, so a file of any length is written without holding it; what only the whole file
// tells (its time coverage, the serial number) goes into the global attributes at the end.
//
// The layout is CF's single time series (featureType timeSeries): scalar latitude, longitude
// and depth, a station variable holding the series' id (cf_role timeseries_id) that is also
// the platform variable data centres look for, and an instrument variable; every data
// variable names them in coordinates, platform and instrument. Names are the ones ERDDAP and
// xarray take as the axes: time, latitude, longitude, depth.
class NetCdfWriter : public DeploymentWriter {
public:
    NetCdfWriter(const QString& file, const QString& shownName, const ExportOptions& options, const ExportQc* qc)
        : nc_(file, shownName), options_(options), qc_(qc), utcOffsetHours_(options.utcOffsetHours())
    {
    }

    void append(const DeploymentData& block, const BlockFlags& flags) override
    {
        if (block.rowCount() == 0) return;
        quietHdf5();
        errno = 0;
        define(block);
        const size_t start = rows_, count = size_t(block.rowCount());
        utc_.resize(count);
        for (size_t r = 0; r < count; ++r) utc_[r] = utcSeconds(block.times[r], utcOffsetHours_);
        nc_.check(nc_put_vara_double(nc_.id(), timeVar_, &start, &count, utc_.data()));
        for (size_t c = 0; c < channels_.size(); ++c) {
            const double* values = block.values[c].data();
            if (channels_[c].offset != 0) {
                shifted_.resize(count);
                for (size_t r = 0; r < count; ++r) shifted_[r] = values[r] + channels_[c].offset;
                values = shifted_.data();
            }
            nc_.check(nc_put_vara_double(nc_.id(), channels_[c].var, &start, &count, values));
            if (channels_[c].flagVars.empty()) continue;
            const qc::ChannelFlags& f = flags.at(c);
            for (int k = 0; k < qc::TestCount; ++k)
                putFlags(channels_[c].flagVars[size_t(k)], start, count, f.tests[size_t(k)]);
            putFlags(channels_[c].flagVars.back(), start, count, f.aggregate);
        }
        for (const double t : utc_) {
            if (rows_ > 0 && !(t > latest_)) increasing_ = false;
            earliest_ = rows_ == 0 ? t : std::min(earliest_, t);
            latest_ = rows_ == 0 ? t : std::max(latest_, t);
            ++rows_;
        }
    }

    void finish(const DeploymentData& facts) override
    {
        errno = 0;
        define(facts);
        nc_.check(nc_redef(nc_.id()));
        // CF wants a coordinate variable strictly increasing. Rows that repeat a time or step
        // back (a clock set on deck) stay in the order recorded; time then is a plain variable
        // along a sample dimension, the series' auxiliary coordinate as every variable's
        // "coordinates" says.
        if (!increasing_) nc_.check(nc_rename_dim(nc_.id(), timeDim_, SampleDimension));
        globals(facts);
        nc_.check(nc_enddef(nc_.id()));
        nc_.close();
    }

private:
    struct Channel {
        int var;
        double offset;  // added as written
        QString name;
        QString qualifies;
        std::vector<int> flagVars;  // each test's, then the aggregate; none without flags
        QStringList flagNames;
    };

    // The flag variables' names after the data variable's, and their CF standard names: the
    // tests in the order of allTests, then the aggregate ("_qc_agg" as IOOS names it).
    struct FlagVariable {
        const char* suffix;
        const char* standardName;
    };
    static constexpr FlagVariable flagVariables[qc::TestCount + 1] = {
        {"_qc_gross_range", "gross_range_test_quality_flag"},
        {"_qc_spike", "spike_test_quality_flag"},
        {"_qc_rate_of_change", "rate_of_change_test_quality_flag"},
        {"_qc_flat_line", "flat_line_test_quality_flag"},
        {"_qc_agg", "aggregate_quality_flag"},
    };

    const DeploymentRecord& record() const { return options_.record; }

    // The dimensions and variables, from the file's channels; once.
    void define(const DeploymentData& data)
    {
        if (defined_) return;
        defined_ = true;
        const double nan = std::numeric_limits<double>::quiet_NaN();
        int nameDim = -1;
        nc_.check(nc_def_dim(nc_.id(), "time", NC_UNLIMITED, &timeDim_));
        // The first block holds every row of a short file: its chunks are no longer than it.
        chunkRows_ = size_t(std::clamp<qsizetype>(data.rowCount(), 1, ExportBlockRows));
        const QByteArray id = stationId(data).toUtf8();
        nc_.check(nc_def_dim(nc_.id(), "name_strlen", size_t(id.size()), &nameDim));

        QStringList taken = {QStringLiteral("time"),        QStringLiteral("latitude"), QStringLiteral("longitude"),
                             QStringLiteral("depth"),       QStringLiteral("station"),  QStringLiteral("instrument"),
                             QLatin1String(SampleDimension)};
        QStringList coordinates = {QStringLiteral("time")};
        std::vector<std::pair<int, double>> scalars;
        auto scalar = [&](const char* name, double value, const char* longName, const char* units, const char* axis) {
            const int v = nc_.variable(name, NC_DOUBLE, {});
            nc_.text(v, "standard_name", QLatin1String(name));
            nc_.text(v, "long_name", QLatin1String(longName));
            nc_.text(v, "units", QLatin1String(units));
            nc_.text(v, "axis", QLatin1String(axis));
            if (std::strcmp(name, "depth") == 0) nc_.text(v, "positive", QStringLiteral("down"));
            coordinates.append(QLatin1String(name));
            timeseriesVariables_.append(QLatin1String(name));
            scalars.emplace_back(v, value);
        };

        timeVar_ = series("time");
        nc_.text(timeVar_, "standard_name", QStringLiteral("time"));
        nc_.text(timeVar_, "long_name", QStringLiteral("time (UTC)"));
        nc_.text(timeVar_, "units", QStringLiteral("seconds since 1970-01-01 00:00:00 UTC"));
        nc_.text(timeVar_, "calendar", QStringLiteral("proleptic_gregorian"));
        nc_.text(timeVar_, "axis", QStringLiteral("T"));
        nc_.text(timeVar_, "comment",
                 QStringLiteral("the instrument's clock shifted by %1 hours to UTC")
                     .arg(QString::fromLatin1(shortestNumberText(-utcOffsetHours_))));

        if (options_.latitude()) scalar("latitude", *options_.latitude(), "station latitude", "degrees_north", "Y");
        if (options_.longitude()) scalar("longitude", *options_.longitude(), "station longitude", "degrees_east", "X");
        if (options_.depth()) scalar("depth", *options_.depth(), "instrument depth below the surface", "m", "Z");

        // The series' id, and the platform variable the data variables name.
        const int stationVar = nc_.variable("station", NC_CHAR, {nameDim});
        nc_.text(stationVar, "cf_role", QStringLiteral("timeseries_id"));
        const QString platformName = record().value(RecordKey::PlatformName);
        nc_.text(stationVar, "long_name",
                 platformName.isEmpty() ? QStringLiteral("instrument identifier") : platformName);
        nc_.text(stationVar, "short_name", QString::fromUtf8(id));
        const QString ioos = ioosCode();
        if (!ioos.isEmpty()) nc_.text(stationVar, "ioos_code", ioos);
        coordinates.append(QStringLiteral("station"));
        timeseriesVariables_.prepend(QStringLiteral("station"));

        // What measured: a container of the instrument's facts, as the data variables'
        // "instrument" attribute names it.
        const FamilyInfo& family = familyInfo(data.family);
        const int instrumentVar = nc_.variable("instrument", NC_INT, {});
        nc_.text(instrumentVar, "long_name", QLatin1String(family.caption));
        nc_.text(instrumentVar, "make_model", QLatin1String(family.caption));
        const QString serial = serialNumber(data);
        if (!serial.isEmpty()) nc_.text(instrumentVar, "serial_number", serial);

        const QString coordinatesText = coordinates.join(QLatin1Char(' '));
        for (int c = 0; c < data.channelCount(); ++c) {
            const CfChannel cf = cfChannel(data.captions[c], data.units[c]);
            QString name = cf.name;
            for (int k = c + 1; taken.contains(name); ++k) name = cf.name + QLatin1Char('_') + QString::number(k);
            taken.append(name);
            const int v = series(name.toLatin1().constData());
            nc_.check(nc_put_att_double(nc_.id(), v, "_FillValue", NC_DOUBLE, 1, &nan));
            nc_.check(nc_put_att_double(nc_.id(), v, "missing_value", NC_DOUBLE, 1, &nan));
            nc_.text(v, "long_name", cf.longName);
            nc_.text(v, "units", cf.units);
            if (!cf.standardName.isEmpty()) nc_.text(v, "standard_name", cf.standardName);
            if (!cf.comment.isEmpty()) nc_.text(v, "comment", cf.comment);
            if (!cf.cellMethods.isEmpty()) nc_.text(v, "cell_methods", cf.cellMethods);
            nc_.text(v, "instrument_caption", data.captions[c]);
            nc_.text(v, "instrument_units", data.units[c]);
            nc_.text(v, "coordinates", coordinatesText);
            nc_.text(v, "platform", QStringLiteral("station"));
            nc_.text(v, "instrument", QStringLiteral("instrument"));
            channels_.push_back({v, cf.offset, name, cf.qualifies, {}, {}});
        }
        for (int c = 0; c < data.channelCount(); ++c)
            if (qc_ && qc_->flagged(c)) defineFlags(channels_[size_t(c)], data, c, coordinatesText, taken);
        // A channel that qualifies another (an impeller's counts behind its speed) is one of
        // that quantity's ancillary variables, and so are its quality flags.
        for (int c = 0; c < data.channelCount(); ++c) {
            QStringList ancillary;
            for (const Channel& other : channels_)
                if (other.qualifies == data.captions[c]) ancillary.append(other.name);
            ancillary += channels_[size_t(c)].flagNames;
            if (!ancillary.isEmpty())
                nc_.text(channels_[size_t(c)].var, "ancillary_variables", ancillary.join(QLatin1Char(' ')));
        }
        nc_.check(nc_enddef(nc_.id()));

        nc_.check(nc_put_var_text(nc_.id(), stationVar, id.constData()));
        for (const auto& [v, value] : scalars) nc_.check(nc_put_var_double(nc_.id(), v, &value));
    }

    // The channel's QARTOD flag variables, as the IOOS metadata profile describes them: one per
    // test, then the aggregate; bytes whose flag_values and flag_meanings say what each value
    // means. They carry no _FillValue: every row has a flag, and 9 ("missing") is one that a
    // reader must not mask.
    void defineFlags(Channel& channel, const DeploymentData& data, int c, const QString& coordinates,
                     QStringList& taken)
    {
        const CfChannel cf = cfChannel(data.captions[c], data.units[c]);
        const std::vector<qc::Override>& overrides = qc_->overrides();
        const bool overridden = std::any_of(overrides.begin(), overrides.end(), [&](const qc::Override& o) {
            return o.channels.contains(data.captions[c], Qt::CaseInsensitive);
        });
        for (int k = 0; k <= qc::TestCount; ++k) {
            const bool aggregate = k == qc::TestCount;
            const FlagVariable& kind = flagVariables[size_t(k)];
            QString name = channel.name + QLatin1String(kind.suffix);
            for (int n = 2; taken.contains(name); ++n)
                name = channel.name + QLatin1String(kind.suffix) + QString::number(n);
            taken.append(name);
            const int v = series(name.toLatin1().constData(), NC_BYTE);
            const signed char values[] = {qc::Pass, qc::NotEvaluated, qc::Suspect, qc::Fail, qc::Missing};
            nc_.text(v, "long_name",
                     cf.longName + QLatin1Char(' ') +
                         (aggregate ? QStringLiteral("aggregate quality flag")
                                    : QLatin1String(qc::testName(qc::allTests[size_t(k)])) +
                                          QStringLiteral(" test quality flag")));
            nc_.text(v, "standard_name", QLatin1String(kind.standardName));
            nc_.check(nc_put_att_schar(nc_.id(), v, "flag_values", NC_BYTE, std::size(values), values));
            nc_.text(v, "flag_meanings", QStringLiteral("pass not_evaluated suspect fail missing"));
            nc_.text(v, "references", QStringLiteral("https://ioos.noaa.gov/project/qartod/"));
            nc_.text(v, "coordinates", coordinates);
            nc_.text(v, "comment", flagComment(data.captions[c], k, overridden));
            channel.flagVars.push_back(v);
            channel.flagNames.append(name);
        }
    }

    // How the flags came about: the limits' section, and for the aggregate how it is made.
    QString flagComment(const QString& caption, int k, bool overridden) const
    {
        if (k < qc::TestCount)
            return QStringLiteral(
                       "QARTOD %1 test with the limits of section [%2] of Setup/qc.ini; 2 where those set "
                       "none for it")
                .arg(QLatin1String(qc::testName(qc::allTests[size_t(k)])), caption);
        QString text = QStringLiteral("the worst flag the tests gave (fail, then suspect, then pass)");
        if (overridden) text += QStringLiteral("; an operator's judgement, named in the history, wins over the tests");
        return text;
    }

    void putFlags(int var, size_t start, size_t count, const std::vector<quint8>& flags)
    {
        nc_.check(nc_put_vara_uchar(nc_.id(), var, &start, &count, flags.data()));
    }

    // A variable along time, in chunks of a block's length at most.
    int series(const char* name, nc_type type = NC_DOUBLE)
    {
        const int v = nc_.variable(name, type, {timeDim_});
        nc_.check(nc_def_var_chunking(nc_.id(), v, NC_CHUNKED, &chunkRows_));
        // Every value is written: filling the chunks first would write them twice.
        nc_.check(nc_def_var_fill(nc_.id(), v, NC_NOFILL, nullptr));
        return v;
    }

    // The file's serial number, else the record's.
    QString serialNumber(const DeploymentData& data) const
    {
        return data.serialNumber.isEmpty() ? record().value(RecordKey::InstrumentSerialNumber) : data.serialNumber;
    }

    // The station's id: the platform's label when the record names the platform, else the
    // instrument's ("0473 SN 4321", or the family and the file's name without a serial number).
    QString stationId(const DeploymentData& data) const
    {
        const QString label = platformLabel(record().value(RecordKey::PlatformName));
        if (!label.isEmpty()) return label;
        const FamilyInfo& family = familyInfo(data.family);
        const QString serial = serialNumber(data);
        return serial.isEmpty()
                   ? QLatin1String(family.code) + QLatin1Char(' ') + QFileInfo(data.fileName).completeBaseName()
                   : QLatin1String(family.code) + QStringLiteral(" SN ") + serial;
    }

    // "urn:ioos:station:NAMING_AUTHORITY:PLATFORM", when the record gives both.
    QString ioosCode() const
    {
        const QString authority = record().value(RecordKey::NamingAuthority);
        const QString label = platformLabel(record().value(RecordKey::PlatformName));
        if (authority.isEmpty() || label.isEmpty()) return {};
        return QStringLiteral("urn:ioos:station:%1:%2").arg(authority, label);
    }

    void globals(const DeploymentData& data)
    {
        const FamilyInfo& family = familyInfo(data.family);
        const QString familyName = QLatin1String(family.caption);
        const QString sourceName = QFileInfo(data.fileName).fileName();
        const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
        const int g = NC_GLOBAL;
        nc_.text(g, "Conventions", QStringLiteral("CF-1.8, ACDD-1.3, IOOS-1.2"));
        nc_.text(g, "standard_name_vocabulary", cfStandardNameTable());
        nc_.text(g, "featureType", QStringLiteral("timeSeries"));
        nc_.text(g, "cdm_data_type", QStringLiteral("TimeSeries"));
        nc_.text(g, "cdm_timeseries_variables", timeseriesVariables_.join(QLatin1Char(',')));
        nc_.text(g, "platform", QStringLiteral("mooring"));
        nc_.text(g, "platform_vocabulary", QStringLiteral("https://mmisw.org/ont/ioos/platform"));
        const QString title = record().value(RecordKey::Title);
        nc_.text(g, "title",
                 title.isEmpty() ? QStringLiteral("%1 time series from %2").arg(familyName, sourceName) : title);
        const QString summary = record().value(RecordKey::Summary);
        nc_.text(g, "summary",
                 summary.isEmpty()
                     ? QStringLiteral("Every sample of the %1 data file %2, as recorded.").arg(familyName, sourceName)
                     : summary);
        // The record's texts are the attributes of their names; the numbers are written as
        // variables and geospatial bounds below.
        for (const RecordKeyInfo& k : recordKeys()) {
            if (k.kind == RecordKind::Latitude || k.kind == RecordKind::Longitude || k.kind == RecordKind::Depth ||
                k.kind == RecordKind::Hours || k.key == RecordKey::Title || k.key == RecordKey::Summary)
                continue;
            if (record().has(k.key)) nc_.text(g, k.name, record().value(k.key));
        }
        nc_.text(g, "instrument", familyName);
        nc_.text(g, "instrument_family", familyName);
        nc_.text(g, "instrument_family_code", QLatin1String(family.code));
        const QString serial = serialNumber(data);
        if (!serial.isEmpty()) nc_.text(g, "instrument_serial_number", serial);
        nc_.text(g, "source", QStringLiteral("%1 data file").arg(familyName));
        nc_.text(g, "source_file", sourceName);
        nc_.text(g, "date_created", now);
        // The operator's judgements first: they were made before the export.
        QStringList history = qc_ ? qc_->history() : QStringList();
        history.append(now + QStringLiteral(" ") + options_.history);
        nc_.text(g, "history", history.join(QLatin1Char('\n')));
        nc_.number(g, "instrument_clock_utc_offset_hours", utcOffsetHours_);
        if (rows_ > 0) {
            nc_.text(g, "time_coverage_start", isoUtcText(earliest_));
            nc_.text(g, "time_coverage_end", isoUtcText(latest_));
        }
        if (options_.latitude()) {
            nc_.number(g, "geospatial_lat_min", *options_.latitude());
            nc_.number(g, "geospatial_lat_max", *options_.latitude());
            nc_.text(g, "geospatial_lat_units", QStringLiteral("degrees_north"));
        }
        if (options_.longitude()) {
            nc_.number(g, "geospatial_lon_min", *options_.longitude());
            nc_.number(g, "geospatial_lon_max", *options_.longitude());
            nc_.text(g, "geospatial_lon_units", QStringLiteral("degrees_east"));
        }
        if (options_.depth()) {
            nc_.number(g, "geospatial_vertical_min", *options_.depth());
            nc_.number(g, "geospatial_vertical_max", *options_.depth());
            nc_.text(g, "geospatial_vertical_units", QStringLiteral("m"));
            nc_.text(g, "geospatial_vertical_positive", QStringLiteral("down"));
        }
    }

    static constexpr const char* SampleDimension = "obs";

    NcFile nc_;
    const ExportOptions& options_;
    const ExportQc* qc_;
    const double utcOffsetHours_;  // read from the record once, not per row
    bool defined_ = false;
    int timeDim_ = -1;
    size_t chunkRows_ = ExportBlockRows;
    int timeVar_ = -1;
    std::vector<Channel> channels_;
    std::vector<double> utc_, shifted_;  // a block's times and offset values, kept for the next
    QStringList timeseriesVariables_;
    size_t rows_ = 0;
    double earliest_ = 0, latest_ = 0;
    bool increasing_ = true;
};
}  // namespace

std::unique_ptr<DeploymentWriter> openNetCdfWriter(OutputFile& out, const QString& shownName,
                                                   const ExportOptions& options, const ExportQc* qc)
{
    return std::make_unique<NetCdfWriter>(out.temporaryName(), shownName, options, qc);
}

}  // namespace kvr
