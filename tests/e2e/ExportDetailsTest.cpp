// The windows' export as an operator works it with the deployment details: typed into the page,
// a bad latitude refused as it is typed, the record kept beside the data file and found in the
// exported file, and offered again by the next export.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include "core/ui/FileChooser.h"

#include "E2ETest.h"
#include "TextFit.h"
#include "export/DeploymentRecord.h"
#include "export/ui/DeploymentDetailsDlg.h"
#include "support/TestSupport.h"

namespace kvr::e2e {
namespace {

using ExportDetails = E2ETest;

std::function<bool(QWidget*)> fileDialogFor(kvr::ui::FileChooser::Mode mode)
{
    return [mode](QWidget* w) { return isFileDialog(w) && static_cast<kvr::ui::FileChooser*>(w)->mode() == mode; };
}

// What the operator types, field by field in the page's order; the sector is chosen by typing
// its name into the closed list.
struct Typed {
    RecordKey key;
    const char* text;
};
const Typed typed[] = {
    {RecordKey::Title, "Mooring A, spring 2023"},
    {RecordKey::Summary, "Currents and pressure at the harbour mouth"},
    {RecordKey::PlatformName, "Mooring A"},
    {RecordKey::Latitude, "95"},  // mended below
    {RecordKey::Longitude, "151.25"},
    {RecordKey::Depth, "42.5"},
    {RecordKey::InstrumentSerialNumber, "77"},
    {RecordKey::Institution, "Example Ocean Institute"},
    {RecordKey::Project, "Harbour currents"},
    {RecordKey::CreatorName, "Ann Operator"},
    {RecordKey::CreatorEmail, "ann@example.org"},
    {RecordKey::CreatorUrl, "https://example.org/ann"},
    {RecordKey::CreatorInstitution, "Example Ocean Institute"},
    {RecordKey::CreatorCountry, "Australia"},
    {RecordKey::CreatorSector, "academic"},
    {RecordKey::PublisherName, "Example Data Centre"},
    {RecordKey::PublisherEmail, "data@example.org"},
    {RecordKey::PublisherUrl, "https://data.example.org"},
    {RecordKey::PublisherInstitution, "Example Data Centre"},
    {RecordKey::PublisherCountry, "Australia"},
    {RecordKey::NamingAuthority, "org.example"},
    {RecordKey::Id, "mooring-a-2023"},
    {RecordKey::License, "CC-BY-4.0"},
    {RecordKey::InfoUrl, "https://example.org/mooring-a"},
    {RecordKey::UtcOffsetHours, "10"},
};
const QString mendedLatitude = QStringLiteral("-33.85");

QString expectedValue(RecordKey key)
{
    if (key == RecordKey::Latitude) return mendedLatitude;
    for (const Typed& t : typed)
        if (t.key == key) return QString::fromLatin1(t.text);
    return {};
}

// The exported NetCDF file as the netCDF4 package reads it.
QJsonObject readNetCdf(const QString& path)
{
    const test::ProcessRun r = test::runProgram(QStringLiteral("/usr/bin/python3"),
                                                {QStringLiteral(KVR_TEST_DATA "/export/read_export.py"), path});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    return QJsonDocument::fromJson(r.out).object();
}

// The value of the scalar variable whose standard name is `name`.
double coordinate(const QJsonObject& file, const QString& name)
{
    const QJsonObject variables = file[QStringLiteral("variables")].toObject();
    for (auto it = variables.begin(); it != variables.end(); ++it) {
        const QJsonObject v = it.value().toObject();
        if (v[QStringLiteral("attributes")].toObject()[QStringLiteral("standard_name")].toString() == name &&
            v[QStringLiteral("dimensions")].toArray().isEmpty())
            return v[QStringLiteral("values")].toDouble();
    }
    ADD_FAILURE() << "no scalar variable with standard name " << name.toStdString();
    return 0;
}

TEST_F(ExportDetails, TypedDetailsAreCheckedKeptAndExported)
{
    const QString folder = home() + QStringLiteral("/mooring A");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = test::writeDeployment(folder, 600, -1);
    const QString out = folder + QStringLiteral("/mooring A.nc");

    ModalAnswer source(fileDialogFor(kvr::ui::FileChooser::Mode::Open), typeFileName(QDir::toNativeSeparators(file)));
    ModalAnswer details(isDeploymentDetails, [&](QWidget* w) {
        auto* d = static_cast<ui::TDeploymentDetailsDlg*>(w);
        // The whole page on the screen, every text whole.
        EXPECT_TRUE(d->screen()->availableGeometry().contains(d->frameGeometry()))
            << testing::PrintToString(d->frameGeometry()) << " on "
            << testing::PrintToString(d->screen()->availableGeometry());
        EXPECT_EQ(unfitTexts(d), QStringList());
        for (const Typed& t : typed) {
            QWidget* field = d->field(t.key);
            d->Fields->ensureWidgetVisible(field);
            if (auto* combo = qobject_cast<QComboBox*>(field)) {
                // From the field before, as a hand goes on.
                key(Qt::Key_Tab);
                EXPECT_EQ(QApplication::focusWidget(), combo);
                type(QString::fromLatin1(t.text));
                EXPECT_EQ(combo->currentText(), QLatin1String(t.text));
            } else {
                click(field);
                type(QString::fromLatin1(t.text));
                EXPECT_EQ(static_cast<QLineEdit*>(field)->text(), QLatin1String(t.text));
            }
        }
        // 95 degrees north is refused where it was typed, and Export waits.
        QLabel* reason = d->problem(RecordKey::Latitude);
        EXPECT_TRUE(reason->isVisible());
        EXPECT_EQ(reason->text(), QStringLiteral("A latitude lies between -90 and 90 degrees."));
        EXPECT_FALSE(d->ExportBtn->isEnabled());
        d->Fields->ensureWidgetVisible(d->field(RecordKey::Latitude));
        EXPECT_EQ(unfitTexts(d), QStringList());
        screenshot(QStringLiteral("deployment-details-bad-latitude"));

        click(d->field(RecordKey::Latitude));
        key(Qt::Key_A, Qt::ControlModifier);
        type(mendedLatitude);
        EXPECT_FALSE(reason->isVisible());
        EXPECT_TRUE(d->ExportBtn->isEnabled());
        screenshot(QStringLiteral("deployment-details-filled"));
        click(d->ExportBtn);
    });
    ModalAnswer target(fileDialogFor(kvr::ui::FileChooser::Mode::Save), typeFileName(QDir::toNativeSeparators(out)));
    chooseMenu(bar(), {"Display Type", "Export..."});
    ASSERT_TRUE(
        waitFor([&] { return target.answered() && !modal() && frame().status(0).startsWith("Exported"); }, 30000))
        << frame().status(0).toStdString();
    ASSERT_TRUE(details.answered());
    // Nothing a data centre requires is missing.
    EXPECT_EQ(frame().status(0), QStringLiteral("Exported to ") + QDir::toNativeSeparators(out));

    // Kept beside the data file, every value as typed.
    const DeploymentRecord kept = DeploymentRecord::read(folder + QStringLiteral("/Deployment.ini"));
    for (const RecordKeyInfo& k : recordKeys()) EXPECT_EQ(kept.value(k.key), expectedValue(k.key)) << k.name;

    // In the exported file: the position, the depth, and times moved by the clock's offset.
    const QJsonObject nc = readNetCdf(out);
    EXPECT_EQ(coordinate(nc, QStringLiteral("latitude")), -33.85);
    EXPECT_EQ(coordinate(nc, QStringLiteral("longitude")), 151.25);
    EXPECT_EQ(coordinate(nc, QStringLiteral("depth")), 42.5);
    const QJsonArray times =
        nc[QStringLiteral("variables")][QStringLiteral("time")][QStringLiteral("values")].toArray();
    ASSERT_EQ(times.size(), 600);
    EXPECT_EQ(times[0].toDouble(),
              double(QDateTime(QDate(2023, 2, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch() - 36000));

    // The next export offers the record again; without it, the status says what a data
    // centre will miss.
    const QString bare = folder + QStringLiteral("/bare.nc");
    ModalAnswer source2(fileDialogFor(kvr::ui::FileChooser::Mode::Open), typeFileName(QDir::toNativeSeparators(file)));
    ModalAnswer details2(isDeploymentDetails, [&](QWidget* w) {
        auto* d = static_cast<ui::TDeploymentDetailsDlg*>(w);
        EXPECT_EQ(d->record(), kept);
        EXPECT_FALSE(d->Notice->isVisible());
        click(d->WithoutDetailsBtn);
    });
    ModalAnswer target2(fileDialogFor(kvr::ui::FileChooser::Mode::Save), typeFileName(QDir::toNativeSeparators(bare)));
    chooseMenu(bar(), {"Display Type", "Export..."});
    ASSERT_TRUE(waitFor([&] { return target2.answered() && !modal() && frame().status(0).contains("bare.nc"); }, 30000))
        << frame().status(0).toStdString();
    const QStringList missing = DeploymentRecord().missing();
    EXPECT_EQ(frame().status(0), QStringLiteral("Exported without %1 attributes a data centre requires (%2) to %3")
                                     .arg(missing.size())
                                     .arg(missing.join(QStringLiteral(", ")), QDir::toNativeSeparators(bare)));
    EXPECT_EQ(DeploymentRecord::read(folder + QStringLiteral("/Deployment.ini")), kept);
    screenshot(QStringLiteral("export-without-details"));
}

// The quality flags' box ticked by the operator: the export carries the flags of every channel
// (the default Setup/qc.ini gives each caption a gross range); the next export starts ticked,
// and unticked it writes none.
TEST_F(ExportDetails, TheQualityFlagsBoxPutsTheFlagsIntoTheExport)
{
    const QString folder = home() + QStringLiteral("/mooring B");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = test::writeDeployment(folder, 300, 150);
    const auto exportOnce = [&](const QString& out, bool tickedBefore, bool tick) {
        ModalAnswer source(fileDialogFor(kvr::ui::FileChooser::Mode::Open),
                           typeFileName(QDir::toNativeSeparators(file)));
        ModalAnswer details(isDeploymentDetails, [&](QWidget* w) {
            auto* d = static_cast<ui::TDeploymentDetailsDlg*>(w);
            EXPECT_EQ(d->QualityFlags->isChecked(), tickedBefore);
            EXPECT_EQ(unfitTexts(d), QStringList());
            if (tick != tickedBefore) click(d->QualityFlags);
            EXPECT_EQ(d->QualityFlags->isChecked(), tick);
            if (tick) screenshot(QStringLiteral("export-quality-flags"));
            click(d->WithoutDetailsBtn);
        });
        ModalAnswer target(fileDialogFor(kvr::ui::FileChooser::Mode::Save),
                           typeFileName(QDir::toNativeSeparators(out)));
        chooseMenu(bar(), {"Display Type", "Export..."});
        EXPECT_TRUE(waitFor(
            [&] { return target.answered() && !modal() && frame().status(0).contains(QFileInfo(out).fileName()); },
            30000))
            << frame().status(0).toStdString();
    };

    const QString flagged = folder + QStringLiteral("/flagged.nc");
    exportOnce(flagged, false, true);
    QJsonObject variables = readNetCdf(flagged)[QStringLiteral("variables")].toObject();
    const QJsonObject temperature = variables[QStringLiteral("temperature_qc_agg")].toObject();
    ASSERT_FALSE(temperature.isEmpty());
    EXPECT_EQ(temperature[QStringLiteral("attributes")][QStringLiteral("standard_name")].toString(),
              QStringLiteral("aggregate_quality_flag"));
    // Every tenth temperature is no number: missing.
    const QJsonArray flags = temperature[QStringLiteral("values")].toArray();
    ASSERT_EQ(flags.size(), 300);
    for (int r = 0; r < 300; ++r) EXPECT_EQ(flags[r].toInt() == 9, r % 10 == 0) << r;
    EXPECT_TRUE(
        variables[QStringLiteral("pressure")][QStringLiteral("attributes")][QStringLiteral("ancillary_variables")]
            .toString()
            .contains(QLatin1String("pressure_qc_agg")));

    const QString plain = folder + QStringLiteral("/plain.nc");
    exportOnce(plain, true, false);
    variables = readNetCdf(plain)[QStringLiteral("variables")].toObject();
    for (const QString& name : variables.keys())
        EXPECT_FALSE(name.contains(QLatin1String("_qc_"))) << name.toStdString();
}

}  // namespace
}  // namespace kvr::e2e
