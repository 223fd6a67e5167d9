#pragma once
#include <QColor>
#include <QFont>
#include <QtGlobal>

#include "core/WindowLayout.h"

namespace kvr::ui {

// Colours are stored as 32-bit values: low byte red, then green, then blue; a set top byte
// names a system colour (0xFF000008 is the window-text colour).
constexpr qint32 clWindowText = qint32(0xFF000008);
constexpr qint32 clWindow = qint32(0xFF000005);
constexpr qint32 clWhite = 0x00FFFFFF;

QColor toQColor(qint32 value);
qint32 fromQColor(const QColor& color);

// Font of a layout (name, size in points, style bits) and back; charset is kept as given.
QFont toQFont(const QString& name, int pointSize, quint8 style);
quint8 fontStyleBits(const QFont& font);

}  // namespace kvr::ui
