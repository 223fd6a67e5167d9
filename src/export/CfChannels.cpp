#include "export/CfChannels.h"

namespace kvr {

namespace {
struct UnitText {
    const char* instrument;
    const char* udunits;
};
// Practical salinity is dimensionless on the PSS-78 scale: CF's canonical unit is "1".
constexpr UnitText unitTexts[] = {
    {"M/SEC", "m s-1"},   {"DEG", "degree"}, {"DBAR", "dbar"},    {"C", "degree_Celsius"},
    {"MS/CM", "mS cm-1"}, {"PSU", "1"},      {"KG/M3", "kg m-3"}, {"REV/SEC", "s-1"},
    {"SEC", "s"},         {"", "1"},
};

// One row per channel caption the families have. Every name is in the table that
// cfStandardNameTable() names. Where CF has no name for what an instrument counts (an
// impeller's turns, the time it counted them) there is none: a wrong name would mislead more
// than the long name and the link to the quantity it stands behind.
struct Description {
    const char* caption;
    const char* unit;
    const char* standardName;
    const char* longName;
    const char* units = nullptr;     // when the instrument's unit text is not the one to write
    const char* variable = nullptr;  // when the caption does not make a clear variable name
    const char* comment = nullptr;
    const char* cellMethods = nullptr;
    const char* qualifies = nullptr;
    double offset = 0;
};
const Description descriptions[] = {
    {"SPEED", "M/SEC", "sea_water_speed", "current speed"},
    {"VELOCITY", "M/SEC", "sea_water_speed", "current speed", nullptr, nullptr,
     "from the impeller's pulses counted over the counting time"},
    {"DIRECTION", "DEG", "sea_water_velocity_to_direction", "current direction (towards, clockwise from north)"},
    {"SPEED X", "M/SEC", "sea_water_x_velocity", "current velocity along the instrument's x axis"},
    {"SPEED Y", "M/SEC", "sea_water_y_velocity", "current velocity along the instrument's y axis"},
    // The salinity and density the translation derives take the pressure as sea pressure, the
    // atmosphere's left out.
    {"PRESSURE", "DBAR", "sea_water_pressure_due_to_sea_water", "sea water pressure (sea pressure)"},
    {"TEMPERATURE", "C", "sea_water_temperature", "sea water temperature (ITS-90)"},
    {"CONDUCTIVITY", "MS/CM", "sea_water_electrical_conductivity", "sea water electrical conductivity"},
    {"SALINITY", "PSU", "sea_water_practical_salinity", "sea water practical salinity (PSS-78)"},
    {"DENSITY", "KG/M3", "sea_water_density", "sea water in-situ density", nullptr, nullptr,
     "the instrument's density anomaly (in-situ density minus 1000 kg m-3, from temperature, practical salinity "
     "and pressure by the UNESCO 1981 equation of state EOS-80) plus 1000 kg m-3",
     nullptr, nullptr, 1000},
    {"SOS", "M/SEC", "speed_of_sound_in_sea_water", "speed of sound in sea water"},
    {"SPEED OF SOUND", "M/SEC", "speed_of_sound_in_sea_water", "speed of sound in sea water"},
    {"AVERAGE SOS", "M/SEC", "speed_of_sound_in_sea_water", "average speed of sound in sea water", nullptr, nullptr,
     "the instrument's running average of its speed of sound readings", "time: mean"},
    {"FLUOROMETER", "C/PHYLL A", "mass_concentration_of_chlorophyll_a_in_sea_water", "chlorophyll a (fluorometer)",
     "mg m-3", nullptr,
     "the fluorometer's chlorophyll a reading as recorded, in ug/L (mg m-3) by the instrument's calibration; its "
     "gain is in the variable that ancillary_variables names"},
    {"GAIN", "", "mass_concentration_of_chlorophyll_a_in_sea_water status_flag", "fluorometer gain", nullptr,
     "fluorometer_gain", "the fluorometer's gain setting; a setting recorded as text is a gap", nullptr, "FLUOROMETER"},
    {"IMPELLER SPEED", "REV/SEC", "", "impeller rotation rate", nullptr, nullptr,
     "the impeller's revolutions per second behind the current speed; CF names no such quantity", nullptr, "VELOCITY"},
    {"PULSES", "", "sea_water_speed number_of_observations", "impeller pulses counted", nullptr, "impeller_pulses",
     "the impeller's pulses counted over the counting time, from which the current speed is derived", nullptr,
     "VELOCITY"},
    {"TIME", "SEC", "", "impeller counting time", nullptr, "counting_time",
     "the time over which the impeller's pulses were counted; CF names no such quantity", nullptr, "VELOCITY"},
};

QString variableName(const QString& caption)
{
    QString name;
    for (const QChar c : caption.toLower()) name += c.isLetterOrNumber() && c.unicode() < 128 ? c : QLatin1Char('_');
    if (name.isEmpty() || !name.front().isLetter()) name.prepend(QLatin1String("channel_"));
    return name;
}

QString text(const char* s) { return s ? QString::fromUtf8(s) : QString(); }
}  // namespace

CfChannel cfChannel(const QString& caption, const QString& unit)
{
    CfChannel out;
    out.name = variableName(caption);
    out.longName = unit.isEmpty() ? caption : caption + QStringLiteral(" (") + unit + QLatin1Char(')');
    for (const UnitText& u : unitTexts)
        if (unit == QLatin1String(u.instrument)) out.units = QLatin1String(u.udunits);
    // A unit that names no UDUNITS unit is left as a dimensionless reading; the instrument's
    // text stays in the long name.
    if (out.units.isEmpty()) out.units = QStringLiteral("1");
    for (const Description& d : descriptions) {
        if (caption != QLatin1String(d.caption) || unit != QLatin1String(d.unit)) continue;
        out.standardName = text(d.standardName);
        out.longName = text(d.longName);
        if (d.units) out.units = text(d.units);
        if (d.variable) out.name = text(d.variable);
        out.comment = text(d.comment);
        out.cellMethods = text(d.cellMethods);
        out.qualifies = text(d.qualifies);
        out.offset = d.offset;
    }
    return out;
}

}  // namespace kvr
