/*
 * Stores one operator choice, whether exports write quality flags, as 1 or 0 under Export in
 * export.ini. On reading, any value but 1 counts as off.
 */
#include "export/ExportChoices.h"

#include "core/IniFile.h"
#include "core/Paths.h"

namespace kvr {

namespace {
const QString section = QStringLiteral("Export");
const QString qualityFlagsKey = QStringLiteral("Quality Flags");
}  // namespace

QString exportChoicesFile() { return paths::setupDir() + QStringLiteral("/export.ini"); }

bool readQualityFlagsChoice() { return IniFile(exportChoicesFile()).readInteger(section, qualityFlagsKey, 0) == 1; }

void writeQualityFlagsChoice(bool on)
{
    IniFile ini(exportChoicesFile());
    // Skips writing when the stored value already matches, leaving the file untouched.
    if (ini.valueExists(section, qualityFlagsKey) && (ini.readInteger(section, qualityFlagsKey, 0) == 1) == on) return;
    ini.writeInteger(section, qualityFlagsKey, on ? 1 : 0);
}

}  // namespace kvr
