#pragma once
#include <QString>

namespace kvr {

// Setup/export.ini: the windows' export choices that belong to the operator rather than to a
// deployment (the deployment's details are kept beside its data file), kept apart from
// KVRSTUDIO.INI so that the operators' settings files keep exactly the keys they always had.
QString exportChoicesFile();

// Whether the last export wrote quality flags; false before the first choice, or when the file
// cannot be read.
bool readQualityFlagsChoice();
// Keeps the choice. Throws kvr::Error when the file cannot be written.
void writeQualityFlagsChoice(bool on);

}  // namespace kvr
