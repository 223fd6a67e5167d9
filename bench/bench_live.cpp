// A unit streaming family 5 text lines over a pseudo-terminal into the real frame, with a scroll
// and a graph window open on the capture: how long from the unit's write of a line to its row in
// the buffer, and to the first repaint of both windows after it; the CPU the program spends per
// line; its memory over the run; and whether every line reached the file in order.
//
//   bench_live [SECONDS [BAUD [WINDOWS [LAYOUT]]]]
//
// Defaults: 600 s at 19200 baud, WINDOWS "scroll,graph" (or one of them, or "none"), LAYOUT
// "default" (each window at the size the Display Type menu opens it, side by side) or "tiled"
// (Window > Tile: the frame's 1200 x 800 shared between them). Painting costs with the area.
//
// The unit is a child process that writes its lines at the full rate of the baud (the line
// saturated), each line's write time kept in memory shared with this process (CLOCK_MONOTONIC).
#include <pty.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <vector>

#include "core/AppState.h"
#include "core/Paths.h"
#include "displays/plot/QCustomPlotInclude.h"
#include "displays/ui/DisplayPlacement.h"
#include "displays/ui/GRAPHWIN.h"
#include "displays/ui/SCROLLWIN.h"
#include "frame/Forms.h"
#include "frame/LiveView.h"
#include "frame/MAINROUTINE.h"
#include "link/Uploader.h"

using namespace kvr;

namespace {
// CLOCK_MONOTONIC is shared by the forked unit and this process, so its write times and the stored
// and paint times here can be subtracted directly.
qint64 nowNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The sequence number sits between '#' and the first tab, where the lineStored handler reads it
// back; seq 3661 gives day 01, time 01:01:01, and the value cycles through 0.500..1.496 every 997
// lines.
QByteArray unitLine(qint64 seq)
{
    const qint64 s = seq;
    char buf[96];
    const int n = std::snprintf(
        buf, sizeof buf, "#%lld\tA\tB\tC\tD\t%02lld/02/2023\t%02lld:%02lld:%02lld\tE\t%.3f\t\r\n",
        static_cast<long long>(seq), static_cast<long long>(1 + s / 86400 % 28), static_cast<long long>(s / 3600 % 24),
        static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60), 0.5 + 0.001 * double(seq % 997));
    return QByteArray(buf, n);
}

// The unit: `lines` lines at baud/10 bytes a second, each write's time into `written`.
[[noreturn]] void playUnit(int master, qint64 lines, int baud, qint64* written)
{
    // Pacing counts 10 bits per byte against a fixed start, so a late write is caught up rather
    // than carried forward: at 19200 baud, the line that follows 1920 bytes is due one second
    // after start.
    const qint64 start = nowNs();
    qint64 bytes = 0;
    for (qint64 seq = 0; seq < lines; ++seq) {
        const QByteArray line = unitLine(seq);
        const qint64 due = start + bytes * 10 * 1000000000 / baud;
        for (qint64 wait = due - nowNs(); wait > 0; wait = due - nowNs()) {
            const timespec ts{time_t(wait / 1000000000), long(wait % 1000000000)};
            nanosleep(&ts, nullptr);
        }
        // The time is taken before the write, so a write that blocks on a full terminal counts in
        // the line's delays; the array is the shared mapping the parent reads.
        written[seq] = nowNs();
        for (qsizetype off = 0; off < line.size();) {
            const ssize_t n = ::write(master, line.constData() + off, size_t(line.size() - off));
            // An interrupted write is retried and a partial one continues at off; any other error
            // ends the unit with status 1.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) _exit(1);
            off += n;
        }
        bytes += line.size();
    }
    // _exit skips the atexit handlers and static destructors, which in the forked child belong to
    // the parent's copied Qt objects.
    _exit(0);
}

// User plus system time of the whole process, all threads included.
double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The second field of statm is the resident page count; 0 is returned if the file cannot be read.
double rssMiB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? double(fields[1].toLongLong()) * double(sysconf(_SC_PAGESIZE)) / 1048576.0 : 0;
}

