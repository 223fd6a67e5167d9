// The deployment details the windows' export asks for: typed values checked as typed, a kept
// record offered again, and the record written back beside the data file.
#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "core/IniFile.h"
#include "core/ui/KvrApplication.h"
#include "displays/Contrast.h"
#include "export/ExportChoices.h"
#include "export/ui/DeploymentDetailsDlg.h"
#include "support/TestSupport.h"

using namespace kvr;
using kvr::ui::TDeploymentDetailsDlg;

namespace {

Rgb rgb(const QColor& c) { return Rgb{c.red(), c.green(), c.blue()}; }

QLineEdit* edit(TDeploymentDetailsDlg& d, RecordKey key) { return qobject_cast<QLineEdit*>(d.field(key)); }
QComboBox* sector(TDeploymentDetailsDlg& d) { return qobject_cast<QComboBox*>(d.field(RecordKey::CreatorSector)); }

// Types text into the key's field as the operator does, after emptying it.
void typeInto(TDeploymentDetailsDlg& d, RecordKey key, const QString& text)
{
    QLineEdit* e = edit(d, key);
    e->clear();
    QTest::keyClicks(e, text);
}

class DeploymentDetails : public test::HomeTest {
protected:
    void SetUp() override
    {
        HomeTest::SetUp();
        ui::setErrorSink([this](const QString& text) { errors.append(text); });
        dataFile = test::writeDeployment(home(), 10, -1);
        kept = DeploymentRecord::besideDataFile(dataFile);
    }
    void TearDown() override
    {
        ui::setErrorSink(nullptr);
        HomeTest::TearDown();
    }
    // askDeploymentDetails with `answer` worked on its dialog once it shows.
    std::optional<DeploymentRecord> ask(std::function<void(TDeploymentDetailsDlg&)> answer,
                                        bool* qualityFlags = nullptr)
    {
        QTimer::singleShot(0, [answer] {
            auto* d = qobject_cast<TDeploymentDetailsDlg*>(QApplication::activeModalWidget());
            ASSERT_TRUE(d);
            answer(*d);
        });
        return ui::askDeploymentDetails(dataFile, nullptr, qualityFlags);
    }

    QString dataFile;
    QString kept;
    QStringList errors;
};

TEST_F(DeploymentDetails, TypedValuesAreCheckedAsTheyAreTyped)
{
    TDeploymentDetailsDlg d;
    d.show();
    ASSERT_TRUE(d.ExportBtn->isEnabled());
    const struct {
        RecordKey key;
        const char* typed;
        const char* reason;  // a piece of the reason shown; empty when accepted
    } cases[] = {
        {RecordKey::Latitude, "95", "between -90 and 90"},
        {RecordKey::Latitude, "-90.5", "between -90 and 90"},
        {RecordKey::Latitude, "-33.856", ""},
        {RecordKey::Latitude, "north", "between -90 and 90"},
        {RecordKey::Longitude, "361", "between -180 and 360"},
        {RecordKey::Longitude, "151.215", ""},
        {RecordKey::Depth, "12001", "between -20 and 12000"},
        {RecordKey::Depth, "42", ""},
        {RecordKey::UtcOffsetHours, "15", "between -14 and 14"},
        {RecordKey::UtcOffsetHours, "-9.5", ""},
        {RecordKey::CreatorEmail, "ops.example.org", "name@domain"},
        {RecordKey::CreatorEmail, "ops@example", "name@domain"},
        {RecordKey::PublisherEmail, "data@example.org", ""},
        {RecordKey::CreatorUrl, "www.example.org", "http://"},
        {RecordKey::InfoUrl, "https://example.org/m1", ""},
        {RecordKey::NamingAuthority, "example", "domain reversed"},
        {RecordKey::NamingAuthority, "org.example", ""},
        {RecordKey::Title, "95 @ anywhere", ""},
    };
    for (const auto& c : cases) {
        const QString name = QLatin1String(recordKeyInfo(c.key).name);
        const bool refused = *c.reason != 0;
        typeInto(d, c.key, QString::fromLatin1(c.typed));
        SCOPED_TRACE((name + QStringLiteral(" = ") + QLatin1String(c.typed)).toStdString());
        EXPECT_EQ(d.problem(c.key)->isVisible(), refused);
        EXPECT_TRUE(d.problem(c.key)->text().contains(QLatin1String(c.reason)))
            << d.problem(c.key)->text().toStdString();
        EXPECT_EQ(d.field(c.key)->toolTip(), d.problem(c.key)->text());
        EXPECT_EQ(d.ExportBtn->isEnabled(), !refused);
        EXPECT_TRUE(d.WithoutDetailsBtn->isEnabled());
        if (refused) {
            // The reason can be read on the dialog, the refused field's text on its tint.
            EXPECT_GE(contrastRatio(rgb(d.problem(c.key)->palette().color(QPalette::WindowText)),
                                    rgb(d.palette().color(QPalette::Window))),
                      MinTextContrast);
            const QPalette marked = d.field(c.key)->palette();
            EXPECT_NE(marked.color(QPalette::Base), d.palette().color(QPalette::Base));
            EXPECT_GE(contrastRatio(rgb(marked.color(QPalette::Text)), rgb(marked.color(QPalette::Base))),
                      MinTextContrast);
        } else {
            EXPECT_EQ(d.record().value(c.key), QString::fromLatin1(c.typed).trimmed());
        }
        typeInto(d, c.key, QString());
        EXPECT_FALSE(d.problem(c.key)->isVisible());
        EXPECT_EQ(d.field(c.key)->palette().color(QPalette::Base), d.palette().color(QPalette::Base));
    }

    // Export waits for the last of two refused fields to be mended.
    typeInto(d, RecordKey::Latitude, QStringLiteral("95"));
    typeInto(d, RecordKey::CreatorEmail, QStringLiteral("ops"));
    EXPECT_FALSE(d.ExportBtn->isEnabled());
    typeInto(d, RecordKey::Latitude, QStringLiteral("9.5"));
    EXPECT_FALSE(d.ExportBtn->isEnabled());
    QTest::keyClicks(edit(d, RecordKey::CreatorEmail), QStringLiteral("@example.org"));
    EXPECT_TRUE(d.ExportBtn->isEnabled());
    EXPECT_EQ(d.record().value(RecordKey::CreatorEmail), QStringLiteral("ops@example.org"));
}

// Every key of the record has its labelled field; the sector is chosen, not typed.
TEST_F(DeploymentDetails, EveryKeyHasItsFieldAndTheSectorIsAChoice)
{
    TDeploymentDetailsDlg d;
    for (const RecordKeyInfo& k : recordKeys()) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(d.field(k.key));
        EXPECT_EQ(d.field(k.key)->objectName(), QLatin1String(k.name));
        EXPECT_EQ(d.label(k.key)->text(), QLatin1String(k.label) + (k.required ? QStringLiteral(" *") : QString()));
        EXPECT_EQ(d.label(k.key)->buddy(), d.field(k.key));
    }
    QStringList items;
    for (int i = 0; i < sector(d)->count(); ++i) items.append(sector(d)->itemText(i));
    EXPECT_EQ(items, QStringList{QString()} + ioosSectors());
    EXPECT_EQ(d.record(), DeploymentRecord());

