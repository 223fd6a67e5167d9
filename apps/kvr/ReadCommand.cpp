#include <cstdio>

#include "Commands.h"

int cmdRead(const QStringList&)
{
    std::fputs("kvr: 'read' is not available yet\n", stderr);
    return 1;
}