// Percentiles are taken by index into the sorted delays, clamped to the last: with 200 samples p99
// is s[198].
struct Delays {
    std::vector<double> ms;
    void print(const char* what) const
    {
        if (ms.empty()) return (void)std::printf("%-28s no samples\n", what);
        std::vector<double> s = ms;
        std::sort(s.begin(), s.end());
        auto at = [&](double q) { return s[std::min(s.size() - 1, size_t(q * double(s.size())))]; };
        std::printf("%-28s p50 %6.1f ms  p99 %6.1f ms  max %6.1f ms  (%zu lines)\n", what, at(0.5), at(0.99), s.back(),
                    s.size());
    }
};
}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 600;
    const int baud = argc > 2 ? std::atoi(argv[2]) : 19200;
    const QString windows = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("scroll,graph");
    const bool tiled = argc > 4 && QByteArray(argv[4]) == "tiled";
    QTemporaryDir home;
    qputenv("KVR_STUDIO_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    paths::ensureFolders();

    const qint64 lines = qint64(seconds) * baud / 10 / unitLine(0).size();
    // A shared anonymous mapping stays shared across fork, so the unit's write times are visible
    // here without any pipe.
    auto* written = static_cast<qint64*>(
        mmap(nullptr, size_t(lines) * sizeof(qint64), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    if (written == MAP_FAILED) return 1;

    ui::createStartupForms();
    ui::TMainForm* frame = ui::forms().MainForm;
    frame->resize(1200, 800);
    frame->show();
    frame->Timer5.stop();
    QCoreApplication::processEvents();

    // Any windows text that contains neither word, such as "none", opens no window, and then no
    // repaint delays are collected.
    auto* scroll = windows.contains(QLatin1String("scroll"))
                       ? ui::openScrollWindow(*frame, ui::DisplayPlacement::byDefault())
                       : nullptr;
    auto* graph = windows.contains(QLatin1String("graph"))
                      ? ui::openGraphWindow(*frame, ui::DisplayPlacement::byDefault(), nullptr)
                      : nullptr;
    // Both in sight: a window hidden behind another is not painted.
    if (tiled) {
        frame->TileWindows();
    } else if (scroll && graph) {
        // Default sizes would stack the graph on the scroll window; it is moved 8 pixels right of
        // the scroll window's top right corner.
        QWidget* left = scroll->parentWidget();
        graph->parentWidget()->move(left->geometry().topRight() + QPoint(8, 0));
    }

    int master = -1, slave = -1;
    char name[256] = {};
    // The uploader opens the slave by its name while the unit writes into the master; raw mode
    // stops the terminal from echoing or translating the CR LF endings, which the byte-for-byte
    // file check relies on.
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return 1;
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    const QString device = QString::fromLocal8Bit(name);

    state().InstrumentFamily = 5;
    Uploader& uploader = frame->uploader();
    uploader.configureDevice(device, baud);

    // A zero entry means the line never reached the buffer; those lines are left out of the buffer
    // delays.
    std::vector<qint64> stored(size_t(lines), 0);
    qint64 received = 0;
    qint64 outOfOrder = 0;
    QObject::connect(&uploader, &Uploader::lineStored, [&](const QByteArray& line) {
        const qint64 t = nowNs();
        const qint64 seq = line.mid(1, line.indexOf('\t') - 1).toLongLong();
        // Compares against the count of lines received so far, so one lost line makes every later
        // line count as out of order.
        if (seq != received) ++outOfOrder;
        if (seq >= 0 && seq < lines) stored[size_t(seq)] = t;
        ++received;
    });
    // Rows drawn into the windows wait for their next paint.
    qint64 redrawnRows = 0, scrollPainted = 0, graphPainted = 0;
    Delays toBuffer, toScroll, toGraph;
    // Each paint stamps every row from upTo up to the latest redrawn count, so a row's delay runs
    // to the first paint after the live view reported drawing it.
    auto painted = [&](qint64& upTo, Delays& d) {
        const qint64 t = nowNs();
        for (; upTo < redrawnRows && upTo < lines; ++upTo) d.ms.push_back(double(t - written[upTo]) / 1e6);
    };
    QObject::connect(&frame->liveView(), &ui::LiveView::redrawn, [&](qint64 rows) { redrawnRows = rows; });
    // Returning false lets the paint go ahead; the filter only watches the scroll grid's viewport,
    // while the graph is timed by afterReplot.
    struct PaintWatch : QObject {
        std::function<void()> onPaint;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint) onPaint();
            return false;
        }
    } scrollWatch;
    scrollWatch.onPaint = [&] { painted(scrollPainted, toScroll); };
    if (scroll) scroll->AdvStringGrid1->viewport()->installEventFilter(&scrollWatch);
    if (graph) QObject::connect(graph->Chart1, &QCustomPlot::afterReplot, [&] { painted(graphPainted, toGraph); });

    uploader.startUpload();
    frame->showUploadDialog();
    if (scroll) scroll->ActionExecute(1);
    if (graph) graph->ActionExecute(1);

    // The unit is forked only after the upload and both windows are started, so its clock starts
    // with the reader already listening.
    const pid_t child = fork();
    if (child == 0) playUnit(master, lines, baud, written);

    const double cpu0 = cpuSeconds();
    const qint64 wall0 = nowNs();
    std::vector<double> rss;
    QTimer sampler;
    // One sample every 10 s, the first taken 10 s in.
    QObject::connect(&sampler, &QTimer::timeout, [&] { rss.push_back(rssMiB()); });
    sampler.start(10000);
    qint64 lastCount = -1;
    qint64 quietSince = nowNs();
    QTimer watch;
    // The run ends when every line is stored, or after 10 s without a new one, so a stalled
    // capture still gives a report.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (received != lastCount) {
            lastCount = received;
            quietSince = nowNs();
        }
        if (received >= lines || nowNs() - quietSince > 10000000000LL) QCoreApplication::quit();
    });
    watch.start(200);
    QCoreApplication::exec();
    const double wall = double(nowNs() - wall0) / 1e9;
    const double cpu = cpuSeconds() - cpu0;
    // One more redraw and two event passes let the paints for the last lines run and be counted.
    frame->liveView().redraw();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    int status = 0;
    // Reaps the unit; its exit status is not used.
    waitpid(child, &status, 0);

    const QString file = uploader.captureFilePath();
    uploader.finished();
    for (qint64 seq = 0; seq < lines; ++seq)
        if (stored[size_t(seq)] > 0) toBuffer.ms.push_back(double(stored[size_t(seq)] - written[seq]) / 1e6);
    // The file must match the regenerated stream byte for byte, line order included.
    QByteArray expected;
    expected.reserve(int(lines * unitLine(0).size()));
    for (qint64 seq = 0; seq < lines; ++seq) expected += unitLine(seq);
    QFile f(file);
    const bool identical = f.open(QIODevice::ReadOnly) && f.readAll() == expected;

    std::printf("stream                       %lld lines of %lld bytes at %d baud (line saturated), %.0f s\n",
                static_cast<long long>(lines), static_cast<long long>(unitLine(0).size()), baud, wall);
    std::printf("windows                      %s, %s\n", qPrintable(windows), tiled ? "tiled" : "default sizes");
    std::printf("lines stored                 %lld of %lld, %lld out of order; file identical to what was sent: %s\n",
                static_cast<long long>(received), static_cast<long long>(lines), static_cast<long long>(outOfOrder),
                identical ? "yes" : "NO");
    std::printf("rows in the buffer           %d shown, capture read %lld rows\n", int(state().Samples.SampleCount),
                static_cast<long long>(frame->liveView().capture().rows()));
    toBuffer.print("write to row in buffer");
    toScroll.print("write to scroll repaint");
    toGraph.print("write to graph repaint");
    std::printf("CPU                          %.3f ms per line, %.1f %% of one core\n",
                received > 0 ? cpu * 1000 / double(received) : 0.0, 100 * cpu / wall);
    if (!rss.empty()) {
        // The seventh sample (70 s in), or the last if the run was shorter; the min and max span
        // from there to the end.
        const size_t firstMinute = std::min(rss.size() - 1, size_t(6));
        const auto [lo, hi] = std::minmax_element(rss.begin() + qsizetype(firstMinute), rss.end());
        std::printf(
            "memory (RSS)                 %.1f MiB after 10 s, %.1f MiB at 1 min, %.1f MiB at the end; after the "
            "first minute %.1f..%.1f MiB (%+.1f %%)\n",
            rss.front(), rss[firstMinute], rss.back(), *lo, *hi, 100 * (*hi - *lo) / *lo);
    }
    ui::destroyStartupForms();
    munmap(written, size_t(lines) * sizeof(qint64));
    ::close(slave);
    ::close(master);
    // Success needs every line stored, in order, and the file identical.
    return identical && received == lines && outOfOrder == 0 ? 0 : 1;
}
