#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "core/Platform.h"
#include "core/SafeFile.h"
#include "core/ui/FileChooser.h"
#include "core/ui/KvrApplication.h"
#include "support/TestSupport.h"

using namespace kvr;
using kvr::ui::FileChooser;

namespace {

// Answers every message box that comes up while it lives with `button`, keeping its texts.
class BoxAnswer {
public:
    explicit BoxAnswer(QMessageBox::StandardButton button)
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this, button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            texts.append(box->text());
            box->button(button)->click();
        });
        timer_.start();
    }
    QStringList texts;

private:
    QTimer timer_;
};

class FileChooserTest : public test::HomeTest {
protected:
    void SetUp() override
    {
        HomeTest::SetUp();
        folder = home() + "/pick";
        base_ = platform::fileNameBytes(folder);
        make("caf\xE9.TXT", "#\tLatin-1\r\n");
        make("plain.TXT", "");
        make("chart.png", "");
        make(".hidden", "");
        make("Sub/inner.TXT", "");
    }
    void make(const QByteArray& name, const QByteArray& content)
    {
        test::writeFile(platform::fileNameFromBytes(base_ + '/' + name), content);
    }
    static QStringList shown(FileChooser& d)
    {
        auto* list = d.findChild<QTreeWidget*>("fileList");
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(0);
        return out;
    }
    static QTreeWidgetItem* item(FileChooser& d, const QString& text)
    {
        const auto found = d.findChild<QTreeWidget*>("fileList")->findItems(text, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.first();
    }
    static void clickItem(FileChooser& d, const QString& text, bool twice = false)
    {
        auto* list = d.findChild<QTreeWidget*>("fileList");
        QTreeWidgetItem* it = item(d, text);
        ASSERT_TRUE(it) << text.toStdString();
        const QPoint at = list->visualItemRect(it).center();
        // A double click is a click and then the second press, as the system delivers it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        if (twice) QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    }
    static QLineEdit* nameEdit(FileChooser& d) { return d.findChild<QLineEdit*>("fileNameEdit"); }
    // Keys for what the test's key table has (ASCII); the rest is put in as an input method does.
    static void typeName(FileChooser& d, const QString& text)
    {
        nameEdit(d)->clear();
        for (QChar c : text) {
            if (c.unicode() < 0x80)
                QTest::keyClick(nameEdit(d), c.toLatin1());
            else
                nameEdit(d)->insert(QString(c));
        }
        QTest::keyClick(nameEdit(d), Qt::Key_Return);
    }
    QByteArray bytesOf(const QString& name) const { return platform::fileNameBytes(name); }

    QByteArray base_;
    QString folder;
    const QString cafe = QString::fromUtf8("caf\xC3\xA9.TXT");
};

}  // namespace

// Qt's own dialog leaves a name that is not UTF-8 out of its list. Here it is listed with its
// Latin-1 letters, and choosing it, by the mouse or by typing what is shown, gives the file itself.
TEST_F(FileChooserTest, ListsANameThatIsNotUtf8AndGivesTheFileItself)
{
    FileChooser d(nullptr, "Open", FileChooser::Mode::Open, folder);
    d.show();
    EXPECT_EQ(shown(d), (QStringList{"Sub", cafe, "chart.png", "plain.TXT"}));
    EXPECT_FALSE(item(d, cafe)->toolTip(0).isEmpty());  // why its letters may look odd

    clickItem(d, cafe);
    EXPECT_EQ(nameEdit(d)->text(), cafe);
    QTest::mouseClick(d.findChild<QPushButton*>("acceptButton"), Qt::LeftButton);
    ASSERT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(bytesOf(d.selectedFile()), base_ + "/caf\xE9.TXT");
    QFile file;
    const FileResult opened = openForRead(file, d.selectedFile());
    ASSERT_TRUE(opened.ok()) << opened.message.toStdString();
    EXPECT_EQ(file.readAll(), QByteArray("#\tLatin-1\r\n"));

    FileChooser typed(nullptr, "Open", FileChooser::Mode::Open, folder);
    typed.show();
    typeName(typed, cafe);
    ASSERT_EQ(typed.result(), QDialog::Accepted);
    EXPECT_EQ(bytesOf(typed.selectedFile()), base_ + "/caf\xE9.TXT");

    FileChooser twice(nullptr, "Open", FileChooser::Mode::Open, folder);
    twice.show();
    clickItem(twice, cafe, true);
    ASSERT_EQ(twice.result(), QDialog::Accepted);
    EXPECT_EQ(bytesOf(twice.selectedFile()), base_ + "/caf\xE9.TXT");
}

TEST_F(FileChooserTest, WalksFoldersByMouseKeysAndTypedNames)
{
    FileChooser d(nullptr, "Open", FileChooser::Mode::Open, folder);
    d.show();
    auto* list = d.findChild<QTreeWidget*>("fileList");

    clickItem(d, "Sub", true);  // a double click opens a folder
    EXPECT_EQ(d.folder(), folder + "/Sub");
    EXPECT_EQ(shown(d), QStringList{"inner.TXT"});
    QTest::keyClick(list, Qt::Key_Backspace);
    EXPECT_EQ(d.folder(), folder);

    list->setCurrentItem(item(d, "Sub"));
    QTest::keyClick(list, Qt::Key_Return);  // Enter on a folder opens it, and chooses nothing
    EXPECT_EQ(d.folder(), folder + "/Sub");
    EXPECT_TRUE(d.isVisible());
    QTest::mouseClick(d.findChild<QWidget*>("parentButton"), Qt::LeftButton);
    EXPECT_EQ(d.folder(), folder);

    typeName(d, "Sub");  // a folder's name typed opens it
    EXPECT_EQ(d.folder(), folder + "/Sub");
    EXPECT_TRUE(nameEdit(d)->text().isEmpty());
    typeName(d, "..");
    EXPECT_EQ(d.folder(), folder);

    typeName(d, "*.png");  // a pattern typed lists what it matches
    EXPECT_EQ(shown(d), (QStringList{"Sub", "chart.png"}));
    EXPECT_TRUE(d.isVisible());

    auto* folderEdit = d.findChild<QLineEdit*>("folderEdit");
    folderEdit->selectAll();
    QTest::keyClicks(folderEdit, folder + "/nowhere");
    QTest::keyClick(folderEdit, Qt::Key_Return);
    EXPECT_EQ(d.folder(), folder);
    EXPECT_TRUE(d.findChild<QLabel*>("problemLabel")->text().contains("nowhere"));

    {
        BoxAnswer ok(QMessageBox::Ok);
        typeName(d, "missing.TXT");  // an open of what is not there says so and stays
        EXPECT_TRUE(d.isVisible());
        ASSERT_EQ(ok.texts.size(), 1);
        EXPECT_TRUE(ok.texts[0].contains("missing.TXT"));
        EXPECT_TRUE(ok.texts[0].contains("File not found"));
    }
    EXPECT_TRUE(d.selectedFile().isEmpty());
}

// A save asks before it replaces a file, follows the type picked, keeps the bytes of a name it
// was started with, and refuses a folder that is not there.
TEST_F(FileChooserTest, SavesAskBeforeReplacingAndFollowTheTypePicked)
{
    const QString filters = "PNG image (*.png);;PDF document (*.pdf)";
    FileChooser d(nullptr, "Save Chart", FileChooser::Mode::Save, folder + "/chart.png", filters);
    d.show();
    EXPECT_EQ(d.folder(), folder);
    EXPECT_EQ(nameEdit(d)->text(), "chart.png");
    EXPECT_EQ(shown(d), (QStringList{"Sub", "chart.png"}));
    auto* types = d.findChild<QComboBox*>("fileTypeCombo");
    types->setCurrentIndex(1);
    EXPECT_EQ(nameEdit(d)->text(), "chart.pdf");
    EXPECT_EQ(shown(d), QStringList{"Sub"});
    types->setCurrentIndex(0);
    EXPECT_EQ(nameEdit(d)->text(), "chart.png");
    {
        BoxAnswer no(QMessageBox::No);
        QTest::keyClick(nameEdit(d), Qt::Key_Return);
        ASSERT_EQ(no.texts.size(), 1);
        EXPECT_TRUE(no.texts[0].contains("chart.png already exists"));
        EXPECT_TRUE(d.isVisible());
    }
    {
        // Typed without its extension, it is the same file: the question comes all the same.
        BoxAnswer yes(QMessageBox::Yes);
        typeName(d, "chart");
        ASSERT_EQ(yes.texts.size(), 1);
        EXPECT_TRUE(yes.texts[0].contains("chart.png already exists"));
        ASSERT_EQ(d.result(), QDialog::Accepted);
    }
    EXPECT_EQ(d.selectedFile(), folder + "/chart.png");
    EXPECT_EQ(d.selectedFilter(), "PNG image (*.png)");

    // The export's suggestion beside a Latin-1 file keeps its bytes, whatever type is picked.
    const QString suggested = platform::fileNameFromBytes(base_ + "/caf\xE9.TXT.nc");
    FileChooser exp(nullptr, "Export", FileChooser::Mode::Save, suggested, "NetCDF (*.nc);;CSV (*.csv)");
    exp.show();
    EXPECT_EQ(nameEdit(exp)->text(), QString::fromUtf8("caf\xC3\xA9.TXT.nc"));
    exp.findChild<QComboBox*>("fileTypeCombo")->setCurrentIndex(1);
    QTest::keyClick(nameEdit(exp), Qt::Key_Return);
    ASSERT_EQ(exp.result(), QDialog::Accepted);
    EXPECT_EQ(bytesOf(exp.selectedFile()), base_ + "/caf\xE9.TXT.csv");

    FileChooser nowhere(nullptr, "Save As", FileChooser::Mode::Save, folder);
    nowhere.show();
    BoxAnswer ok(QMessageBox::Ok);
    typeName(nowhere, folder + "/no such folder/x.png");
    EXPECT_TRUE(nowhere.isVisible());
    ASSERT_EQ(ok.texts.size(), 1);
    EXPECT_TRUE(ok.texts[0].contains("does not exist"));
}

// The error box reads a file name in its text as the name was meant: a Latin-1 byte as its
// letter, not as the replacement mark a lone escape draws as.
TEST(ErrorBox, ShowsAFileNameAsItReads)
{
    QString shown;
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->close();
        }
    });
    ui::showError("\"" + platform::fileNameFromBytes("/data/caf\xE9.TXT") + "\" cannot be read.");
    EXPECT_EQ(shown, QString::fromUtf8("\"/data/caf\xC3\xA9.TXT\" cannot be read."));
}
