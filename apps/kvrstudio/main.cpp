#include <QTimer>
#include <cstdio>
#include <cstring>

#include "core/Paths.h"
#include "core/Platform.h"
#include "core/ui/KvrApplication.h"
#include "frame/Forms.h"
#include "frame/MAINROUTINE.h"

namespace {
// Answered before the application exists, so that they work without a display.
bool printedInformation(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--version") || !std::strcmp(argv[i], "-v")) {
            std::printf("kvrstudio " KVR_VERSION "\n");
            return true;
        }
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::printf(
                "usage: kvrstudio [FILE]\n"
                "Uploads, translates and shows the logs of KVR oceanographic instruments.\n\n"
                "  FILE       a data file to open at the start, as Open File would\n"
                "  --help     print this help\n"
                "  --version  print the version\n");
            return true;
        }
    }
    return false;
}
}  // namespace

int main(int argc, char** argv)
{
    if (printedInformation(argc, argv)) return 0;
    // Where a relative FILE is, whatever changes the current folder later.
    const QString startFolder = kvr::platform::currentFolder();
    kvr::ui::KvrApplication app(argc, argv);
    // Wayland desktops match the window to its menu entry and icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.brenmoor.kvrstudio"));
    QString file;  // Qt has taken its own options out
    for (const QString& arg : kvr::platform::arguments(argc, argv)) {
        if (!arg.startsWith(QLatin1Char('-'))) {
            file = arg;
            break;
        }
    }

    kvr::paths::ensureFolders();
    kvr::ui::createStartupForms();
    kvr::ui::showMainWindow();
    if (!file.isEmpty()) kvr::ui::forms().MainForm->OpenAtStart(file, startFolder);
    // For smoke runs and screenshots: close the frame (as its close box would) after a while.
    const int quitAfter = qEnvironmentVariableIntValue("KVR_STUDIO_QUIT_AFTER_MS");
    if (quitAfter > 0) QTimer::singleShot(quitAfter, kvr::ui::forms().MainForm, &QWidget::close);
    const int rc = app.exec();
    kvr::ui::destroyStartupForms();
    return rc;
}
