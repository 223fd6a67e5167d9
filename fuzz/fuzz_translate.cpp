// Binary log translation: the first byte picks the family (2 or 7) and LinesPerFile, the rest
// is the log. The translation must end (done or failed with a reason), never be cancelled in an
// empty folder, and make exactly as many output files as a byte count of the log predicts, each
// beginning with the lines of Header.Txt.
#include <QDir>
#include <QFile>

#include "FuzzSupport.h"
#include "core/AppState.h"
#include "core/Platform.h"
#include "seawater/TRANSLATE.h"

namespace {
void check(bool ok)
{
    if (!ok) __builtin_trap();
}

// Field widths of each parameter set's record, restated; speed (2 bytes) always comes first
// where it is installed.
struct Layout {
    int widths[5];
    int count;
    bool speedFirst;
};
Layout layoutOf(int code)
{
    switch (code) {
        case 1: return {{4, 4, 4}, 3, false};
        case 2:
        case 27: return {{2, 2}, 2, true};
        case 4: return {{2, 2, 4, 4, 4}, 5, true};
        case 7:
        case 28:
        case 8:
        case 29: return {{2, 2, 4}, 3, true};
        case 9:
        case 30: return {{2, 2, 4, 4}, 4, true};
        case 11: return {{2}, 1, true};
        case 12:
        case 13: return {{2, 4}, 2, true};
        case 14: return {{2, 4, 4}, 3, true};
        default: return {{}, 0, false};
    }
}

// Records the loop runs over (the end marker counts as one).
qint64 recordCount(const QByteArray& log, const Layout& l)
{
    qint64 pos = 14, records = 0;
    const qint64 n = log.size();
    while (pos < n) {
        ++records;
        for (int f = 0; f < l.count && pos < n; ++f) {
            const int w = l.widths[f];
            if (pos + w > n) {
                pos = n;
                break;
            }
            if (f == 0 && l.speedFirst && quint8(log[pos]) == 0xFF && quint8(log[pos + 1]) == 0xFF) {
                pos = n;
                break;
            }
            pos += w;
        }
    }
    return records;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    static const QString folder = [] {
        const QString f = kvr::fuzz::home() + QStringLiteral("/translate");
        QDir().mkpath(f);
        return f;
    }();
    // Listed by name alone: looking at each file as well would set the pace.
    for (const QString& name : kvr::platform::folderEntries(folder))
        kvr::platform::removeFile(folder + QLatin1Char('/') + name);

    auto& s = kvr::state();
    const bool family7 = data[0] & 1;
    const int linesPerFile = (data[0] >> 1) % 9;  // 0: one record line per file
    s.InstrumentFamily = family7 ? 7 : 2;
    s.LinesPerFile = linesPerFile;
    const QByteArray log(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const QString logName = family7 ? QStringLiteral("0_KVR_0473_000000.BIN") : QStringLiteral("0_KVR_0471_000000.BIN");
    {
        QFile f(folder + QLatin1Char('/') + logName);
        check(f.open(QIODevice::WriteOnly) && f.write(log) == log.size());
    }
    s.CurrentFileName = logName;

    const kvr::TranslateResult r = kvr::TranslateLog(0, kvr::OutputPolicy::AskForFirst, folder);
    check(r.outcome != kvr::TranslateResult::Cancelled);
    check(r.ok() || !r.message.isEmpty());
    if (!r.ok()) return 0;

    const int code = quint8(log[1]) << 8 | quint8(log[2]);
    const Layout layout = layoutOf(code);
    check(layout.count > 0);
    const qint64 records = recordCount(log, layout);
    const qint64 expectedFiles = 1 + (linesPerFile == 0 ? records : records / linesPerFile);
    // The outputs and the log itself: nothing else in the folder begins so.
    const QStringList outputs = kvr::platform::folderEntries(folder, logName.chopped(3));
    check(outputs.size() == expectedFiles + 1);

    QFile header(folder + QStringLiteral("/Header.Txt"));
    check(header.open(QIODevice::ReadOnly));
    const QByteArray headerBytes = header.readAll();
    check(headerBytes.count('\n') == 7);
    QFile last(folder + QLatin1Char('/') + s.CurrentFileName);
    check(last.open(QIODevice::ReadOnly));
    check(last.read(headerBytes.size()) == headerBytes);
    return 0;
}
