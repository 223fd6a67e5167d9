#include <cstdio>

#include "Commands.h"

int cmdSimulate(const QStringList&)
{
    std::fputs("kvr: 'simulate' is not available yet\n", stderr);
    return 1;
}
