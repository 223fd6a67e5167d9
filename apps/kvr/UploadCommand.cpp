#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "CommandLine.h"
#include "Commands.h"
#include "ConsoleHost.h"
#include "LinkSupport.h"
#include "core/AppState.h"
#include "core/ComPorts.h"
#include "core/Error.h"
#include "core/Families.h"
#include "core/Paths.h"
#include "link/PacketFramer.h"
#include "link/Uploader.h"

namespace {
void say(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

// A packet handler that fails has stopped the transfer (nothing is armed any more) or the
// capture: the upload must end with that failure instead of waiting for data that cannot come.
class UploadHost : public ConsoleHost {
public:
    void showError(const QString& text) override
    {
        ConsoleHost::showError(text);
        if (onError) onError();
    }
    std::function<void()> onError;
};
}  // namespace

// The connect page's "Next" without windows: the upload runs until it ends as the windows' upload
// ends (the block transfer's end with its translations, the capture's time-out, a unit that
// falls silent or misbehaves, a lost port), --idle seconds without data, or SIGINT / SIGTERM,
// which act as the "Finished" button.
int cmdUpload(const QStringList& args)
{
    int family = 0;
    QString port;
    int baud = 0;
    int idleSeconds = 0;
    bool follow = false;
    UploadHost console;
    CommandLine("upload")
        .value("--family", [&](const OptionValue& v) { family = v.wholeNumber(1, kvr::FamilyCount); })
        .value("--port", [&](const OptionValue& v) { port = v.text; })
        .value("--baud", [&](const OptionValue& v) { baud = v.wholeNumber(50, 4000000); })
        .value("--lines", [&](const OptionValue& v) { console.linesPerFile = v.wholeNumber(1, 99999); })
        .flag("--overwrite", [&] { console.overwrite = true; })
        .value("--idle", [&](const OptionValue& v) { idleSeconds = v.wholeNumber(1, 86400); })
        .flag("--follow", [&] { follow = true; })
        .read(args);
    if (family == 0) throw kvr::Error(QStringLiteral("upload: --family is required"));
    if (port.isEmpty()) throw kvr::Error(QStringLiteral("upload: --port is required (COMn or a device path)"));
    const kvr::FamilyInfo& info = kvr::familyInfo(family);
    if (baud == 0) baud = info.defaultBaud;

    kvr::setHost(&console);
    struct HostReset {
        ~HostReset() { kvr::setHost(nullptr); }
    } hostReset;
    // A folder that cannot be made is named by the step that needs it.
    kvr::paths::ensureFolders();
    auto& s = kvr::state();
    s.InstrumentFamily = family;
    s.BaudRate = baud;
    const int n = kvr::comNumber(port);
    if (n > 0) s.ComPortNumber = n;

    // From here on SIGTERM is the "Finished" button, also before the loop runs.
    StopSignals stop;
    kvr::Uploader uploader;
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    // Shorter ticks make the pauses and time-outs shorter: for tests of the link's faults.
    const int tickMs = qEnvironmentVariableIsSet("KVR_TICK_MS") ? qEnvironmentVariableIntValue("KVR_TICK_MS")
                                                                : kvr::PacketFramer::DefaultTickMs;
    uploader.setTickMs(tickMs);
    uploader.setIdleLimit(idleSeconds);
    uploader.configureDevice(port, baud);
    uploader.startUpload();
    say(QStringLiteral("Uploading %1 from %2 at %3 baud into %4")
            .arg(QString::fromLatin1(info.caption), uploader.ApdComPort1.displayName())
            .arg(baud)
            .arg(QDir::toNativeSeparators(QDir(uploader.uploadFolder()).filePath(s.CurrentFileName))));

    int exitCode = -1;
    auto end = [&](int code) {
        if (exitCode >= 0) return;
        exitCode = code;
        QCoreApplication::exit(code);
    };
    console.onError = [&] { end(1); };
    QStringList said;
    QObject::connect(&uploader, &kvr::Uploader::notice, [&](const QString& text) {
        if (terminal) std::fputs("\r\x1b[K", stderr);
        say(text);
        said.append(text);
    });
    const bool block = info.blockUpload;
    // Each line once it is on disk, so that what a pipe reads is what the file holds.
    if (follow)
        QObject::connect(&uploader, &kvr::Uploader::lineStored, [](const QByteArray& line) {
            std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
            std::fputc('\n', stdout);
            std::fflush(stdout);
        });
    QObject::connect(&uploader, &kvr::Uploader::ended, [&](const kvr::UploadEnd& e) { end(e.ok ? 0 : 1); });
    QObject::connect(&stop, &StopSignals::stopRequested, [&] {
        if (block) say(QStringLiteral("Interrupted before the end of the transfer."));
        // "Finished", then the port released at once: a unit that floods the port must not
        // keep handlers running after a stop.
        const bool stored = uploader.finished();
        uploader.DonePort();
        end(stored && !block ? 0 : 1);
    });

    // On a terminal, one progress line rewritten in place four times a second.
    QTimer progress;
    QObject::connect(&progress, &QTimer::timeout, [&] {
        std::fprintf(stderr, "\r%s\x1b[K", kvr::progressText(uploader.progress()).toLocal8Bit().constData());
        std::fflush(stderr);
    });
    if (terminal) progress.start(250);

    const int code = exitCode >= 0 ? exitCode : QCoreApplication::exec();
    progress.stop();
    if (terminal) std::fputs("\r\x1b[K", stderr);
    uploader.DonePort();
    // The summary, less the notices already said as they came.
    for (const QString& line : uploader.summary())
        if (!said.contains(line)) say(line);
    return code;
}
