// The whole read of a data file below the reset: the first byte picks the tags the file name
// carries (one family, or several as a name may), the rest is the file. Whatever the bytes, the
// buffer keeps its bounds and a failure is a kvr::Error with a text.
#include <QBuffer>

#include "FuzzSupport.h"
#include "core/AppState.h"
#include "core/Error.h"
#include "datafiles/DataReader.h"

namespace {
const char* const names[] = {
    "KVR_0347K_120000.TXT", "0_KVR_0471_120000.000",  "0_KVR_0473_120000.000",
    "KVR_0529_120000.TXT",  "KVR_0915_120000.TXT",    "KVR_0936_120000.TXT",
    "KVR_0938_120000.TXT",  "0_KVR_PLXII_120000.TXT", "plain.TXT",
    "0_KVR_0471_0473_.000", "KVR_0347K_0938_.TXT",    "0_KVR_PLXII_0936_.TXT",
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    kvr::fuzz::home();
    auto& s = kvr::state();
    static const bool once = [] {
        kvr::state().Samples.reset(45000, 0.5);
        return true;
    }();
    (void)once;
    s.Samples.forgetRows();
    s.ParameterSet = 0;
    s.ChannelNames.clear();

    QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    const QString name = QStringLiteral("/data/") + QLatin1String(names[data[0] % std::size(names)]);
    try {
        kvr::ReadDataFile(file, name);
    } catch (const kvr::Error& e) {
        if (e.text().isEmpty()) __builtin_trap();
    }
    const int count = s.Samples.SampleCount;
    if (count < 0 || count > s.Samples.lines() - 1) __builtin_trap();
    if (count > 0) {
        (void)s.Samples.value(0, count - 1);
        (void)s.Samples.date(count - 1);
    }
    return 0;
}
