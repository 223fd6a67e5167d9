// A port the operator's account may not use must say how to get access, not just fail.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "link/ComPort.h"
#include "support/Pty.h"
#include "support/TestSupport.h"

using namespace kvr;

TEST(PortOpenFailure, ReasonsAsTheOperatorReadsThem)
{
    struct Case {
        QSerialPort::SerialPortError error;
        bool accessDenied;
        const char* contains;
        bool namesDialout;
    };
    const Case cases[] = {
        {QSerialPort::PermissionError, true, "log in again", true},
        {QSerialPort::PermissionError, false, "in use by another program", false},
        {QSerialPort::DeviceNotFoundError, true, "does not exist", false},
        {QSerialPort::OpenError, false, "system text", false},
    };
    for (const Case& c : cases) {
        const QString reason = openFailureReason(c.error, c.accessDenied, QStringLiteral("system text"));
        EXPECT_TRUE(reason.contains(QLatin1String(c.contains))) << reason.toStdString();
        EXPECT_EQ(reason.contains(QLatin1String("\"dialout\" group")), c.namesDialout) << reason.toStdString();
    }
}

class PortPermission : public kvr::test::HomeTest {};

// The real command on a real pseudo-terminal it may not open: a device without access bits,
// and for root (who passes those) an unprivileged account.
TEST_F(PortPermission, UploadOnAForbiddenDeviceNamesTheDialoutGroup)
{
    const QString built = QStringLiteral(KVR_BINARY_DIR "/apps/kvr");
    ASSERT_TRUE(QFileInfo::exists(built)) << "kvr not built";
    // A copy in the program root: the build folder may lie where another account cannot go.
    const QString kvr = home() + QStringLiteral("/kvr");
    ASSERT_TRUE(QFile::copy(built, kvr));
    kvr::test::Pty pty;
    ASSERT_TRUE(pty.isOpen());
    ASSERT_EQ(::chmod(QFile::encodeName(pty.slavePath()).constData(), 0), 0);
    uid_t uid = ::geteuid();
    gid_t gid = ::getegid();
    if (uid == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody) GTEST_SKIP() << "no unprivileged account to run as";
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
        // The unprivileged account must reach the program root.
        ASSERT_EQ(::chmod(QFile::encodeName(home()).constData(), 0777), 0);
    }

    QProcess p;
    p.setChildProcessModifier([uid, gid] {
        if (::getuid() == uid) return;
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(99);
    });
    p.start(kvr, {QStringLiteral("upload"), QStringLiteral("--family"), QStringLiteral("5"), QStringLiteral("--port"),
                  pty.slavePath(), QStringLiteral("--idle"), QStringLiteral("1")});
    if (!p.waitForStarted(30000)) GTEST_SKIP() << "cannot run kvr as uid " << uid;
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("Cannot open serial port ") + pty.slavePath() +
                             QStringLiteral(": access is denied")))
        << err.toStdString();
    EXPECT_TRUE(err.contains(QLatin1String("\"dialout\" group"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QLatin1String("log in again"))) << err.toStdString();
}
