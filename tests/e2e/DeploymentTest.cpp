// The Deployment Graph as an operator works it: chosen from the Display Type menu, zoomed with the wheel, moved by the
// overview, read out under the pointer; and the whole file exported from the same menu.
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <cmath>
#include "core/ui/FileChooser.h"

#include "E2ETest.h"
#include "displays/plot/QCustomPlotInclude.h"
#include "displays/ui/DEPLOYWIN.h"
#include "support/TestSupport.h"

namespace kvr::e2e {
namespace {

using DeploymentGraph = E2ETest;

// A family 7 file of three days, one row a minute, a pressure spike on the second day.
QString writeThreeDays(const QString& folder)
{
    const QString path = folder + QStringLiteral("/0_KVR_0473_120000.000");
    QByteArray out =
        "KVR Model 473 translated data\r\nSerial Number : 5\r\nStart\r\nInterval\r\n"
        "Parameters installed : Speed, Direction And Pressure\r\nCalibrated ascii data\r\nDate Time\r\n";
    for (int i = 0; i < 3 * 1440; ++i) {
        const QDateTime t = QDateTime(QDate(2023, 2, 1), QTime(0, 0)).addSecs(60LL * i);
        out += (t.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) +
                QStringLiteral("\t%1\t%2\t%3\t\r\n")
                    .arg(0.5 + 0.3 * std::sin(i / 373.0))
                    .arg(i % 360)
                    .arg(i == 2000 ? 80.0 : 10.0 + std::sin(i / 745.0)))
                   .toLatin1();
    }
    test::writeFile(path, out);
    return path;
}

TEST_F(DeploymentGraph, OpensFromTheMenuZoomsMovesAndReadsOut)
{
    const QString file = writeThreeDays(home());
    openFile(file);

    ModalAnswer dialog(isFileDialog, typeFileName(QDir::toNativeSeparators(file)));
    chooseMenu(bar(), {"Display Type", "Deployment Graph..."});
    ASSERT_TRUE(waitFor([&] { return deployment() != nullptr && !modal(); }, 20000));
    ui::TMDIDeployment* w = deployment();
    settle(200);
    ASSERT_EQ(w->Chart1->graphCount(), 3);
    const QCPRange whole = w->Chart1->xAxis->range();
    bool found = false;
    EXPECT_EQ(w->Chart1->graph(2)->data()->valueRange(found).upper, 80.0);  // the spike, at any zoom

    // Four wheel steps into the middle: a narrower range, drawn again from the samples.
    const QRect plot = w->Chart1->axisRect()->rect();
    wheel(w->Chart1, plot.center(), 4);
    ASSERT_TRUE(waitFor([&] { return w->Chart1->xAxis->range().size() < whole.size() * 0.9; }));

    // A click on the overview's left end moves the view to the start of the deployment, and
    // no further.
    const double width = w->Chart1->xAxis->range().size();
    click(w->Overview, QPoint(6, w->Overview->height() / 2));
    ASSERT_TRUE(waitFor([&] { return w->Chart1->xAxis->range().lower == whole.lower; }));
    EXPECT_NEAR(w->Chart1->xAxis->range().size(), width, width * 1e-6);

    // The pointer over the chart reads out the nearest sample's date, time and channels.
    QTest::mouseMove(w->Chart1, plot.center());
    ASSERT_TRUE(waitFor([&] { return w->Readout->text().startsWith("01/02/2023"); }))
        << w->Readout->text().toStdString();
    EXPECT_TRUE(w->Readout->text().contains("PRESSURE;DBAR")) << w->Readout->text().toStdString();

    frame().grab().save(QStringLiteral(KVR_BINARY_DIR "/e2e-deployment-graph.png"));
}

std::function<bool(QWidget*)> fileDialogFor(kvr::ui::FileChooser::Mode mode)
{
    return [mode](QWidget* w) { return isFileDialog(w) && static_cast<kvr::ui::FileChooser*>(w)->mode() == mode; };
}

TEST_F(DeploymentGraph, ExportFromTheMenuWritesEveryRow)
{
    const QString file = writeThreeDays(home());
    const QString out = home() + QStringLiteral("/three days.csv");

    // The data file in the open dialog, then the output's name in the save dialog.
    ModalAnswer source(fileDialogFor(kvr::ui::FileChooser::Mode::Open), typeFileName(QDir::toNativeSeparators(file)));
    ModalAnswer details(isDeploymentDetails, exportWithoutDetails);
    ModalAnswer target(fileDialogFor(kvr::ui::FileChooser::Mode::Save), [&](QWidget* dialog) {
        screenshot(QStringLiteral("export-save-dialog"));
        typeFileName(QDir::toNativeSeparators(out))(dialog);
    });
    chooseMenu(bar(), {"Display Type", "Export..."});
    ASSERT_TRUE(waitFor(
        [&] { return target.answered() && !modal() && frame().StatusPanel(0)->text().startsWith("Exported"); }, 20000))
        << frame().StatusPanel(0)->text().toStdString();
    EXPECT_EQ(frame().StatusPanel(0)->text(), QStringLiteral("Exported to ") + QDir::toNativeSeparators(out));
    screenshot(QStringLiteral("export-done"));

    const QList<QByteArray> lines = test::readFile(out).split('\n');
    ASSERT_EQ(lines.size(), 3 * 1440 + 2);  // heading, every row, empty after the last LF
    EXPECT_EQ(lines[0], "time (UTC),SPEED (M/SEC),DIRECTION (DEG),PRESSURE (DBAR)");
    EXPECT_TRUE(lines[2001].startsWith("2023-02-02T09:20:00Z,")) << lines[2001].constData();
    EXPECT_TRUE(lines[2001].endsWith(",80")) << lines[2001].constData();
    EXPECT_TRUE(lines[3 * 1440].startsWith("2023-02-03T23:59:00Z,")) << lines[3 * 1440].constData();
}

// The operator names the data file itself as the export's output and answers Yes to the save
// dialog's "replace?": the export is refused with the file's name, and the data file stays.
TEST_F(DeploymentGraph, ExportOverItsOwnDataFileIsRefused)
{
    const QString file = writeThreeDays(home());
    const QByteArray original = test::readFile(file);
    const QString shown = QDir::toNativeSeparators(file);
    ModalAnswer source(fileDialogFor(kvr::ui::FileChooser::Mode::Open), typeFileName(shown));
    ModalAnswer details(isDeploymentDetails, exportWithoutDetails);
    ModalAnswer target(fileDialogFor(kvr::ui::FileChooser::Mode::Save), typeFileName(shown));
    ModalAnswer replace([](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; },
                        [](QWidget* w) {
                            screenshot(QStringLiteral("export-replace-question"));
                            click(static_cast<QMessageBox*>(w)->button(QMessageBox::Yes));
                        });
    chooseMenu(bar(), {"Display Type", "Export..."});
    ASSERT_TRUE(waitFor([&] { return !errors.isEmpty() && !modal(); }, 20000));
    EXPECT_TRUE(replace.answered());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(shown) && errors[0].contains(QStringLiteral("input file")))
        << errors[0].toStdString();
    expectedErrors = errors;
    EXPECT_EQ(test::readFile(file), original);
    EXPECT_FALSE(frame().StatusPanel(0)->text().startsWith("Exported")) << frame().StatusPanel(0)->text().toStdString();
    EXPECT_EQ(QDir(home()).entryList({QStringLiteral(".0_KVR*")}, QDir::Files | QDir::Hidden), QStringList());
}

