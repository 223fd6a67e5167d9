/*
 * Palettes for refused input: a fixed pale red field with black text, and a widget's own palette
 * with its text in a red shaded for contrast.
 */
#include "displays/ui/RefusedField.h"

#include <QColor>
#include <QWidget>

#include "displays/Contrast.h"

namespace kvr::ui {

QPalette refusedPalette(QPalette p)
{
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::Button}) p.setColor(role, QColor(255, 222, 222));
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText}) p.setColor(role, Qt::black);
    return p;
}

QPalette reasonPalette(const QWidget& w)
{
    QPalette p = w.palette();
    const QColor back = p.color(QPalette::Window);
    // The red is shaded against this widget's window colour until it meets MinTextContrast.
    const Rgb red = legibleShade(Rgb{200, 0, 0}, Rgb{back.red(), back.green(), back.blue()}, MinTextContrast);
    p.setColor(QPalette::WindowText, QColor(red.r, red.g, red.b));
    return p;
}

}  // namespace kvr::ui
