#include "seawater/TRANSLATE.h"

#include "core/Error.h"

namespace kvr {

void TranslateLog(int) { throw Error(QStringLiteral("Translation is not available yet.")); }

}  // namespace kvr
