#pragma once
#include <QStringList>
#include <QWidget>

namespace kvr::e2e {

// The texts of a window that the operator cannot read whole: labels, buttons, group titles,
// table headers and the visible cells of tables whose text is wider (or taller) than the room
// they are given, and the window's title where its title bar is too narrow for it. Each entry
// names the widget and the text. The status bar's fixed panels are left out: they are as wide
// as they are documented to be, and a long file name may run past them.
QStringList unfitTexts(QWidget* window);

// Width of `title` in the title bar the window manager of the end-to-end runs draws (Openbox's
// default theme: bold "sans" at 8 pt), with room for its icon and buttons.
int windowManagerTitleWidth(const QString& title);

}  // namespace kvr::e2e
