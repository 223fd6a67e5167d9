// Restores a user display of two scroll and two graph windows, every channel ticked, over a
// full buffer of family 7 code 4 rows (1439 rows), offscreen, and prints how long the restore
// takes until all four windows are filled, and until the queued chart drawing has run too.
//
// The buffer is filled the way the file reader fills it (channel labels, then one append per
// row) and the restore is timed from the reader's second settings read (LoadUserDisplay),
// which is what follows the rows of an "Open File".
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/AppState.h"
#include "core/DateTimeFormat.h"
#include "core/Families.h"
#include "core/Host.h"
#include "core/IniFile.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "frame/Forms.h"
#include "frame/MAINROUTINE.h"

using namespace kvr;

namespace {
void fillBuffer(int rows)
{
    auto& s = state();
    s.InstrumentFamily = 7;
    s.ParameterSet = 4;
    s.ChannelNames.clear();
    s.ChannelUnits = QStringList(ChannelSlots, QString());
    ApplyChannelLabels();
    const double start = encodeDateTime(QDate(2015, 10, 15), 8 * 3600 * 1000LL);
    for (int i = 0; i < rows; ++i) {
        const double t = i / 60.0;
        const double tide = std::sin(t / 12.42 * 2 * M_PI);
        QStringList v;
        v << QString::number(0.45 + 0.3 * tide + 0.05 * std::sin(i * 0.7), 'f', 3)
          << QString::number(std::fmod(180 + 150 * tide + 360, 360), 'f', 1)
          << QString::number(12.5 + 1.6 * tide, 'f', 3) << QString::number(11.8 - 0.4 * tide, 'f', 3)
          << QString::number(41.2 - 0.6 * tide, 'f', 3) << QString::number(35.1 - 0.1 * tide, 'f', 3)
          << QString::number(26.6 + 0.1 * tide, 'f', 3) << QString::number(1495.4 - 1.2 * tide, 'f', 2);
        s.Samples.append(start + i * 60.0 / 86400.0, v, 8);
    }
}

void writeUserDisplay()
{
    IniFile ini(paths::settingsFile());
    const QString section = QStringLiteral("Display 1");
    ini.writeInteger(section, QStringLiteral("Form Screens"), 4);
    const char* styles[] = {"MDIScroll", "MDIGraph", "MDIScroll_1", "MDIGraph_1"};
    for (int k = 1; k <= 4; ++k) {
        auto key = [k](const char* t) { return QString::fromLatin1(t) + QString::number(k); };
        ini.writeString(section, key("Form Style "), QString::fromLatin1(styles[k - 1]));
        ini.writeInteger(section, key("Action Flag "), 255);
        ini.writeInteger(section, key("Form Top "), (k - 1) / 2 * 360);
        ini.writeInteger(section, key("Form Left "), (k - 1) % 2 * 560);
        ini.writeInteger(section, key("Form Width "), 560);
        ini.writeInteger(section, key("Form Height "), 360);
    }
}
}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("KVR_STUDIO_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    paths::ensureFolders();
    writeUserDisplay();

    ui::createStartupForms();
    ui::TMainForm* frame = ui::forms().MainForm;
    frame->resize(1200, 800);
    frame->show();  // runs the start-up settings read
    frame->Timer5.stop();
    QCoreApplication::processEvents();

    const int runs = 7;
    QList<double> filled, drawn;
    for (int r = 0; r < runs; ++r) {
        fillBuffer(1439);
        state().ResetOnRead = 0;
        QElapsedTimer timer;
        timer.start();
        LoadUserDisplay(1);
        filled.append(timer.nsecsElapsed() / 1e6);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        drawn.append(timer.nsecsElapsed() / 1e6);
    }
    std::sort(filled.begin(), filled.end());
    std::sort(drawn.begin(), drawn.end());
    int windows = int(frame->mdiArea()->subWindowList().size());
    std::printf("user display restore, 4 windows (2 scroll, 2 graph) x 8 channels, 1439 rows, %d runs\n", runs);
    std::printf("  windows open: %d\n", windows);
    std::printf("  restore until filled:        median %.1f ms  min %.1f ms  max %.1f ms\n", filled[runs / 2],
                filled.first(), filled.last());
    std::printf("  restore until drawn as well: median %.1f ms  min %.1f ms  max %.1f ms\n", drawn[runs / 2],
                drawn.first(), drawn.last());
    ui::destroyStartupForms();
    return 0;
}
