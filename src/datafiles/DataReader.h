#pragma once
#include <QString>

namespace kvr {

// The whole read behind "Open File": reset through the settings read, family from the tag in
// the name, every data line into the sample buffer, then the current user display restored.
// Throws kvr::Error when the file cannot be opened.
void FileOpen1Accept(const QString& fileName);

}  // namespace kvr
