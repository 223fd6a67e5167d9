#include "core/ui/KvrApplication.h"

#include <QFontMetrics>
#include <QMessageBox>

#include "core/Platform.h"

namespace kvr::ui {

KvrApplication::KvrApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool KvrApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const kvr::Error& e) {
        showError(e.text());
    } catch (const std::exception& e) {
        showError(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

namespace {
std::function<void(const QString&)>& sink()
{
    static std::function<void(const QString&)> s;
    return s;
}
}  // namespace

void setErrorSink(std::function<void(const QString&)> s) { sink() = std::move(s); }

void showError(const QString& text)
{
    if (sink()) {
        sink()(text);
        return;
    }
    // A file name in the text is shown as read (a Latin-1 byte as its letter).
    QMessageBox box(QMessageBox::Critical, QStringLiteral("KVR Studio"), platform::fileNameForDisplay(text),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

int titleWidth(const QString& title)
{
    // The window system is given the title with the program's name after it (Qt adds it to
    // every window whose title does not hold it already).
    QString shown = title;
    const QString program = QGuiApplication::applicationDisplayName();
    if (!program.isEmpty() && !shown.contains(program)) shown += QStringLiteral(" \u2014 ") + program;
    // Title bars use a bold face a little larger than the dialogs' own; icon, buttons and
    // frame take about 110 px in the window managers seen here.
    QFont f = QApplication::font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    return QFontMetrics(f).horizontalAdvance(shown) + 110;
}

void fitTitle(QWidget* dialog, QSize base)
{
    dialog->setFixedSize(base.expandedTo(QSize(titleWidth(dialog->windowTitle()), 0)));
}

}  // namespace kvr::ui
