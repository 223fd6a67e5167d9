#include <QCoreApplication>
#include <cstdio>

#include "Commands.h"
#include "core/Error.h"

namespace {
void usage()
{
    std::fputs(
        "usage: kvr <command> [options]\n"
        "  read FILE                      print the rows a data file gives\n"
        "  translate [--family 2|7] [--lines N] [--overwrite] FILE.BIN\n"
        "                                 translate a binary log in FILE's folder\n"
        "  upload --family N --port PORT [--baud B] [--lines N] [--overwrite] [--idle S]\n"
        "                                 upload from a unit into the data folder\n"
        "  simulate [options]             play an instrument unit on a pseudo-terminal\n"
        "  ports                          list the serial ports found (COMn<TAB>device)\n"
        "  --version                      print the version\n",
        stderr);
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        usage();
        return 2;
    }
    const QString command = args.takeFirst();
    try {
        if (command == QLatin1String("--version")) {
            std::printf("kvr " KVR_VERSION "\n");
            return 0;
        }
        if (command == QLatin1String("read")) return cmdRead(args);
        if (command == QLatin1String("translate")) return cmdTranslate(args);
        if (command == QLatin1String("upload")) return cmdUpload(args);
        if (command == QLatin1String("simulate")) return cmdSimulate(args);
        if (command == QLatin1String("ports")) return cmdPorts(args);
    } catch (const kvr::Error& e) {
        std::fprintf(stderr, "kvr: %s\n", e.text().toLocal8Bit().constData());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kvr: %s\n", e.what());
        return 1;
    }
    usage();
    return 2;
}
