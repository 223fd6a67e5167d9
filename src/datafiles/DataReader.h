#pragma once
#include <QIODevice>
#include <QString>

namespace kvr {

// The whole read behind "Open File": reset through the settings read, family from the tag in
// the name, every data line into the sample buffer, then the current user display restored.
// Throws kvr::Error when the file cannot be opened.
void FileOpen1Accept(const QString& fileName);

// The part of the read between the reset and the restore: the family from each tag in
// fullName, every data line of the open file into the sample buffer. Throws kvr::Error when
// the file fails or a free-running start line does not convert.
void ReadDataFile(QIODevice& file, const QString& fullName);

}  // namespace kvr
