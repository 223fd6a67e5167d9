/*
 * Builds the layout a user display stores for windows drawn in the frame's font.
 */
#include "core/ui/Frame.h"

#include "core/ui/VclColor.h"

namespace kvr::ui {

WindowLayout mainWindowFontLayout()
{
    WindowLayout l;
    l.FontName = QStringLiteral("Arial");
    l.FontCharset = 1;
    l.FontColor = clWindowText;
    l.FontSize = 8;
    l.FontStyle = 0;
    return l;
}

}  // namespace kvr::ui
