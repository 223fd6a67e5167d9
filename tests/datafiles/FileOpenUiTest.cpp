/*
 * Runs the open handler through the real main form and its MDI area, and checks what the operator
 * sees: status panels, child windows and whether the open action is enabled. SetUp builds the
 * startup forms, registers the main form as host, sends shown errors into errors_ and writes a
 * user display of one MDIScroll window. TearDown undoes these in reverse order, so no sink or host
 * is left pointing at destroyed forms.
 */
#include <gtest/gtest.h>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "core/AppState.h"
#include "core/Paths.h"
#include "core/ui/KvrApplication.h"
#include "frame/Forms.h"
#include "frame/MAINROUTINE.h"
#include "support/TestSupport.h"

using namespace kvr;
using namespace kvr::test;

namespace {
class FileOpenUi : public HomeTest {
protected:
    void SetUp() override
    {
        HomeTest::SetUp();
        ui::createStartupForms();
        main_ = ui::forms().MainForm;
        setHost(main_);
        ui::setErrorSink([this](const QString& text) { errors_.append(text); });
        writeFile(paths::settingsFile(), "[Display 1]\r\nForm Screens=1\r\nForm Style 1=MDIScroll\r\n");
    }
    void TearDown() override
    {
        ui::setErrorSink(nullptr);
        setHost(nullptr);
        ui::destroyStartupForms();
        HomeTest::TearDown();
    }
    // The handler as the action runs it: failures are shown, not thrown.
    void open(const QString& file)
    {
        // guard turns a thrown error into a message on the sink, so failures land in errors_
        // instead of ending the test.
        ui::guard([&] { main_->FileOpen1Accept(file); });
    }
    QStringList childNames() const
    {
        QStringList names;
        for (QMdiSubWindow* sub : main_->mdiArea()->subWindowList()) names.append(sub->objectName());
        return names;
    }
    ui::TMainForm* main_ = nullptr;
    QStringList errors_;
};
}  // namespace

TEST_F(FileOpenUi, OpenRestoresTheUserDisplay)
{
    const QString path = fixture(QStringLiteral("datafiles/data/KVR_0347K_120000.TXT"));
    open(path);
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join(u'\n').toStdString();
    EXPECT_EQ(main_->StatusPanel(0)->text(), QStringLiteral("Invalid Data Format"));
    EXPECT_TRUE(main_->StatusPanel(1)->text().endsWith(QStringLiteral("KVR_0347K_120000.TXT")));
    EXPECT_EQ(state().Samples.SampleCount, 2);
    // A single child, named after the user display's form, after the first file.
    EXPECT_EQ(childNames(), QStringList{"MDIScroll"});
    EXPECT_TRUE(main_->FileOpen1->isEnabled());

    // A second file replaces the windows instead of adding to them.
    open(fixture(QStringLiteral("datafiles/data/KVR_0529_120000.TXT")));
    // Still one child after the second file, since the reader closes display windows before
    // restoring them.
    EXPECT_EQ(childNames(), QStringList{"MDIScroll"});
    EXPECT_EQ(state().Samples.SampleCount, 3);
}

TEST_F(FileOpenUi, MissingFileIsShownAndOpenStaysAvailable)
{
    const QString path = home() + QStringLiteral("/KVR_0347K_missing.TXT");
    open(path);
    ASSERT_EQ(errors_.size(), 1);
    EXPECT_TRUE(errors_[0].contains(QStringLiteral("KVR_0347K_missing.TXT")));
    // A failed open leaves no display window, but file open is enabled again.
    EXPECT_TRUE(childNames().isEmpty());
    EXPECT_TRUE(main_->FileOpen1->isEnabled());
    EXPECT_EQ(state().Samples.SampleCount, 0);
}