// The three days as a translated log's numbered files, a day each; the second holds a line that
// is not a row.
QStringList writeNumberedDays(const QString& folder)
{
    const QList<QByteArray> lines = test::readFile(writeThreeDays(folder)).split('\n');
    const QByteArray header = lines.mid(0, 7).join('\n') + '\n';
    QStringList files;
    for (int day = 0; day < 3; ++day) {
        QByteArray out = header;
        for (int i = 0; i < 1440; ++i) out += lines[7 + day * 1440 + i] + '\n';
        if (day == 1) out += "not a row\r\n";
        const QString path = folder + QStringLiteral("/0_KVR_0473_130000.00%1").arg(day);
        test::writeFile(path, out);
        files << path;
    }
    return files;
}

// A file of a numbered set: "Deployment Graph..." and "Export..." offer the whole set, and with
// "Yes" the window shows, and the export writes, every day as one series.
TEST_F(DeploymentGraph, ANumberedFileBringsItsWholeSet)
{
    const QStringList files = writeNumberedDays(home());
    QString asked;
    auto takeTheSet = [&](QWidget* w) {
        asked = static_cast<QMessageBox*>(w)->text();
        screenshot(QStringLiteral("numbered-set-question"));
        click(static_cast<QMessageBox*>(w)->button(QMessageBox::Yes));
    };
    auto isSetQuestion = [](QWidget* w) { return w->objectName() == "NumberedSet"; };
    {
        ModalAnswer source(isFileDialog, typeFileName(QDir::toNativeSeparators(files[1])));
        ModalAnswer set(isSetQuestion, takeTheSet);
        chooseMenu(bar(), {"Display Type", "Deployment Graph..."});
        ASSERT_TRUE(waitFor([&] { return deployment() != nullptr && !modal(); }, 20000));
        ui::TMDIDeployment* w = deployment();
        EXPECT_EQ(asked,
                  "\"0_KVR_0473_130000.001\" is one of 3 numbered files of one deployment, "
                  "0_KVR_0473_130000.000 to 0_KVR_0473_130000.002. Show the whole set as one series?");
        EXPECT_EQ(w->plot().data().rowCount(), 3 * 1440);
        bool found = false;
        EXPECT_EQ(w->Chart1->graph(2)->data()->valueRange(found).upper, 80.0) << "the spike on the second day";
        EXPECT_EQ(sub(w)->windowTitle(), "Deployment Graph - 0_KVR_0473_130000.000 to 0_KVR_0473_130000.002");
    }
    const QString out = home() + QStringLiteral("/set.csv");
    ModalAnswer source(fileDialogFor(kvr::ui::FileChooser::Mode::Open),
                       typeFileName(QDir::toNativeSeparators(files[0])));
    ModalAnswer set(isSetQuestion, takeTheSet);
    ModalAnswer details(isDeploymentDetails, exportWithoutDetails);
    ModalAnswer target(fileDialogFor(kvr::ui::FileChooser::Mode::Save), typeFileName(QDir::toNativeSeparators(out)));
    chooseMenu(bar(), {"Display Type", "Export..."});
    ASSERT_TRUE(waitFor(
        [&] { return target.answered() && !modal() && frame().StatusPanel(0)->text().startsWith("Exported"); }, 20000))
        << frame().StatusPanel(0)->text().toStdString();
    EXPECT_TRUE(set.answered());
    const QList<QByteArray> lines = test::readFile(out).split('\n');
    ASSERT_EQ(lines.size(), 3 * 1440 + 2);
    EXPECT_TRUE(lines[3 * 1440].startsWith("2023-02-03T23:59:00Z,")) << lines[3 * 1440].constData();
    EXPECT_TRUE(frame().StatusPanel(0)->text().contains("1 line rejected"))
        << frame().StatusPanel(0)->text().toStdString();
}

}  // namespace
}  // namespace kvr::e2e
