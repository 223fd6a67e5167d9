#include <cstdio>

#include "Commands.h"

int cmdUpload(const QStringList&)
{
    std::fputs("kvr: 'upload' is not available yet\n", stderr);
    return 1;
}
