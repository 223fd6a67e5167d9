// The settings file when its folder is gone, blocked by a file, or the disk fills while it is
// written. The tests run as root, where permission bits stop nothing: every obstacle here is
// one that stops root too.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDir>
#include <functional>

#include "FaultSupport.h"
#include "core/AppState.h"
#include "core/Error.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "support/TestSupport.h"

using namespace kvr;

namespace {
// Two display windows on screen, so that a Save writes a couple of dozen keys.
class WindowsHost : public test::RecordingHost {
public:
    QList<ChildWindowInfo> childWindowsLastFirst() const override
    {
        ChildWindowInfo graph;
        graph.kind = ChildWindowInfo::Graph;
        graph.screenNumber = 1;
        graph.layout.Style = QStringLiteral("MDIGraph");
        ChildWindowInfo scroll;
        scroll.kind = ChildWindowInfo::Scroll;
        scroll.screenNumber = 2;
        scroll.layout.Style = QStringLiteral("MDIScroll");
        return {graph, scroll};
    }
};

struct Obstacle {
    const char* name;
    std::function<void()> make;
};

QString setup() { return paths::setupDir(); }
}  // namespace

class SettingsFaultTest : public test::HomeTest {
protected:
    void SetUp() override
    {
        HomeTest::SetUp();
        setHost(&host);
        state().ResetOnRead = 0;
    }
    void choose(int port, int family)
    {
        state().ComPortNumber = port;
        state().InstrumentFamily = family;
    }
    WindowsHost host;
};

TEST_F(SettingsFaultTest, UnwritableFolderIsReportedAndTheNextWriteWorksOnceItIsBack)
{
    const QList<Obstacle> obstacles = {
        {"Setup removed", [] { QDir(setup()).removeRecursively(); }},
        {"Setup replaced by a file",
         [] {
             QDir(setup()).removeRecursively();
             test::writeFile(setup(), "not a folder");
         }},
        {"KVRSTUDIO.INI replaced by a folder",
         [] {
             QFile::remove(paths::settingsFile());
             QDir().mkpath(paths::settingsFile() + "/inside");
         }},
    };
    const QString expectedText = "Unable to write to " + QDir::toNativeSeparators(paths::settingsFile());
    for (const Obstacle& o : obstacles) {
        SCOPED_TRACE(o.name);
        choose(3, 2);
        WriteIniFile();
        o.make();
        const auto before = test::filesBelow(home());

        for (const auto& write :
             {std::function<void()>(WriteIniFile), std::function<void()>([] { SaveUserDisplay(2); })}) {
            try {
                write();
                ADD_FAILURE() << "the write succeeded";
            } catch (const Error& e) {
                EXPECT_EQ(e.text(), expectedText);
            }
            EXPECT_EQ(state().UserDisplayRequest, 0);
        }
        EXPECT_EQ(test::filesBelow(home()), before) << "nothing was created or removed";

        // Reading goes on with the defaults.
        EXPECT_NO_THROW(ReadIniFile());
        EXPECT_EQ(state().ComPortNumber, 1);
        EXPECT_EQ(state().InstrumentFamily, 1);

        QFile::remove(setup());
        QDir(setup()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(setup()));
        choose(4, 7);
        state().UserDisplayIndex = 1;
        EXPECT_NO_THROW(WriteIniFile());
        EXPECT_EQ(test::readFile(paths::settingsFile()),
                  "[Display]\r\nIndex=1\r\n[Instrument]\r\nComPort=4\r\nType=7\r\n");
        ReadIniFile();
        EXPECT_EQ(state().InstrumentFamily, 7);
    }
}

// A child process whose files may not grow past a limit writes the settings; the file on disk
// is always a whole earlier version: the keys written before the failure, nothing torn.
TEST_F(SettingsFaultTest, DiskFillingDuringASaveKeepsTheKeysWrittenBeforeIt)
{
    choose(3, 2);
    SaveUserDisplay(1);
    const QByteArray original = test::readFile(paths::settingsFile());
    ASSERT_FALSE(original.isEmpty());
    const qint64 limit = original.size() + 100;

    const pid_t child = fork();
    if (child == 0) {
        const rlimit r{rlim_t(limit), rlim_t(limit)};
        setrlimit(RLIMIT_FSIZE, &r);
        signal(SIGXFSZ, SIG_IGN);
        int code = 1;  // 1: the save went through
        try {
            SaveUserDisplay(2);
        } catch (const Error& e) {
            code = e.text().startsWith("Unable to write to ") && state().UserDisplayRequest == 0 ? 0 : 2;
        }
        _exit(code);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the save went through, 2: wrong report";

    const QByteArray partial = test::readFile(paths::settingsFile());
    // What the whole save gives, made here without a limit.
    SaveUserDisplay(2);
    const QByteArray whole = test::readFile(paths::settingsFile());
    EXPECT_GT(partial.size(), original.size()) << "keys before the failure stay written";
    EXPECT_LE(partial.size(), limit);
    EXPECT_LT(partial.size(), whole.size());
    EXPECT_TRUE(whole.startsWith(partial));
    EXPECT_TRUE(partial.endsWith("\r\n")) << "a whole number of lines";
    EXPECT_EQ(QDir(setup()).entryList(QDir::Files), QStringList({"KVRSTUDIO.INI"})) << "no temporary file left";
}
