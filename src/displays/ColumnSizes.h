#pragma once
#include <QList>

namespace kvr {

// Column widths of the scroll windows: Setup/colsizes.ini, section "Time Scroll", keys Col0,
// Col1, ... in pixels. All scroll windows share the section, so widths belong to column
// positions, not to channels.

// Widths of columns 0..count-1, -1 where the file holds no usable width. Like the grid it
// stands in for, a read writes the file back (creating it), so a file that cannot be written
// fails here with kvr::Error.
QList<int> readColumnWidths(int count);

// Stores the widths of columns 0..n-1; keys that already hold their width are not rewritten.
void writeColumnWidths(const QList<int>& widths);

}  // namespace kvr
