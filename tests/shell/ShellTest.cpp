/*
 * Builds the shared frame for the shell tests and takes it down again. The error sink is set
 * before the start-up forms are created and removed only after they are destroyed and settled, so
 * errors raised during creation or teardown still land in `errors`.
 */
#include "ShellTest.h"

#include <QCoreApplication>

#include "core/AppState.h"
#include "core/Paths.h"

void ShellTest::SetUp()
{
    HomeTest::SetUp();
    kvr::ui::setErrorSink([this](const QString& e) { errors << e; });
    kvr::ui::createStartupForms();
}

void ShellTest::TearDown()
{
    kvr::ui::destroyStartupForms();
    settle();
    kvr::ui::setErrorSink(nullptr);
    HomeTest::TearDown();
}

QStringList ShellTest::childNames() const
{
    QStringList names;
    for (QMdiSubWindow* sub : kvr::ui::forms().MainForm->mdiArea()->subWindowList(QMdiArea::CreationOrder))
        names << sub->widget()->objectName();
    return names;
}

void ShellTest::settle()
{
    // Three rounds let deletions and events posted during one round run in the next.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

void ShellTest::writeSettings(const QByteArray& text) { kvr::test::writeFile(kvr::paths::settingsFile(), text); }
