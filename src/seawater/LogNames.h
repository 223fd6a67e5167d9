#pragma once
#include <QString>
#include <QStringList>

namespace kvr {

// File names of the binary log translation.

// The name without its folder.
QString fileNameOnly(const QString& name);
// Everything after the first "." of the file name replaced by ext; a file name without "."
// becomes ext alone. A folder part is kept: a "." in a folder never counts.
QString withExtension(const QString& name, const QString& ext);
// The binary log of file number index, from CurrentFileName: the file name from its first
// "_" on (a folder before it is dropped, so the log is found in the current directory), the
// extension "BIN" and the index in front. A name without "_" is taken whole.
QString logFileName(const QString& currentFileName, int index);
// Extension of output file number n: "000" ... "009", "010" ... "099", then "100", "101", ...
QString sequenceExtension(int n);
// The names among `names` (file names without folder) that a translation whose first output
// is `firstOutput` gives its outputs number 1, 2, ...: the same name up to its first "." and a
// sequence extension. In sequence order.
QStringList numberedOutputs(const QString& firstOutput, const QStringList& names);

}  // namespace kvr
