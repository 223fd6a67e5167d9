#pragma once
#include <QByteArrayView>
#include <span>

namespace kvr {

// The values a binary log record holds, in record order. The index is also the entry of
// LogChannels and LogRecord that the value fills.
enum class LogField : quint8 { Speed, Direction, Pressure, Temperature, Conductivity };
constexpr int LogFieldCount = 5;

struct LogFieldInfo {
    int width;            // bytes in a record, big-endian
    const char* heading;  // column heading of the translated file
    const char* caption;  // channel caption of a data file
    const char* unit;     // channel unit
};
const LogFieldInfo& logFieldInfo(LogField field);
// Decimal places of a field's raw value: the raw value is the reading times 10 to this power.
// Family 7 logs its direction in hundredths of a degree, family 2 in tenths.
int logFieldDecimals(LogField field, int family);
// 10 to the power decimals (0..3), the divisor that turns a raw value into the reading.
double decimalScale(int decimals);

// The quantities derived from a record that ends in conductivity, in channel order.
struct DerivedInfo {
    const char* heading;
    const char* caption;
    const char* unit;
};
std::span<const DerivedInfo> derivedQuantities();

// One parameter set: the code a binary log's header carries, the text that names it in the
// translated file's "Parameters installed" line, the fields its records hold, and the family
// whose data files list it (0: translated, but no data file of either family names it).
struct ParameterSetInfo {
    int code;
    int family;
    const char* text;
    std::span<const LogField> fields;

    bool derived() const { return !fields.empty() && fields.back() == LogField::Conductivity; }
};

// Every parameter set, by family and within a family by code: that is also the order in which
// a data file's line is searched for their texts.
std::span<const ParameterSetInfo> parameterSets();
// The set a log's code installs, whatever the family; nullptr for a code outside the table.
const ParameterSetInfo* parameterSetByCode(int code);
// The set of one family with the code; nullptr when the family lists no such code.
const ParameterSetInfo* parameterSetOf(int family, int code);

// The code that the "Parameters installed" line of a translated data file names: every text
// of the family's sets found sets its code, later ones overriding earlier ones; previous when
// none is found (or the family has no sets).
int parameterSetFromLine(int family, QByteArrayView line, int previous);

}  // namespace kvr