    sector(d)->setCurrentText(QStringLiteral("gov_federal"));
    EXPECT_EQ(d.record().value(RecordKey::CreatorSector), QStringLiteral("gov_federal"));
    sector(d)->setCurrentIndex(0);
    EXPECT_FALSE(d.record().has(RecordKey::CreatorSector));
}

// A kept record with values that cannot be used: what can be used is offered, what cannot is
// shown refused and named above the fields, and Export waits until it is mended.
TEST_F(DeploymentDetails, AKeptRecordIsOfferedWithWhatCannotBeUsedMarked)
{
    test::writeFile(kept,
                    "[Deployment]\r\ntitle=Mooring A\r\nLatitude=95\r\nlongitude=151.2\r\ncreator_sector=university\r\n"
                    "creator_email=ops@example.org\r\n");
    TDeploymentDetailsDlg d;
    const DeploymentRecord read = d.load(kept);
    d.show();
    EXPECT_EQ(read.value(RecordKey::Latitude), QStringLiteral("95"));
    EXPECT_EQ(edit(d, RecordKey::Title)->text(), QStringLiteral("Mooring A"));
    EXPECT_EQ(edit(d, RecordKey::Longitude)->text(), QStringLiteral("151.2"));
    EXPECT_EQ(edit(d, RecordKey::CreatorEmail)->text(), QStringLiteral("ops@example.org"));
    EXPECT_EQ(edit(d, RecordKey::Latitude)->text(), QStringLiteral("95"));
    EXPECT_EQ(sector(d)->currentText(), QStringLiteral("university"));
    for (RecordKey refused : {RecordKey::Latitude, RecordKey::CreatorSector})
        EXPECT_TRUE(d.problem(refused)->isVisible());
    EXPECT_TRUE(d.Notice->isVisible());
    EXPECT_TRUE(d.Notice->text().contains(QDir::toNativeSeparators(kept))) << d.Notice->text().toStdString();
    EXPECT_TRUE(d.Notice->text().contains(QStringLiteral("latitude: A latitude lies between -90 and 90")))
        << d.Notice->text().toStdString();
    EXPECT_TRUE(d.Notice->text().contains(QStringLiteral("creator_sector: "))) << d.Notice->text().toStdString();
    EXPECT_FALSE(d.ExportBtn->isEnabled());

    typeInto(d, RecordKey::Latitude, QStringLiteral("-33.85"));
    EXPECT_FALSE(d.ExportBtn->isEnabled());
    sector(d)->setCurrentText(QStringLiteral("academic"));
    EXPECT_FALSE(d.problem(RecordKey::CreatorSector)->isVisible());
    EXPECT_TRUE(d.ExportBtn->isEnabled());
}

