#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "CommandHelp.h"
#include "CommandLine.h"
#include "Commands.h"
#include "core/Error.h"
#include "core/Platform.h"

namespace {
void print(const QString& text, FILE* to) { std::fputs(text.toLocal8Bit().constData(), to); }

bool isHelp(const QString& arg) { return arg == QLatin1String("--help") || arg == QLatin1String("-h"); }

// `kvr help [COMMAND]`: asked-for help goes to standard output.
int help(const QStringList& args)
{
    if (args.isEmpty()) {
        print(usageText(), stdout);
        return 0;
    }
    // `kvr help --help` asks about help itself, as `kvr help help` does.
    const QString name = isHelp(args.first()) ? QStringLiteral("help") : args.first();
    if (const CommandHelp* c = findCommandHelp(name)) {
        print(commandHelpText(*c), stdout);
        return 0;
    }
    std::fprintf(stderr, "kvr: there is no command \"%s\"\n", args.first().toLocal8Bit().constData());
    print(usageText(), stderr);
    return 2;
}
}  // namespace

int main(int argc, char** argv)
{
    // Only a plot needs widgets; it draws offscreen, with or without a display.
    std::optional<QTemporaryDir> runtimeDir;  // outlives the application
    std::unique_ptr<QCoreApplication> app;
    if (argc > 1 && std::strcmp(argv[1], "plot") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Qt's platform set-up looks for a sandbox marker in the session's runtime folder; run
        // outside a session (a script, a service) it warns and makes one in the temporary
        // folder. A private one for this run says nothing and goes with it.
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
            runtimeDir.emplace(QDir::tempPath() + QStringLiteral("/kvr-plot-XXXXXX"));
            if (runtimeDir->isValid()) qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir->path()));
        }
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QStringList args = kvr::platform::arguments(argc, argv);
    if (args.isEmpty()) {
        print(usageText(), stderr);
        return 2;
    }
    const QString command = args.takeFirst();
    if (command == QLatin1String("help") || isHelp(command)) return help(args);
    if (findCommandHelp(command) && std::any_of(args.begin(), args.end(), isHelp)) return help({command});
    try {
        if (command == QLatin1String("--version")) {
            std::printf("kvr " KVR_VERSION "\n");
            return 0;
        }
        if (command == QLatin1String("read")) return cmdRead(args);
        if (command == QLatin1String("translate")) return cmdTranslate(args);
        if (command == QLatin1String("upload")) return cmdUpload(args);
#ifdef KVR_HAS_SIMULATOR
        if (command == QLatin1String("simulate")) return cmdSimulate(args);
#endif
        if (command == QLatin1String("ports")) return cmdPorts(args);
        if (command == QLatin1String("export")) return cmdExport(args);
        if (command == QLatin1String("plot")) return cmdPlot(args);
        if (command == QLatin1String("qc")) return cmdQc(args);
    } catch (const UsageError&) {
        print(usageLine(*findCommandHelp(command)), stderr);
        return 2;
    } catch (const kvr::Error& e) {
        std::fprintf(stderr, "kvr: %s\n", e.text().toLocal8Bit().constData());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kvr: %s\n", e.what());
        return 1;
    }
    print(usageText(), stderr);
    return 2;
}
