// `kvr plot` run as a script or a service runs it: no desktop session around it.
#include <QDir>
#include <QScopeGuard>

#include "support/TestSupport.h"

using namespace kvr::test;

class PlotRun : public HomeTest {};

// Without a session's runtime folder a plot says nothing about one and makes none.
TEST_F(PlotRun, OutsideASessionSaysNothingAndLeavesNothingInTheTemporaryFolder)
{
    const QString file = writeDeployment(home(), 20, 5);
    const QString tmp = home() + "/tmp";
    ASSERT_TRUE(QDir().mkpath(tmp));
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR"), oldTmp = qgetenv("TMPDIR");
    const auto restore = qScopeGuard([&] {
        oldRuntime.isNull() ? qunsetenv("XDG_RUNTIME_DIR") : qputenv("XDG_RUNTIME_DIR", oldRuntime);
        oldTmp.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", oldTmp);
    });
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", tmp.toLocal8Bit());

    const QString picture = home() + "/plot.png";
    const ProcessRun run = runProgram(KVR_BINARY_DIR "/apps/kvr", {"plot", "-o", picture, file});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("XDG_RUNTIME_DIR")) << run.err.toStdString();
    EXPECT_EQ(QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    EXPECT_TRUE(readFile(picture).startsWith("\x89PNG"));
}
