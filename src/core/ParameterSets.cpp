/*
 * Holds the fixed tables behind binary logs and their translated files: each field's byte width
 * and captions at the field's enum index, the quantities derived from conductivity, and the
 * parameter sets with the fields they hold. Lookups scan the set table in its written order,
 * either by code alone, by code and family, or by the texts that a translated file's line carries.
 * Nothing here changes after start-up, so every lookup returns pointers into static storage.
 */
#include "core/ParameterSets.h"

namespace kvr {

namespace {
using enum LogField;

// Read by index int(field), so the rows must follow the LogField order Speed, Direction, Pressure,
// Temperature, Conductivity.
constexpr LogFieldInfo fieldInfo[LogFieldCount] = {
    {2, "Speed; m/S", "SPEED", "M/SEC"},
    {2, "Direction; deg", "DIRECTION", "DEG"},
    {4, "Pressure; dBar", "PRESSURE", "DBAR"},
    {4, "Temperature; C(ITS 90)", "TEMPERATURE", "C"},
    {4, "Conductivity; mS/cm", "CONDUCTIVITY", "MS/CM"},
};

constexpr DerivedInfo derivedInfo[] = {
    {"Salinity; PSU", "SALINITY", "PSU"},
    {"Density Anomaly; kg/m3", "DENSITY", "KG/M3"},
    {"Speed Of Sound; m/sec", "SOS", "M/SEC"},
};

// Each list is in record order; its widths add up to the bytes the fields take in a record, for
// example fSDPT gives 2 + 2 + 4 + 4 = 12.
constexpr LogField fPTC[] = {Pressure, Temperature, Conductivity};
constexpr LogField fS[] = {Speed};
constexpr LogField fSP[] = {Speed, Pressure};
constexpr LogField fST[] = {Speed, Temperature};
constexpr LogField fSPT[] = {Speed, Pressure, Temperature};
constexpr LogField fSD[] = {Speed, Direction};
constexpr LogField fSDP[] = {Speed, Direction, Pressure};
constexpr LogField fSDT[] = {Speed, Direction, Temperature};
constexpr LogField fSDPT[] = {Speed, Direction, Pressure, Temperature};
constexpr LogField fSDPTC[] = {Speed, Direction, Pressure, Temperature, Conductivity};

// Code 1 has family 0: parameterSetByCode finds it, but parameterSetFromLine never does.
const ParameterSetInfo sets[] = {
    {1, 0, "Pressure, Temperature And Conductivity", fPTC},
    {11, 2, "Speed Only", fS},
    {12, 2, "Speed And Pressure", fSP},
    {13, 2, "Speed And Temperature", fST},
    {14, 2, "Speed, Pressure And Temperature", fSPT},
    {27, 2, "Speed And Direction", fSD},
    {28, 2, "Speed, Direction And Pressure", fSDP},
    {29, 2, "Speed, Direction And Temperature", fSDT},
    {30, 2, "Speed, Direction, Pressure And Temperature", fSDPT},
    {2, 7, "Speed And Direction", fSD},
    {4, 7, "Speed, Direction, Pressure, Temperature And Conductivity", fSDPTC},
    {7, 7, "Speed, Direction And Pressure", fSDP},
    {8, 7, "Speed, Direction And Temperature", fSDT},
    {9, 7, "Speed, Direction, Pressure And Temperature", fSDPT},
};
}  // namespace

const LogFieldInfo& logFieldInfo(LogField field) { return fieldInfo[int(field)]; }

int logFieldDecimals(LogField field, int family)
{
    // Example: a family 2 direction with raw value 1234 reads 123.4 degrees, and a family 7 one
    // reads 12.34; every other field keeps 3 places.
    if (field == Direction) return family == 7 ? 2 : 1;
    return 3;
}

double decimalScale(int decimals)
{
    // A table rather than pow gives exact divisors; decimals must be 0..3 to index it.
    constexpr double scales[] = {1.0, 10.0, 100.0, 1000.0};
    return scales[decimals];
}

std::span<const DerivedInfo> derivedQuantities() { return derivedInfo; }

std::span<const ParameterSetInfo> parameterSets() { return sets; }

const ParameterSetInfo* parameterSetByCode(int code)
{
    for (const ParameterSetInfo& s : sets)
        if (s.code == code) return &s;
    return nullptr;
}

const ParameterSetInfo* parameterSetOf(int family, int code)
{
    const ParameterSetInfo* s = parameterSetByCode(code);
    // parameterSetOf(7, 11) finds code 11, but that set's family is 2, so the result is nullptr.
    return s && s->family == family ? s : nullptr;
}

int parameterSetFromLine(int family, QByteArrayView line, int previous)
{
    int code = previous;
    // Each matching text overwrites code, so the last match in table order wins; family 0 matches
    // nothing and leaves previous.
    for (const ParameterSetInfo& s : sets)
        if (s.family == family && family != 0 && line.contains(QByteArrayView(s.text))) code = s.code;
    return code;
}

}  // namespace kvr