// Export keeps the record beside the data file, the file's other lines kept, and the next
// export offers it again; without details or with nothing given nothing is written.
TEST_F(DeploymentDetails, ExportKeepsTheRecordBesideTheDataFile)
{
    // Nothing given, nothing kept: no file appears.
    std::optional<DeploymentRecord> given = ask([](TDeploymentDetailsDlg& d) { d.ExportBtn->click(); });
    ASSERT_TRUE(given);
    EXPECT_EQ(*given, DeploymentRecord());
    EXPECT_FALSE(QFileInfo::exists(kept));

    test::writeFile(kept, "[Operator]\r\nname=Ann\r\n[Deployment]\r\ntitle=Mooring A\r\n");
    given = ask([](TDeploymentDetailsDlg& d) {
        typeInto(d, RecordKey::Latitude, QStringLiteral("-33.85"));
        sector(d)->setCurrentText(QStringLiteral("academic"));
        d.ExportBtn->click();
    });
    ASSERT_TRUE(given);
    DeploymentRecord expected;
    expected.set(RecordKey::Title, QStringLiteral("Mooring A"));
    expected.set(RecordKey::Latitude, QStringLiteral("-33.85"));
    expected.set(RecordKey::CreatorSector, QStringLiteral("academic"));
    EXPECT_EQ(*given, expected);
    EXPECT_EQ(DeploymentRecord::read(kept), expected);
    EXPECT_EQ(IniFile(kept).readString(QStringLiteral("Operator"), QStringLiteral("name"), QString()),
              QStringLiteral("Ann"));

    // Offered again; "Export Without Details" exports none and leaves the kept one alone.
    const QByteArray before = test::readFile(kept);
    given = ask([](TDeploymentDetailsDlg& d) {
        EXPECT_EQ(edit(d, RecordKey::Latitude)->text(), QStringLiteral("-33.85"));
        EXPECT_EQ(sector(d)->currentText(), QStringLiteral("academic"));
        typeInto(d, RecordKey::Title, QStringLiteral("changed"));
        d.WithoutDetailsBtn->click();
    });
    ASSERT_TRUE(given);
    EXPECT_EQ(*given, DeploymentRecord());
    EXPECT_EQ(test::readFile(kept), before);

    given = ask([](TDeploymentDetailsDlg& d) { d.CancelBtn->click(); });
    EXPECT_FALSE(given);
    EXPECT_EQ(test::readFile(kept), before);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// A record that cannot be kept is reported; the export still gets it.
TEST_F(DeploymentDetails, ARecordThatCannotBeKeptIsReportedAndStillGiven)
{
    ASSERT_TRUE(QDir().mkpath(kept));  // a folder where the file would go
    const std::optional<DeploymentRecord> given = ask([](TDeploymentDetailsDlg& d) {
        typeInto(d, RecordKey::Depth, QStringLiteral("42"));
        d.ExportBtn->click();
    });
    ASSERT_TRUE(given);
    EXPECT_EQ(given->value(RecordKey::Depth), QStringLiteral("42"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QDir::toNativeSeparators(kept)) || errors[0].contains(kept))
        << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(QStringLiteral("export goes on"))) << errors[0].toStdString();
}

// The quality flags' check box starts as the last export left it; a cancelled export leaves the
// choice alone.
TEST_F(DeploymentDetails, TheQualityFlagsChoiceIsGivenAndKeptForTheNextExport)
{
    bool flags = true;
    ASSERT_TRUE(ask(
        [](TDeploymentDetailsDlg& d) {
            EXPECT_FALSE(d.QualityFlags->isChecked());
            EXPECT_TRUE(d.QualityFlags->isVisible());
            QTest::mouseClick(d.QualityFlags, Qt::LeftButton, {}, QPoint(4, d.QualityFlags->height() / 2));
            d.ExportBtn->click();
        },
        &flags));
    EXPECT_TRUE(flags);
    EXPECT_TRUE(readQualityFlagsChoice());

    // Kept also for "Export Without Details"; unticked from the keyboard.
    ASSERT_TRUE(ask(
        [](TDeploymentDetailsDlg& d) {
            EXPECT_TRUE(d.QualityFlags->isChecked());
            d.QualityFlags->setFocus();
            QTest::keyClick(d.QualityFlags, Qt::Key_Space);
            d.WithoutDetailsBtn->click();
        },
        &flags));
    EXPECT_FALSE(flags);
    EXPECT_FALSE(readQualityFlagsChoice());

    flags = true;
    EXPECT_FALSE(ask(
        [](TDeploymentDetailsDlg& d) {
            d.QualityFlags->setChecked(true);
            d.CancelBtn->click();
        },
        &flags));
    EXPECT_TRUE(flags);  // untouched
    EXPECT_FALSE(readQualityFlagsChoice());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

}  // namespace
