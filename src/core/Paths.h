#pragma once
#include <QString>

namespace kvr::paths {

// All fixed folders hang off one root: KVR_STUDIO_HOME when set, otherwise
// "C:\Brenmoor Software\KVR Studio" on Windows and "~/KVR Studio" elsewhere.
QString root();
QString setupDir();
QString dataDir();                  // root/Data (no trailing separator)
QString familyDataDir(int family);  // root/Data/<code>/ (trailing separator)
QString manualsDir();
QString settingsFile();  // Setup/KVRSTUDIO.INI
QString colSizesFile();  // Setup/colsizes.ini
QString comPortsFile();  // Setup/comports.ini

// What the operator reads when a manual is not installed: the file that is missing and the
// folder it belongs in.
QString missingManualText(const QString& document, const QString& folder);

// Creates Setup, Data/<code> for every family and Manuals where missing, as an installer would.
// Returns false when a folder could not be made.
bool ensureFolders();

}  // namespace kvr::paths
