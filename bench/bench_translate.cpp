// Translation speed: a code 4 log (speed, direction, pressure, temperature, conductivity, so
// every record also gets its salinity, density anomaly and sound speed) translated into
// 16360-line files, against copying the files it produced with cp.
//
//   bench_translate [records]      (default 1000000)

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "core/AppState.h"
#include "core/Host.h"
#include "seawater/TRANSLATE.h"

namespace {

// Answers the translation's questions without a user, with 16360 lines per output file and yes to
// every confirmation, so the timed call never waits on input.
class BenchHost : public kvr::SilentHost {
public:
    int askLinesPerFile(int) override { return 16360; }
    bool confirm(const QString&) override { return true; }
};

// Appends the low 16 bits of v big-endian, high byte first; for example 300 (0x012C) appends 0x01
// then 0x2C.
void put16(QByteArray& b, int v)
{
    b.append(char(v >> 8));
    b.append(char(v));
}
// Writes the high half and then the low half through put16; the cast to quint32 makes the shift
// fill with zeros even when v is negative.
void put32(QByteArray& b, qint32 v)
{
    put16(b, int(quint32(v) >> 16));
    put16(b, int(v & 0xFFFF));
}

// Builds the log in memory as a 14-byte header (one zero byte, three 16-bit words, seven single
// bytes), then 16 bytes per record (two 16-bit and three 32-bit fields), then a closing 16-bit
// word; the reserve is exactly that size.
QByteArray makeLog(qint64 records)
{
    QByteArray b;
    b.reserve(14 + records * 16 + 2);
    b.append(char(0));
    put16(b, 4);   // parameter set
    put16(b, 4);   // average count
    put16(b, 15);  // sample period
    for (int v : {14, 6, 0, 24, 8, 30, 0}) b.append(char(v));
    for (qint64 i = 0; i < records; ++i) {
        // k repeats every 997 records, so the values vary but stay bounded; record 1000 gives k =
        // 3, speed 103 and direction 111.
        const int k = int(i % 997);
        put16(b, 100 + k);                   // speed, mm/s
        put16(b, (k * 37) % 3600);           // direction, tenths of a degree
        put32(b, 10000 + k * 13);            // pressure, 1/1000 dBar
        put32(b, 4000 + (k * 29) % 20000);   // temperature, 1/1000 C
        put32(b, 30000 + (k * 31) % 20000);  // conductivity, 1/1000 mS/cm
    }
    put16(b, 0xFFFF);
    return b;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 records = argc > 1 ? std::atoll(argv[1]) : 1000000;
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    const QString work = dir.filePath(QStringLiteral("work"));
    const QString copy = dir.filePath(QStringLiteral("copy"));
    QDir().mkpath(work);
    QDir().mkpath(copy);

    const QString logName = QStringLiteral("0_KVR_0471_120000.BIN");
    {
        QFile f(work + QLatin1Char('/') + logName);
        if (!f.open(QIODevice::WriteOnly) || f.write(makeLog(records)) < 0) return 1;
    }

    // The host is installed before the translation, which asks it questions, and removed as soon
    // as the call returns, while the stack object still exists.
    BenchHost host;
    kvr::setHost(&host);
    // Family and input file name go into the shared state before the timed call, so that setup is
    // not counted in translateNs.
    kvr::state().InstrumentFamily = 2;
    kvr::state().CurrentFileName = logName;

    QElapsedTimer t;
    t.start();
    const kvr::TranslateResult result = kvr::TranslateLog(0, kvr::OutputPolicy::AskForFirst, work);
    const qint64 translateNs = t.nsecsElapsed();
    kvr::setHost(nullptr);
    if (!result.ok()) {
        std::fprintf(stderr, "translation failed: %s\n", qPrintable(result.message));
        return 1;
    }

    // The pattern needs a digit right after the log's base name and its dot, so the .BIN log in
    // the same folder is not counted or copied.
    QStringList outputs = QDir(work).entryList({QStringLiteral("0_KVR_0471_120000.[0-9]*")}, QDir::Files);
    qint64 outBytes = 0;
    QStringList cpArgs;
    for (const QString& name : outputs) {
        cpArgs << work + QLatin1Char('/') + name;
        outBytes += QFileInfo(cpArgs.last()).size();
    }
    cpArgs << copy;
    t.restart();
    // A single cp gets every output plus the target folder, so its time includes starting that
    // process; a ratio above 1 means translating took longer than copying.
    const int cpExit = QProcess::execute(QStringLiteral("cp"), cpArgs);
    const qint64 cpNs = t.nsecsElapsed();
    if (cpExit != 0) return 1;

    // For example, 1,000,000 records in 2.0 s prints 500000 records/s.
    const double seconds = double(translateNs) / 1e9;
    std::printf("records            %lld (code 4, 16360 lines per file)\n", static_cast<long long>(records));
    std::printf("output             %lld files, %.1f MB\n", static_cast<long long>(outputs.size()),
                double(outBytes) / 1e6);
    std::printf("translate          %.3f s, %.0f records/s, %.1f MB/s written\n", seconds, double(records) / seconds,
                double(outBytes) / 1e6 / seconds);
    std::printf("cp of the outputs  %.3f s\n", double(cpNs) / 1e9);
    std::printf("translate / cp     %.2f\n", double(translateNs) / double(cpNs));
    return 0;
}
