#pragma once
#include "core/Host.h"

// The console's side of the engine: status texts of panel 0 go to standard error, one line
// each; questions are answered from the command line's options.
class ConsoleHost : public kvr::SilentHost {
public:
    void setStatus(int panel, const QString& text) override;
    bool confirm(const QString& question) override;
    int askLinesPerFile(int recordInterval) override;

    bool overwrite = false;    // answer to "Do you really want to overwrite ...?"
    int linesPerFile = 16360;  // the Select File Size dialog's answer
};
