// What the open and save dialogs cost on a full data folder: a folder of N files (a long
// deployment translated into numbered files, one name in ten written in Latin-1) listed as the
// dialog lists it, then filtered by a type. Prints the median of five listings per size, so
// that a listing that grows faster than its folder shows.
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "core/FolderListing.h"
#include "core/Platform.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (const int n : {1000, 10000, 100000}) {
        QTemporaryDir dir;
        const QByteArray base = QFile::encodeName(dir.path());
        for (int i = 0; i < n; ++i) {
            const QByteArray name = base + "/0_KVR_0473_" + (i % 10 == 0 ? "caf\xE9_" : "") +
                                    QByteArray::number(120000 + i) + (i % 3 == 0 ? ".TXT" : ".000");
            const int fd = ::open(name.constData(), O_CREAT | O_WRONLY, 0644);
            if (fd >= 0) ::close(fd);
        }
        const QString folder = kvr::platform::fileNameFromBytes(base);
        const kvr::NameFilter filter(QStringLiteral("Translated logs (*.000)"));
        std::vector<double> list, filtered;
        size_t listed = 0, kept = 0;
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer t;
            t.start();
            const std::vector<kvr::FolderEntry> entries = kvr::listFolder(folder);
            list.push_back(double(t.nsecsElapsed()) / 1e6);
            t.restart();
            kept = size_t(std::count_if(entries.begin(), entries.end(), [&](const kvr::FolderEntry& e) {
                return filter.matches(kvr::platform::fileNameForDisplay(e.name));
            }));
            filtered.push_back(double(t.nsecsElapsed()) / 1e6);
            listed = entries.size();
        }
        std::sort(list.begin(), list.end());
        std::sort(filtered.begin(), filtered.end());
        std::printf("%7d files: listed %zu in %8.2f ms (%.2f us a file), filtered to %zu in %7.2f ms\n", n, listed,
                    list[2], list[2] * 1000.0 / n, kept, filtered[2]);
        std::filesystem::remove_all(base.constData());  // Qt cannot list the Latin-1 names
    }
    return 0;
}
