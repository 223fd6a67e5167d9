#pragma once
#include <QFile>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <memory>

#include "core/ComPorts.h"
#include "core/SampleBuffer.h"
#include "core/WindowLayout.h"

namespace kvr {

// The application state: one process-wide instance shared by every window, dialog and
// procedure. All access happens on the user-interface thread.
struct AppState {
    // Instrument selection
    qint32 InstrumentFamily = 1;
    qint32 ParameterSet = 0;

    // Channel tables
    QStringList ChannelNames;
    QStringList ChannelUnits;

    // Rolling sample buffer (BufferLines rows, SampleCount valid)
    qint32 BufferLines = 1440;
    SampleBuffer Samples{BufferLines};

    // Display-window bookkeeping
    qint32 ScreenCounter = 0;
    QVector<qint32> ActionFlags;
    qint32 DefaultPlacement = 0;  // read by OpenScroll1 and OpenGraph1; the menu passes its placement
    WindowLayout PendingLayout;
    QString PendingLayoutFile;          // the data file of a deployment graph being restored
    bool PendingLayoutOverlay = false;  // and whether its channels were drawn over one another

    // Serial port choice and data folder
    QStringList PortList;
    // What the probe behind PortList found at every existing port (device, adapter, state).
    QList<PortInfo> PortProbe;
    qint32 ComPortNumber = 1;
    qint32 BaudRate = 19200;
    QString DataFolder;  // set from the root folder at start-up

    // Files
    QString CurrentFileName;

    // Translation, calculations, Select File Size dialog, text capture
    std::array<double, 8> LogRecord{};    // speed, direction, pressure, temperature, conductivity,
                                          // salinity, sound speed, density anomaly
    std::array<qint32, 5> LogChannels{};  // speed, direction, pressure, temperature, conductivity
    qint32 LinesPerFile = 0;
    qint64 RecordInterval = 0;  // 64 bits: count x period x 5 does not fit 32
    qint32 CaptureFileIndex = -1;

    // Settings read and write
    qint32 ResetOnRead = 1;
    qint32 IndexLoaded = 0;
    qint32 UserDisplayRequest = 0;
    qint32 UserDisplayIndex = 0;
    qint32 LayoutScreenCount = 0;

    // Chart Scale dialog
    // Decimal: an axis of a few tenths (conductivity, a fluorometer) needs fractional limits.
    double ChartScaleMin = 0;
    double ChartScaleMax = 25;
    qint32 ChartScaleAuto = 1;

    AppState();
};

AppState& state();
// Back to the values at program start (tests).
void resetState();

// Reset of the application data: closes the display windows, releases the serial port (and
// waits 150 ms when the host had one to release) and clears the buffer and the channel tables.
void ResetApplicationData();

// Waits ms milliseconds while letting messages run.
void WaitMilliseconds(int ms);

}  // namespace kvr
