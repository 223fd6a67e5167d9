#pragma once

namespace kvr {

// Translates binary log number `index` (named from CurrentFileName) into Header.Txt and the
// numbered output files in the current directory.
void TranslateLog(int index);

}  // namespace kvr
