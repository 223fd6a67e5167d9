/*
 * Checks the serial-port helpers. It covers how a by-id link name becomes an adapter description,
 * how port lists turn into lines and COM-number runs, and how probeComPorts joins the COM map file
 * with a by-id folder and each device's open state. The probe tests write the map to
 * paths::comPortsFile() and build the by-id folder under home() before probing. Pseudo-terminals
 * from test::Pty give devices that really open, so both Free and Busy can be seen.
 */
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QSerialPort>
#include <QStringList>

#include "core/ComPorts.h"
#include "core/Paths.h"
#include "support/Pty.h"
#include "support/TestSupport.h"

using namespace kvr;

// As the cases show, the bus prefix and the -ifNN and -portN tails are dropped, and underscore
// runs become one space. A trailing serial such as A50285BI or 0001 goes, while FT232R in the
// two-part FTDI_FT232R name stays.
TEST(SerialById, AdapterNamesFromLinkNames)
{
    const struct {
        const char* link;
        const char* description;
    } cases[] = {
        {"usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "FTDI FT232R USB UART"},
        {"usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0",
         "Prolific Technology Inc. USB-Serial Controller"},
        {"usb-1a86_USB_Serial-if00-port0", "1a86 USB Serial"},
        {"usb-Arduino__www.arduino.cc__0043_75833353035351A0A1C1-if00", "Arduino www.arduino.cc 0043"},
        {"usb-FTDI_FT232R-if00", "FTDI FT232R"},
        {"pci-Some_Card_0001-if01", "Some Card"},
        {"plain", "plain"},
        // Control characters in a name come out as escapes, so that no line or field can be faked.
        {"usb-Evil\tName\nCOM99\r_X-if00", "Evil\\x09Name\\x0aCOM99\\x0d X"},
        {"usb-Red_\x1b[31m_1-if00", "Red \\x1b[31m"},
        {"usb-Del\x7f_C1\xc2\x85_Sep\xe2\x80\xa8_1-if00", "Del\\x7f C1\\x85 Sep\\u2028"},
    };
    for (const auto& c : cases) EXPECT_EQ(byIdDescription(c.link), c.description) << c.link;
}

TEST(SerialById, PortLinesAndNameRuns)
{
    // Builds a PortInfo with only number, device and description set; an empty description counts
    // as no adapter name.
    auto port = [](int n, const char* device, const char* description = "") {
        PortInfo p;
        p.number = n;
        p.device = device;
        p.description = description;
        return p;
    };
    EXPECT_EQ(portLine(port(33, "/dev/ttyUSB0", "FTDI FT232R USB UART")),
              QString::fromUtf8("COM33 \u2014 /dev/ttyUSB0 \u2014 FTDI FT232R USB UART"));
    // With no description the line ends after the device, with no trailing dash.
    EXPECT_EQ(portLine(port(1, "/dev/ttyS0")), QString::fromUtf8("COM1 \u2014 /dev/ttyS0"));
    // 1 to 3 and 34 to 35 form runs, and 5 stands alone. 33 has a description, so it is printed
    // alone with it in brackets, and 34 starts a new run instead of extending 33.
    const QList<PortInfo> ports{port(1, "a"),          port(2, "b"),  port(3, "c"), port(5, "d"),
                                port(33, "e", "FTDI"), port(34, "f"), port(35, "g")};
    EXPECT_EQ(portNamesText(ports), QString::fromUtf8("COM1\u2013COM3, COM5, COM33 (FTDI), COM34\u2013COM35"));
    EXPECT_EQ(portNamesText({}), "");
    EXPECT_EQ(portStateText(PortState::NoAccess), "no permission");
    EXPECT_TRUE(dialoutAdvice().contains("\"dialout\" group"));
    EXPECT_TRUE(dialoutAdvice().contains("log in again"));
}

class ProbeTest : public test::HomeTest {};

TEST_F(ProbeTest, EveryExistingPortWithItsAdapterAndState)
{
    test::Pty adapter, held;
    ASSERT_TRUE(adapter.isOpen() && held.isOpen());
    // All of COM1 to COM50 are mapped, but only COM2 and COM7 lead to an existing device. The
    // other 48 must be left out for the size to be 2.
    QByteArray map = "[Ports]\r\n";
    for (int n = 1; n <= 50; ++n) {
        const QString device = n == 2 ? adapter.slavePath() : n == 7 ? held.slavePath() : home() + "/no-such-tty";
        map += QStringLiteral("COM%1=%2\r\n").arg(n).arg(device).toUtf8();
    }
    test::writeFile(paths::comPortsFile(), map);

    // A folder as udev makes it: links named after the adapters, some pointing nowhere useful.
    const QString byId = home() + "/by-id";
    ASSERT_TRUE(QDir().mkpath(byId));
    // One link reaches a real device, one is dangling and one entry is a plain file; only the
    // first counts, hence a size of 1.
    ASSERT_TRUE(QFile::link(adapter.slavePath(), byId + "/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"));
    ASSERT_TRUE(QFile::link(home() + "/gone", byId + "/usb-Gone_Adapter_123-if00-port0"));
    test::writeFile(byId + "/not-a-link", "x");
    const QHash<QString, QString> found = readByIdFolder(byId);
    EXPECT_EQ(found.size(), 1);
    EXPECT_TRUE(readByIdFolder(home() + "/missing").isEmpty());

    // Held open through the probe, so COM7 reads as Busy.
    QSerialPort other;  // another program holds COM7
    other.setPortName(held.slavePath());
    ASSERT_TRUE(other.open(QIODevice::ReadWrite));
    const QList<PortInfo> ports = probeComPorts(byId);
    ASSERT_EQ(ports.size(), 2);
    EXPECT_EQ(ports[0].name(), "COM2");
    EXPECT_EQ(ports[0].device, adapter.slavePath());
    EXPECT_EQ(ports[0].description, "FTDI FT232R USB UART");
    EXPECT_EQ(ports[0].state, PortState::Free);
    EXPECT_EQ(ports[1].name(), "COM7");
    EXPECT_EQ(ports[1].state, PortState::Busy);
    // No by-id link points at COM7's device, so it has no description.
    EXPECT_EQ(ports[1].description, "");
    EXPECT_EQ(freePortNames(ports), QStringList({"COM2"}));

    // The folder comes from the environment when set, so the program can be pointed at a test folder.
    qputenv("KVR_SERIAL_BY_ID", byId.toLocal8Bit());
    EXPECT_EQ(serialByIdFolder(), byId);
    qunsetenv("KVR_SERIAL_BY_ID");
}

// A by-id name is made from what a USB device says about itself: whatever it holds, `kvr ports
// --long` prints one line of four fields per port.
TEST_F(ProbeTest, KvrPortsLongKeepsOneLinePerPort)
{
    test::Pty adapter;
    ASSERT_TRUE(adapter.isOpen());
    QByteArray map = "[Ports]\r\n";
    for (int n = 1; n <= 50; ++n)
        map +=
            QStringLiteral("COM%1=%2\r\n").arg(n).arg(n == 3 ? adapter.slavePath() : home() + "/no-such-tty").toUtf8();
    test::writeFile(paths::comPortsFile(), map);
    const QString byId = home() + "/by-id";
    ASSERT_TRUE(QDir().mkpath(byId));
    // Printed raw, the newlines and tabs in this link would add a line and extra fields. The
    // checks below want exactly one line of four fields, with these characters escaped.
    ASSERT_TRUE(QFile::link(adapter.slavePath(), byId + "/usb-Evil\nCOM99\tttyS98\tFake\tfree\n_X_1-if00"));

    // Set before the program starts so the child process inherits it, and cleared right after.
    qputenv("KVR_SERIAL_BY_ID", byId.toLocal8Bit());
    const test::ProcessRun run = test::runProgram(KVR_BINARY_DIR "/apps/kvr", {"ports", "--long"});
    qunsetenv("KVR_SERIAL_BY_ID");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = QString::fromUtf8(run.out).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << run.out.toStdString();
    const QStringList fields = lines[0].split('\t');
    ASSERT_EQ(fields.size(), 4) << run.out.toStdString();
    EXPECT_EQ(fields[0], "COM3");
    EXPECT_EQ(fields[1], adapter.slavePath());
    EXPECT_EQ(fields[2], "Evil\\x0aCOM99\\x09ttyS98\\x09Fake\\x09free\\x0a X");
    EXPECT_EQ(fields[3], "free");
}
