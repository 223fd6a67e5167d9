#pragma once
// The unit's side of a real pseudo-terminal, played by hand so that a fault can be put at any
// byte, against either the engine in this process or a `kvr upload` child process.
#include <gtest/gtest.h>
#include <QDir>
#include <memory>

#include "FaultSupport.h"
#include "core/AppState.h"
#include "core/Paths.h"
#include "link/LinkTestSupport.h"
#include "link/Uploader.h"
#include "sim/Simulator.h"
#include "support/Pty.h"
#include "support/TestSupport.h"

namespace kvr::test {

class LinkFaultTest : public HomeTest {
protected:
    void SetUp() override
    {
        HomeTest::SetUp();
        setHost(&host);
        ASSERT_TRUE(pty.isOpen());
    }
    void TearDown() override
    {
        uploader.DonePort();
        kvr.reset();
        sim.reset();
        HomeTest::TearDown();
    }

    // The engine in this process, with the pauses before replies cut to a few milliseconds.
    void startHere(int family)
    {
        state().InstrumentFamily = family;
        uploader.setTickMs(1);
        uploader.configureDevice(pty.slavePath(), 19200);
        uploader.startUpload();
    }
    // `kvr upload` on the terminal (ours, or the simulated unit's); returns once it has opened it.
    void startKvr(int family, qint64 fileSizeLimit = 0, QString port = {})
    {
        if (port.isEmpty()) port = pty.slavePath();
        kvr = std::make_unique<KvrProcess>(QStringList{"upload", "--family", QString::number(family), "--port", port},
                                           fileSizeLimit);
        ASSERT_TRUE(kvr->waitForOutput("Uploading", 10000)) << kvr->output().toStdString();
    }
    // The simulated unit of the link tests, playing `config` at full speed once its device is
    // opened; returns the device.
    QString startSimulator(int family, SimulatorConfig config)
    {
        config.family = family;
        config.baud = 0;
        config.startDelayMs = 0;
        sim = std::make_unique<Simulator>(config);
        const QString device = sim->open();
        sim->start();
        return device;
    }
    // Waits for `kvr` to end while this process's event loop (and so the simulator) runs.
    bool runKvrToExit(int timeoutMs)
    {
        return runUntil(
            [&] {
                kvr->collect();
                return !kvr->running();
            },
            timeoutMs);
    }

    // The unit's replies: waits for n bytes (the event loop runs meanwhile).
    QByteArray replies(int n, int timeoutMs = 10000) { return pty.read(timeoutMs, n); }
    // ENQ and the file number line, with the replies checked.
    void announce(int fileNumber)
    {
        pty.write(QByteArray(1, ENQ));
        ASSERT_EQ(replies(1), QByteArray(1, ACK));
        pty.write(QByteArray::number(fileNumber) + "\r\n");
        ASSERT_EQ(replies(2), QByteArray() + ACK + NAK);
    }
    void sendBlock(int block)
    {
        pty.write(blockFrame(block + 1, blockData(block)));
        ASSERT_EQ(replies(1), QByteArray(1, ACK)) << "block " << block;
    }
    static QByteArray blocks(int count)
    {
        QByteArray out;
        for (int b = 0; b < count; ++b) out += blockData(b);
        return out;
    }

    QString familyFolder(int family) const { return paths::familyDataDir(family); }
    // The one file the upload made below the family's data folder ("" when there is none).
    QString onlyFile(int family, const QString& suffix = QString()) const
    {
        QStringList files = filesBelow(familyFolder(family));
        if (!suffix.isEmpty()) files = files.filter(suffix);
        return files.size() == 1 ? QDir(familyFolder(family)).filePath(files[0]) : QString();
    }
    QStringList panel0() const { return host.statusLog[0]; }
    std::string said() const { return (kvr ? kvr->output() : panel0().join('\n')).toStdString(); }

    RecordingHost host;
    Pty pty;
    TerminalQueue queue{pty.slavePath()};
    Uploader uploader;
    std::unique_ptr<KvrProcess> kvr;
    std::unique_ptr<Simulator> sim;
};

}  // namespace kvr::test
