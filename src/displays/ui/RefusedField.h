#pragma once
#include <QPalette>

class QWidget;

namespace kvr::ui {

// The look of a value the operator typed that cannot be taken, shared by every dialog that
// checks values as they are typed.

// A refused value's field: a pale red behind black text, readable in any theme.
QPalette refusedPalette(QPalette p);

// w's palette with its text in red, as dark as w's background needs for a reason to be read.
QPalette reasonPalette(const QWidget& w);

}  // namespace kvr::ui
