/*
 * Converts stored 32-bit colour values and font style bits to Qt colours and fonts, and back.
 */
#include "core/ui/VclColor.h"

#include <QApplication>
#include <QPalette>

namespace kvr::ui {

QColor toQColor(qint32 value)
{
    const quint32 v = quint32(value);
    // Only the low byte picks the palette role; an unlisted index such as 0xFF000001 gets window
    // text.
    if (v & 0xFF000000u) {
        const QPalette pal = QApplication::palette();
        switch (v & 0xFF) {
            case 5: return pal.color(QPalette::Base);        // window background
            case 8: return pal.color(QPalette::WindowText);  // window text
            case 15: return pal.color(QPalette::Button);     // button face
            default: return pal.color(QPalette::WindowText);
        }
    }
    // Bytes are red, green, blue from low to high: 0x0000FF80 gives red 128, green 255, blue 0.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

qint32 fromQColor(const QColor& color)
{
    // The top byte stays zero, so a system colour read in comes back as its plain RGB value.
    return qint32(quint32(color.red()) | (quint32(color.green()) << 8) | (quint32(color.blue()) << 16));
}

QFont toQFont(const QString& name, int pointSize, quint8 style)
{
    QFont f(name.isEmpty() ? QStringLiteral("Arial") : name);
    if (pointSize > 0) f.setPointSize(pointSize);
    f.setBold(style & 1);
    f.setItalic(style & 2);
    f.setUnderline(style & 4);
    f.setStrikeOut(style & 8);
    return f;
}

quint8 fontStyleBits(const QFont& font)
{
    return quint8((font.bold() ? 1 : 0) | (font.italic() ? 2 : 0) | (font.underline() ? 4 : 0) |
                  (font.strikeOut() ? 8 : 0));
}

}  // namespace kvr::ui
