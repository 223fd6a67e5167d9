#include "core/ui/KvrApplication.h"

#include <QMessageBox>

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
    QMessageBox box(QMessageBox::Critical, QStringLiteral("KVR Studio"), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

}  // namespace kvr::ui
