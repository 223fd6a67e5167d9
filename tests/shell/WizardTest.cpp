/*
 * Checks serial port discovery and the wizard's pages: PortTest maps COM numbers to
 * pseudo-terminals, discovery lists the free ones, the port page preselects the stored port and
 * the family's baud rate, the welcome page stores the family, and unusable ports are explained.
 * Each port test writes the map before main().show(), because showing the frame runs discovery and
 * the settings read.
 */
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSerialPort>
#include <memory>

#include "PortTest.h"
#include "core/AppState.h"
#include "core/ComPorts.h"
#include "core/IniFile.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "link/ui/COMMUNICATE_1.h"
#include "link/ui/COMMUNICATE_2.h"
#include "link/ui/SELECTION_1.h"
#include "link/ui/SELECTION_4.h"
#include "support/Pty.h"

using namespace kvr;
using namespace kvr::ui;

TEST_F(PortTest, DiscoveryListsFreePortsInOrder)
{
    test::Pty a, b, c, held;
    ASSERT_TRUE(a.isOpen() && b.isOpen() && c.isOpen() && held.isOpen());
    // The map is given out of order, yet the listing comes back in ascending COM order.
    mapPorts({{20, c.slavePath()}, {1, a.slavePath()}, {3, b.slavePath()}, {5, held.slavePath()}});
    QSerialPort other;  // another program holds COM5
    other.setPortName(held.slavePath());
    // With another port object holding COM5 open, discovery leaves it out of the list.
    ASSERT_TRUE(other.open(QIODevice::ReadWrite));
    EXPECT_EQ(FindComPorts(), QStringList({"COM1", "COM3", "COM20"}));
    // A COM name is matched without regard to case; any other name is returned as given.
    EXPECT_EQ(resolvePortName("com3"), b.slavePath());
    EXPECT_EQ(resolvePortName("/dev/ttyX"), "/dev/ttyX");
}

TEST_F(PortTest, AtMostTenPortsAreListedAndAllAreClosedAgain)
{
    std::vector<std::unique_ptr<test::Pty>> ptys;
    QMap<int, QString> map;
    // Twelve ports on even numbers 2 to 24 exceed the limit, so only COM2 to COM20 are listed.
    for (int n = 1; n <= 12; ++n) {
        ptys.push_back(std::make_unique<test::Pty>());
        map[n * 2] = ptys.back()->slavePath();
    }
    mapPorts(map);
    const QStringList found = FindComPorts();
    EXPECT_EQ(found.size(), 10);
    EXPECT_EQ(found.first(), "COM2");
    EXPECT_EQ(found.last(), "COM20");
    // Every probed port opens again here, showing discovery released each one it tried.
    for (const auto& p : ptys) {  // nothing stays open
        QSerialPort port;
        port.setPortName(p->slavePath());
        EXPECT_TRUE(port.open(QIODevice::ReadWrite)) << p->slavePath().toStdString();
    }
}

TEST_F(PortTest, PortPageShowsThePortsAndPreselects)
{
    test::Pty a, b, c;
    mapPorts({{1, a.slavePath()}, {3, b.slavePath()}, {20, c.slavePath()}});
    writeSettings("[Instrument]\r\nComPort=3\r\nType=4\r\n");
    main().show();  // discovery and the settings read
    settle();
    auto* page = TCommunicate1::create(main());
    QStringList shown;
    for (auto* slot : page->PortSlots)
        if (!slot->isHidden()) shown << slot->text();
    EXPECT_EQ(shown, QStringList({"COM1", "COM3", "COM20"}));
    EXPECT_EQ(page->PortItems->checkedButton()->text(), "COM3");
    EXPECT_EQ(page->BaudItems->checkedButton()->text(), "9600");  // family 4

    // The third visible slot is COM20, which Next stores as port 20.
    page->PortSlots[2]->click();
    page->BitBtn1->click();
    settle();
    EXPECT_EQ(state().ComPortNumber, 20);
    EXPECT_EQ(state().BaudRate, 9600);
    EXPECT_EQ(childNames(), QStringList({"Communicate2"}));

    // Back from the connect page: the port page preselects again (stored port, family's rate).
    state().InstrumentFamily = 2;
    child<TCommunicate2>()->BitBtn2->click();
    settle();
    auto* again = child<TCommunicate1>();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->PortItems->checkedButton()->text(), "COM20");
    EXPECT_EQ(again->BaudItems->checkedButton()->text(), "19200");
    // Back on the port page returns to the start page.
    again->BitBtn2->click();
    settle();
    EXPECT_EQ(childNames(), QStringList({"Selection1"}));
}

// The family confirmed by the welcome page's Next is in the settings file at once: the read of
// a data file opened next takes the family from there and kept the one of the last exit.
TEST_F(ShellTest, WelcomePageNextStoresTheChosenFamily)
{
    main().show();
    settle();
    auto* welcome = TSelection4::create(main());
    welcome->RadioGroup1Items->button(4)->click();  // family 5
    welcome->BitBtn1->click();
    settle();
    EXPECT_EQ(IniFile(paths::settingsFile()).readInteger("Instrument", "Type", 0), 5);
    // Reading the settings file again shows the family was written at Next, not only held in
    // memory.
    ReadIniFile();
    EXPECT_EQ(state().InstrumentFamily, 5);
}

