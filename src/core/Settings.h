#pragma once
#include <QString>

namespace kvr {

// What a settings read does beside reading the basic values.
struct SettingsReadMode {
    bool reset = false;           // the reset of the application data first
    bool restoreDisplay = false;  // then the windows of user display UserDisplayIndex, through the host
};

// The settings read in that mode. The first read of the process also takes the user display
// number from the file (IndexLoaded); later ones keep the one in use.
void readSettings(SettingsReadMode mode);
// The documented read: a reset when ResetOnRead is 1, a restore when UserDisplayRequest is 1;
// UserDisplayRequest is 0 afterwards, also after an error.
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
