#pragma once
#include <QString>

namespace kvr {

// The settings read: reset (when ResetOnRead), basic values, and with UserDisplayRequest the
// windows of user display UserDisplayIndex restored through the host.
void ReadIniFile();
// The settings write: basic values, and with UserDisplayRequest the frame's child windows
// stored as user display UserDisplayIndex.
void WriteIniFile();

// The six user-display actions (Load1/Save1 with index 1, Load2/Save2 with 2).
void LoadUserDisplay(int index);
void SaveUserDisplay(int index);

// A display name as it may be stored: line breaks would start new lines in the file.
QString sanitizedDisplayName(const QString& name);

}  // namespace kvr