TEST_F(PortTest, StoredPortMissingSelectsTheFirstAndNoPortIsAnError)
{
    test::Pty a;
    mapPorts({{7, a.slavePath()}});
    // Stored port 3 is not among the mapped ports, so the first one found, COM7, is preselected.
    writeSettings("[Instrument]\r\nComPort=3\r\n");
    main().show();
    settle();
    auto* page = TCommunicate1::create(main());
    EXPECT_EQ(page->PortItems->checkedButton()->text(), "COM7");
    EXPECT_EQ(page->BaudItems->checkedButton()->text(), "4800");  // family 1
    page->close();

    // With the port list emptied, Next reports one error, leaves the page open and keeps the
    // stored port 3.
    state().PortList.clear();
    auto* empty = TCommunicate1::create(main());
    empty->BitBtn1->click();
    settle();
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(child<TCommunicate1>());  // the page stays open
    EXPECT_EQ(state().ComPortNumber, 3);
}

TEST_F(ShellTest, StartPageLeadsToTheWizardAndExits)
{
    main().show();
    settle();
    auto* start = TSelection1::create(main());
    EXPECT_EQ(start->windowTitle(), "What Would You Like To Do?");
    // The first button leads to the port page, which replaces the start page.
    start->BitBtn1->click();
    settle();
    EXPECT_EQ(childNames(), QStringList({"Communicate1"}));
    auto* start2 = TSelection1::create(main());
    start2->BitBtn2->click();  // Exit closes the frame (and writes the basic settings)
    settle();
    EXPECT_FALSE(main().isVisible());
    EXPECT_TRUE(QFile::exists(paths::settingsFile()));
}

TEST_F(PortTest, PortPageNamesDevicesAdaptersAndRefreshes)
{
    test::Pty adapter, later;
    mapPorts({{2, adapter.slavePath()}});
    const QString byId = home() + "/by-id";
    ASSERT_TRUE(QDir().mkpath(byId));
    // The link's name in the by-id folder supplies the description, its underscores shown as
    // spaces in the detail text below.
    ASSERT_TRUE(QFile::link(adapter.slavePath(), byId + "/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"));
    qputenv("KVR_SERIAL_BY_ID", byId.toLocal8Bit());
    // The guard unsets the variable even when an assertion ends the test early.
    const auto unset = qScopeGuard([] { qunsetenv("KVR_SERIAL_BY_ID"); });
    main().show();
    settle();
    auto* page = TCommunicate1::create(main());
    EXPECT_EQ(page->PortSlots[0]->text(), "COM2");
    EXPECT_EQ(page->PortDetails[0]->text(),
              QString::fromUtf8("\u2014 ") + adapter.slavePath() + QString::fromUtf8(" \u2014 FTDI FT232R USB UART"));
    EXPECT_TRUE(page->PortSlots[1]->isHidden());
    // The notes stay hidden while no port is unusable.
    EXPECT_TRUE(page->PortNotes->isHidden());

    // A port that appears after start-up is offered once the page probes again; the choice stays.
    mapPorts({{2, adapter.slavePath()}, {4, later.slavePath()}});
    // The first slot is checked before the refresh to show the refresh keeps the operator's
    // choice.
    page->PortSlots[0]->setChecked(true);
    page->RefreshBtn->click();
    settle();
    EXPECT_EQ(page->PortSlots[1]->text(), "COM4");
    EXPECT_FALSE(page->PortSlots[1]->isHidden());
    EXPECT_TRUE(page->PortSlots[0]->isChecked());
    EXPECT_EQ(state().PortList, QStringList({"COM2", "COM4"}));
}

TEST(PortNotes, UnusablePortsSayWhyAndHowToMendIt)
{
    auto port = [](int n, PortState st, const char* description = "") {
        PortInfo p;
        p.number = n;
        p.device = QStringLiteral("/dev/x%1").arg(n);
        p.state = st;
        p.description = description;
        return p;
    };
    // A list with only free ports gives no text.
    EXPECT_EQ(unusablePortsText({port(1, PortState::Free)}), "");
    const QString denied =
        unusablePortsText({port(1, PortState::NoAccess), port(2, PortState::NoAccess), port(3, PortState::Free),
                           port(33, PortState::NoAccess, "FTDI FT232R USB UART"), port(5, PortState::Busy)});
    // Ports in use come first, on a line of their own.
    EXPECT_TRUE(denied.startsWith("In use by another program: COM5.\n")) << denied.toStdString();
    // Consecutive ports without permission are joined as a range, and a port's description follows
    // it in parentheses.
    EXPECT_TRUE(
        denied.contains(QString::fromUtf8("No permission to open: COM1\u2013COM2, COM33 (FTDI FT232R USB UART). ")))
        << denied.toStdString();
    // The permission note names the group to join and says to log in again.
    EXPECT_TRUE(denied.contains("\"dialout\" group")) << denied.toStdString();
    EXPECT_TRUE(denied.contains("log in again")) << denied.toStdString();
}
