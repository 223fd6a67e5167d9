#pragma once
#include <QString>

namespace kvr {

// How a translation ended. The GUI has already shown a failure in status panel 0; the console
// turns it into an exit code.
struct TranslateResult {
    enum Outcome { Done, Cancelled, Failed };
    Outcome outcome = Done;
    QString message;  // why it was cancelled or failed
    bool ok() const { return outcome == Done; }
};

// Translates binary log number `index` (named from CurrentFileName) into Header.Txt and the
// numbered output files in the current directory. Index 0 asks the host for LinesPerFile
// first. A failure closes every file the translation opened and shows "Translation failed: "
// and the reason in status panel 0; a cancelled overwrite question opens no file.
TranslateResult TranslateLog(int index);

}  // namespace kvr
