#pragma once
#include <QString>
#include <QStringList>
#include <vector>

namespace kvr {

// Per-family facts of the eight instrument families, numbered 1..8.
struct FamilyInfo {
    int number;
    const char* caption;  // welcome page
    const char* code;     // folder names, tags, upload prefixes
    const char* tag;      // recognised in data file names
    const char* uploadPrefix;
    const char* uploadExtension;
    bool blockUpload;     // block protocol then translation; otherwise text capture
    bool captureAnyData;  // text capture starts on any data instead of "#"
    int defaultBaud;
};

constexpr int FamilyCount = 8;
bool isValidFamily(int family);
// The family's facts; family must be valid.
const FamilyInfo& familyInfo(int family);

struct ChannelLabel {
    const char* caption;
    const char* unit;
};
// The channel list of a family (and for families 2 and 7 of a parameter set code); empty when
// the family or the code is not known.
std::vector<ChannelLabel> channelLabels(int family, int parameterSet);

// Appends the channel captions and units of InstrumentFamily / ParameterSet to the channel
// tables and writes them into entries 0..n-1.
void ApplyChannelLabels();

}  // namespace kvr
