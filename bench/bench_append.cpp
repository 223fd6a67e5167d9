// Cost of one appended row while the buffer fills and once it is full (every append then drops
// the oldest row). Prints nanoseconds per row for both phases; they should be the same.
#include <QElapsedTimer>
#include <QStringList>
#include <cstdio>

#include "core/SampleBuffer.h"

int main()
{
    kvr::SampleBuffer buffer(1440);
    buffer.reset(42000.0, 0.5);
    const QStringList row = {"0.400", "180.000", "25.000", "12.800", "42.600", "36.750", "27.902", "1502.020"};
    auto timeRows = [&](int n) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < n; ++i) buffer.append(42000.0 + i / 1440.0, row, 8);
        return double(t.nsecsElapsed()) / n;
    };
    const double filling = timeRows(1439);
    double full = 0;
    for (int rep = 0; rep < 5; ++rep) full = timeRows(200000);
    std::printf("append while filling: %.0f ns/row\nappend when full:     %.0f ns/row (rows kept: %d)\n", filling, full,
                int(buffer.SampleCount));
    return 0;
}
