// What the operator is told: the File menu and its files opened last, what a read kept and
// rejected, the ports as the system names them, and Chart Scale with decimals.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

#include "E2ETest.h"
#include "core/AppState.h"
#include "core/Paths.h"
#include "datafiles/ui/RejectedLinesDlg.h"
#include "displays/plot/QCustomPlotInclude.h"
#include "displays/ui/CHARTSCALEWIN.h"
#include "displays/ui/GRAPHWIN.h"
#include "link/ui/COMMUNICATE_1.h"
#include "link/ui/SELECTION_1.h"
#include "link/ui/SELECTION_4.h"
#include "support/Pty.h"

namespace kvr::e2e {
namespace {

using OperatorView = E2ETest;

TEST_F(OperatorView, FileMenuReopensARecentFileAndTheSummaryListsRejects)
{
    // A file of 1500 rows and one line that is no date: more rows than the buffer shows.
    const QByteArray row = "#\ta\tb\tc\td\t01/02/2023\t12:00:00\te\t1\t\r\n";
    QByteArray text;
    for (int i = 0; i < 1500; ++i) text += row;
    text += "#\ta\tb\tc\td\t31/02/2023\t12:00:00\r\n";
    const QString rejects = home() + "/KVR_0936_rejects.TXT";
    test::writeFile(rejects, text);
    const QString plain = QStringLiteral(KVR_TEST_DATA "/datafiles/data/KVR_0938_120000.TXT");

    openFile(rejects);
    EXPECT_EQ(frame().status(0), "Invalid Data Format");
    EXPECT_EQ(frame().ReadSummary()->text(), "1501 lines read, newest 1439 of 1500 rows shown, 1 line rejected");
    openFile(plain);
    EXPECT_EQ(frame().status(1), QDir::toNativeSeparators(plain));

    // The menu lists both, newest first; a click on the older one reads it again.
    chooseMenu(bar(), {"File"});
    ASSERT_TRUE(waitFor([&] { return frame().File1->isVisible(); }));
    screenshot("file-menu");
    const QString older = "2 " + QDir::toNativeSeparators(rejects);
    chooseInPopup(frame().File1, {older});
    ASSERT_TRUE(waitFor(
        [&] { return frame().status(1) == QDir::toNativeSeparators(rejects) && frame().FileOpen1->isEnabled(); }));
    EXPECT_EQ(frame().ReadSummary()->text(), "1501 lines read, newest 1439 of 1500 rows shown, 1 line rejected");
    screenshot("read-summary");

    // A click on the summary lists the rejected line with its number and reason.
    QStringList listed;
    ModalAnswer list([](QWidget* w) { return qobject_cast<ui::TRejectedLinesDlg*>(w) != nullptr; },
                     [&](QWidget* w) {
                         auto* dlg = static_cast<ui::TRejectedLinesDlg*>(w);
                         for (int i = 0; i < dlg->Lines->count(); ++i) listed << dlg->Lines->item(i)->text();
                         screenshot("rejected-lines");
                         key(Qt::Key_Escape);
                     });
    click(frame().ReadSummary());
    ASSERT_TRUE(waitFor([&] { return list.answered() && !modal(); }));
    EXPECT_EQ(listed, QStringList({"Line 1501: date"}));
}

// The port page names the device and the adapter of a port, as /dev/serial/by-id does.
class PortNames : public E2ETest {
protected:
    void beforeStart() override
    {
        mapCom2(port.slavePath());
        test::writeFile(paths::settingsFile(), "[Instrument]\r\nComPort=2\r\n");
        byId = home() + "/by-id";
        QDir().mkpath(byId);
        QFile::link(port.slavePath(), byId + "/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
        qputenv("KVR_SERIAL_BY_ID", byId.toLocal8Bit());
    }
    void TearDown() override
    {
        qunsetenv("KVR_SERIAL_BY_ID");
        E2ETest::TearDown();
    }
    test::Pty port;
    QString byId;
};

TEST_F(PortNames, PortPageShowsDeviceAndAdapter)
{
    ui::TCommunicate1* ports = toPortPage();
    ASSERT_TRUE(ports);
    // This machine's own serial ports may come first.
    auto slotOf = [&](const QString& name) {
        for (int i = 0; i < 10; ++i)
            if (ports->PortSlots[i]->isVisible() && ports->PortSlots[i]->text() == name) return i;
        return -1;
    };
    const int com2 = slotOf("COM2");
    ASSERT_GE(com2, 0);
    EXPECT_TRUE(ports->PortSlots[com2]->isChecked());
    QLabel* detail = ports->PortDetails[com2];
    EXPECT_EQ(detail->text(),
              QString::fromUtf8("\u2014 ") + port.slavePath() + QString::fromUtf8(" \u2014 FTDI FT232R USB UART"));
    EXPECT_TRUE(detail->isVisible());
    // Whole, not cut off by the page's edge.
    EXPECT_GE(detail->width(), detail->sizeHint().width());
    screenshot("port-page-by-id");
    click(ports->RefreshBtn);
    settle(50);
    EXPECT_EQ(slotOf("COM2"), com2);
    EXPECT_TRUE(ports->PortSlots[com2]->isChecked());
}

TEST_F(OperatorView, ChartScaleTakesADecimalAndNamesTheAxis)
{
    openFile(QStringLiteral(KVR_TEST_DATA "/datafiles/data/KVR_0938_120000.TXT"));
    ui::TMDIGraph* graph = openGraph();
    ASSERT_TRUE(graph);
    ASSERT_TRUE(tick(graph, 0));
    sub(graph)->showMaximized();
    settle(50);
    graph->Chart1->replot(QCustomPlot::rpImmediateRefresh);
    QCPAxis* axis = graph->CustomAxes().first();
    const QRect plot = graph->Chart1->axisRect()->rect();
    QString title;
    ModalAnswer scale([](QWidget* w) { return w == ui::forms().ChartScaleDlg; },
                      [&](QWidget*) {
                          ui::TChartScaleDlg* d = ui::forms().ChartScaleDlg;
                          title = d->windowTitle();
                          click(d->VrNumEdit1);
                          d->VrNumEdit1->selectAll();
                          type("1.5");
                          click(d->VrNumEdit2);
                          d->VrNumEdit2->selectAll();
                          type("2.25");
                          screenshot("chart-scale-decimal");
                          click(d->OKBtn);
                      });
    click(graph->Chart1, QPoint(plot.left() - axis->offset() - 1, plot.center().y()));
    ASSERT_TRUE(waitFor([&] { return scale.answered() && !modal(); }));
    EXPECT_EQ(title, "Chart Scale - " + axis->label());
    EXPECT_EQ(axis->range(), QCPRange(1.5, 2.25));
    EXPECT_DOUBLE_EQ(state().ChartScaleMin, 1.5);
}

}  // namespace
}  // namespace kvr::e2e
