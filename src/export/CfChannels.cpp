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

struct StandardName {
    const char* caption;
    const char* unit;
    const char* standardName;
    const char* longName;
};
// Only quantities whose meaning is certain. Density is left out: the translation writes a
// density anomaly, which has no standard name; an average, a gain or a count have none either.
constexpr StandardName standardNames[] = {
    {"SPEED", "M/SEC", "sea_water_speed", "current speed"},
    {"DIRECTION", "DEG", "direction_of_sea_water_velocity", "current direction (towards)"},
    {"PRESSURE", "DBAR", "sea_water_pressure", "sea water pressure"},
    {"TEMPERATURE", "C", "sea_water_temperature", "sea water temperature"},
    {"CONDUCTIVITY", "MS/CM", "sea_water_electrical_conductivity", "sea water electrical conductivity"},
    {"SALINITY", "PSU", "sea_water_practical_salinity", "sea water practical salinity"},
    {"SOS", "M/SEC", "speed_of_sound_in_sea_water", "speed of sound in sea water"},
    {"SPEED OF SOUND", "M/SEC", "speed_of_sound_in_sea_water", "speed of sound in sea water"},
};

QString variableName(const QString& caption)
{
    QString name;
    for (const QChar c : caption.toLower()) name += c.isLetterOrNumber() && c.unicode() < 128 ? c : QLatin1Char('_');
    if (name.isEmpty() || !name.front().isLetter()) name.prepend(QLatin1String("channel_"));
    return name;
}
}  // namespace

CfChannel cfChannel(const QString& caption, const QString& unit)
{
    CfChannel out;
    out.name = variableName(caption);
    out.longName = unit.isEmpty() ? caption : caption + QStringLiteral(" (") + unit + QLatin1Char(')');
    for (const UnitText& u : unitTexts)
        if (unit == QLatin1String(u.instrument)) out.units = QLatin1String(u.udunits);
    // A unit that names no UDUNITS unit (the fluorometer's "C/PHYLL A") is left as a
    // dimensionless reading; the instrument's text stays in the long name.
    if (out.units.isEmpty()) out.units = QStringLiteral("1");
    for (const StandardName& s : standardNames) {
        if (caption == QLatin1String(s.caption) && unit == QLatin1String(s.unit)) {
            out.standardName = QLatin1String(s.standardName);
            out.longName = QLatin1String(s.longName);
        }
    }
    return out;
}

}  // namespace kvr
