#include "FuzzSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/Paths.h"

namespace kvr::fuzz {

QString home()
{
    static QTemporaryDir* dir = [] {
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
        auto* d = new QTemporaryDir;
        qputenv("KVR_STUDIO_HOME", d->path().toLocal8Bit());
        paths::ensureFolders();
        return d;
    }();
    return dir->path();
}

QString writeInput(const QString& name, const uint8_t* data, size_t size)
{
    const QString path = home() + QLatin1Char('/') + name;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(reinterpret_cast<const char*>(data), qint64(size));
    return path;
}

}  // namespace kvr::fuzz
