// Data files that are not files: a FIFO, a link to a device that never ends. Each way the
// windows open a data file reports them and the program goes on; a read that waited or spun
// would stop the event loop, and the suite's watchdog ends the run.
#include <sys/stat.h>
#include <QDir>
#include <QFile>

#include "E2ETest.h"
#include "core/Paths.h"
#include "core/RecentFiles.h"
#include "displays/ui/DEPLOYWIN.h"

namespace kvr::e2e {
namespace {

class UnusualDataFile : public E2ETest {
protected:
    void beforeStart() override
    {
        fifo = home() + "/KVR_0936_fifo.TXT";
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        zero = home() + "/KVR_0936_zero.TXT";
        ASSERT_TRUE(QFile::link("/dev/zero", zero));
    }
    // The error the program showed for name: it says that name is not a regular file.
    bool refused(const QString& name) const
    {
        const QString said = QDir::toNativeSeparators(name) + " is not a regular file: it was not read.";
        return errors.contains(said);
    }
    void expectRefused(const QString& name)
    {
        ASSERT_TRUE(waitFor([&] { return refused(name); }, 10000)) << errors.join('\n').toStdString();
        expectedErrors << errors;
        EXPECT_TRUE(frame().FileOpen1->isEnabled());
    }

    QString fifo, zero;
};

TEST_F(UnusualDataFile, AtTheStartIsReported)
{
    for (const QString& name : {fifo, zero}) {
        SCOPED_TRACE(name.toStdString());
        frame().OpenAtStart(name, home());
        expectRefused(name);
    }
}

TEST_F(UnusualDataFile, InTheRecentFilesIsReported)
{
    for (const QString& name : {fifo, zero}) {
        SCOPED_TRACE(name.toStdString());
        writeRecentFiles({QDir::toNativeSeparators(name)});
        frame().updateRecentFiles();
        chooseMenu(bar(), {"File"});
        ASSERT_TRUE(waitFor([&] { return frame().File1->isVisible(); }));
        chooseInPopup(frame().File1, {"1 " + QDir::toNativeSeparators(name)});
        expectRefused(name);
    }
}

TEST_F(UnusualDataFile, InAUserDisplaysDeploymentGraphIsReportedAndTheRestoreGoesOn)
{
    for (const QString& name : {fifo, zero}) {
        SCOPED_TRACE(name.toStdString());
        test::writeFile(paths::settingsFile(), ("[Display]\r\nIndex=1\r\n[Display 1]\r\nForm Screens=2\r\n"
                                                "Form Style 1=MDIDeployment\r\nForm File 1=" +
                                                QDir::toNativeSeparators(name) + "\r\nForm Style 2=MDIScroll\r\n")
                                                   .toLocal8Bit());
        chooseMenu(bar(), {"User Display", "User Display 1", "Load"});
        expectRefused(name);
        ASSERT_TRUE(waitFor([&] { return displays().size() == 1; })) << "the restore went on";
        for (QMdiSubWindow* s : area()->subWindowList()) EXPECT_FALSE(qobject_cast<ui::TMDIDeployment*>(s->widget()));
        for (QMdiSubWindow* s : displays()) s->close();
        settle();
    }
}

}  // namespace
}  // namespace kvr::e2e
