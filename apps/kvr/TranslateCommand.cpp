#include <cstdio>

#include "Commands.h"

int cmdTranslate(const QStringList&)
{
    std::fputs("kvr: 'translate' is not available yet\n", stderr);
    return 1;
}
