#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kvr {

constexpr int MaxRecentFiles = 8;

// Setup/recent.ini: the files opened last, newest first, kept apart from KVRSTUDIO.INI so that
// the operators' settings files keep exactly the keys they always had. Each name in the
// system's own bytes (UTF-8, or what a name that is not UTF-8 holds), so that any file name
// survives.
QString recentFilesFile();

// list with file moved (or added) to the front, at most MaxRecentFiles long. Names are
// compared as the platform compares them (case-insensitively on Windows).
QStringList withRecentFile(const QStringList& list, const QString& file);
// The file's text: "[Recent Files]" then "File1=..." .. in order, CR LF.
QByteArray recentFilesText(const QStringList& list);
// The names of a file's [Recent Files] section in key order File1..File8; anything else is
// ignored.
QStringList parseRecentFiles(const QByteArray& text);

// The stored list; an unreadable or missing file is an empty list.
QStringList readRecentFiles();
// Replaces the stored list through a temporary file and a rename. Throws kvr::Error naming the
// file when it cannot be written.
void writeRecentFiles(const QStringList& list);

}  // namespace kvr
