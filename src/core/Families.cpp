/*
 * Holds the fixed facts of the eight instrument families and builds each family's list of channel
 * captions and units. Families 2 and 7 take their channels from a parameter set looked up by code,
 * with the derived quantities appended when the set asks for them. Family 3 lists conductivity,
 * temperature and pressure, then the derived quantities; the other families have fixed lists.
 * ApplyChannelLabels reads the family and parameter set from the shared state and writes the list
 * into the state's channel name and unit tables.
 */
#include "core/Families.h"

#include "core/AppState.h"
#include "core/ParameterSets.h"

namespace kvr {

namespace {
// Row k holds family k+1, because familyInfo indexes the table with family - 1, so the rows must
// stay in number order.
const FamilyInfo families[FamilyCount] = {
    {1, "0347K KVR", "0347K", "_0347K_", "KVR_0347K_", ".TXT", false, false, 4800},
    {2, "Model 470 / 471 KVR", "0471", "_0471_", "0_KVR_0471_", ".BIN", true, false, 19200},
    {3, "Model 915 KVR", "0915", "_0915_", "KVR_0915_", ".TXT", false, false, 4800},
    {4, "Pelorus II KVR", "PLXII", "_PLXII_", "0_KVR_PLXII_", ".TXT", false, true, 9600},
    {5, "Model 936 KVR", "0936", "_0936_", "KVR_0936_", ".TXT", false, false, 4800},
    {6, "Model 938 KVR", "0938", "_0938_", "KVR_0938_", ".TXT", false, false, 4800},
    {7, "Model 473 / 673 / 352T / 354 KVR", "0473", "_0473_", "0_KVR_0473_", ".BIN", true, false, 19200},
    {8, "Model 529 KVR", "0529", "_0529_", "KVR_0529_", ".TXT", false, false, 4800},
};

// A log field's caption and unit, taken from the shared field table.
ChannelLabel fieldLabel(LogField f) { return {logFieldInfo(f).caption, logFieldInfo(f).unit}; }

void appendDerived(std::vector<ChannelLabel>& labels)
{
    for (const DerivedInfo& d : derivedQuantities()) labels.push_back({d.caption, d.unit});
}

// Families 2 and 7: the channels of the parameter set, the derived quantities after them.
std::vector<ChannelLabel> parameterSetLabels(int family, int code)
{
    // An unknown code gives an empty list, which makes ApplyChannelLabels leave the tables as they
    // are.
    const ParameterSetInfo* set = parameterSetOf(family, code);
    if (!set) return {};
    std::vector<ChannelLabel> labels;
    for (LogField f : set->fields) labels.push_back(fieldLabel(f));
    if (set->derived()) appendDerived(labels);
    return labels;
}
}  // namespace

bool isValidFamily(int family) { return family >= 1 && family <= FamilyCount; }

// family must pass isValidFamily first, because it is used directly as an index less one.
const FamilyInfo& familyInfo(int family) { return families[family - 1]; }

std::vector<ChannelLabel> channelLabels(int family, int parameterSet)
{
    switch (family) {
        case 1: return {{"IMPELLER SPEED", "REV/SEC"}, {"VELOCITY", "M/SEC"}, {"PULSES", ""}, {"TIME", "SEC"}};
        case 2:
        case 7: return parameterSetLabels(family, parameterSet);
        case 3: {
            // The CTD probe's own order, with the same derived quantities as a log.
            std::vector<ChannelLabel> labels{fieldLabel(LogField::Conductivity), fieldLabel(LogField::Temperature),
                                             fieldLabel(LogField::Pressure)};
            appendDerived(labels);
            return labels;
        }
        case 4: return {{"SPEED OF SOUND", "M/SEC"}, {"AVERAGE SOS", "M/SEC"}, fieldLabel(LogField::Pressure)};
        case 5: return {fieldLabel(LogField::Speed)};
        case 6: return {{"SPEED X", "M/SEC"}, {"SPEED Y", "M/SEC"}};
        case 8: return {{"FLUOROMETER", "C/PHYLL A"}, {"GAIN", ""}};
    }
    // Numbers outside 1..8 reach this point.
    return {};
}

void ApplyChannelLabels()
{
    auto& s = state();
    const auto labels = channelLabels(s.InstrumentFamily, s.ParameterSet);
    const int n = int(labels.size());
    // An unknown family or code leaves both tables unchanged.
    if (n == 0) return;
    // Both tables grow by n relative to their current length; the reset leaves the units
    // table with 30 empty entries, so only its first n entries carry units.
    for (int k = 0; k < n; ++k) {
        s.ChannelNames.append(QString());
        s.ChannelUnits.append(QString());
    }
    // Example: family 6 gives n = 2, so entries 0 and 1 become "SPEED X" and "SPEED Y", both with
    // unit "M/SEC", and each table is two entries longer than before.
    for (int k = 0; k < n; ++k) {
        s.ChannelNames[k] = QString::fromLatin1(labels[k].caption);
        s.ChannelUnits[k] = QString::fromLatin1(labels[k].unit);
    }
}

}  // namespace kvr
