/*
 * Checks that a data file whose name is given as raw bytes is listed, picked and read through the
 * open dialog. The test writes two sample lines under a name built from the data folder's bytes.
 * It then presses Ctrl+O, and a ModalAnswer clicks the listed entry and Open. Finally it compares
 * the typed name, text fit, sample count and the status panel's name bytes.
 */
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "E2ETest.h"
#include "TextFit.h"
#include "core/AppState.h"
#include "core/Paths.h"
#include "core/Platform.h"
#include "core/ui/FileChooser.h"

namespace kvr::e2e {
namespace {
// Adds nothing to E2ETest; the name only groups these tests.
class UnusualNames : public E2ETest {};
}  // namespace

// A data file written under a Latin-1 name by an older program: File > Open lists it with its
// letters, a click on it and on Open reads it, and the program names it by its own bytes.
TEST_F(UnusualNames, ALatin1NameIsListedInTheOpenDialogAndOpensByTheMouse)
{
    ASSERT_TRUE(platform::makeFolders(paths::dataDir()));
    // The name is joined as bytes and only then converted, so the file on disk carries exactly
    // these bytes.
    const QByteArray raw = platform::fileNameBytes(paths::dataDir()) + "/KVR_0936_caf\xE9.TXT";
    const QString name = platform::fileNameFromBytes(raw);
    // Two lines give two samples, the count the wait below checks.
    test::writeFile(
        name, "#\ta\tb\tc\td\t01/02/2023\t12:00:00\te\t0.5\t\r\n#\ta\tb\tc\td\t01/02/2023\t12:00:01\te\t0.7\t\r\n");
    closeWelcomePage();

    QStringList listed, unfit;
    QString typed;
    ModalAnswer chooser(isFileDialog, [&](QWidget* dialog) {
        auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("fileList"));
        waitFor([&] { return QGuiApplication::focusWindow() == dialog->windowHandle(); }, 3000);
        for (int i = 0; list && i < list->topLevelItemCount(); ++i) listed << list->topLevelItem(i)->text(0);
        const auto found = list ? list->findItems(QString::fromUtf8("KVR_0936_caf\xC3\xA9.TXT"), Qt::MatchExactly)
                                : QList<QTreeWidgetItem*>{};
        // Rejecting closes the dialog, so the wait below ends at its timeout and prints what was
        // listed instead of blocking.
        if (found.isEmpty()) {
            static_cast<QDialog*>(dialog)->reject();
            return;
        }
        // The item's rectangle is in viewport coordinates, hence the click on the viewport.
        click(list->viewport(), list->visualItemRect(found.first()).center());
        waitFor([&] { return !dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text().isEmpty(); });
        typed = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        unfit = unfitTexts(dialog);
        screenshot(QStringLiteral("file-chooser-latin1"));
        auto* open = dialog->findChild<QPushButton*>(QStringLiteral("acceptButton"));
        click(open, open->rect().center());
    });
    waitFor([&] { return QGuiApplication::focusWindow() == frame().windowHandle(); }, 3000);
    key(Qt::Key_O, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return chooser.answered() && !modal() && state().Samples.SampleCount == 2; }, 20000))
        << "listed: " << listed.join(", ").toStdString() << "; samples " << state().Samples.SampleCount;
    EXPECT_EQ(typed, QString::fromUtf8("KVR_0936_caf\xC3\xA9.TXT"));
    EXPECT_TRUE(unfit.isEmpty()) << unfit.join("\n").toStdString();
    // The status text converted back to bytes must give the very bytes the file was written under.
    EXPECT_EQ(platform::fileNameBytes(frame().status(1)), raw);
    EXPECT_TRUE(frame().StatusPanel(1)->text().endsWith(QString::fromUtf8("/KVR_0936_caf\xC3\xA9.TXT")))
        << frame().StatusPanel(1)->text().toStdString();
}

}  // namespace kvr::e2e
