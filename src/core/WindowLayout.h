#pragma once
#include <QString>
#include <QtGlobal>

namespace kvr {

// Layout of a display window as stored in a user display.
struct WindowLayout {
    QString Style = QStringLiteral("MDIScroll");
    qint32 ActionFlag = 0;
    qint32 Color = 0;  // 32-bit colour: low byte red; top byte set = system colour
    QString FontName;
    quint8 FontCharset = 0;
    qint32 FontColor = 0;
    qint32 FontSize = 0;
    quint8 FontStyle = 0;  // 1 bold, 2 italic, 4 underline, 8 strike-out
    qint32 Top = 0;
    qint32 Left = 0;
    qint32 Width = 320;
    qint32 Height = 240;
    // The quality flags shown (scroll cell colours, chart marks): "Form Flags" of a user
    // display, on where a display stored before flags has none.
    bool ShowFlags = true;
};

}  // namespace kvr
