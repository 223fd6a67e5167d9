#include <QTimer>

#include "core/Paths.h"
#include "core/ui/Forms.h"
#include "core/ui/KvrApplication.h"
#include "core/ui/MAINROUTINE.h"

int main(int argc, char** argv)
{
    kvr::ui::KvrApplication app(argc, argv);
    kvr::paths::ensureFolders();
    kvr::ui::createStartupForms();
    kvr::ui::showMainWindow();
    // For smoke runs and screenshots: close the frame (as its close box would) after a while.
    const int quitAfter = qEnvironmentVariableIntValue("KVR_STUDIO_QUIT_AFTER_MS");
    if (quitAfter > 0) QTimer::singleShot(quitAfter, kvr::ui::forms().MainForm, &QWidget::close);
    const int rc = app.exec();
    kvr::ui::destroyStartupForms();
    return rc;
}
