#include "FuzzSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

#include "core/Paths.h"

namespace kvr::fuzz {

QString home()
{
    static QTemporaryDir* dir = [] {
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
        // In memory where there is a tmpfs: the settings writes sync every file to disk,
        // which must not set the pace of a fuzz run.
        const QString shm = QStringLiteral("/dev/shm");
        auto* d = QDir(shm).exists() ? new QTemporaryDir(shm + QStringLiteral("/kvr-fuzz-XXXXXX")) : new QTemporaryDir;
        qputenv("KVR_STUDIO_HOME", d->path().toLocal8Bit());
        std::atexit([] { delete dir; });  // a run that ends normally leaves nothing behind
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

namespace {
// Counts the events delivered, to tell when posted events have stopped coming.
class EventCounter : public QObject {
public:
    quint64 count = 0;

protected:
    bool eventFilter(QObject*, QEvent*) override
    {
        ++count;
        return false;
    }
};
}  // namespace

void runPostedEvents()
{
    static EventCounter* counter = [] {
        home();
        auto* c = new EventCounter;
        QCoreApplication::instance()->installEventFilter(c);
        return c;
    }();
    // Events posted while posted events run wait for the next round.
    for (;;) {
        const quint64 before = counter->count;
        QCoreApplication::sendPostedEvents();
        if (counter->count == before) break;
    }
}

}  // namespace kvr::fuzz
