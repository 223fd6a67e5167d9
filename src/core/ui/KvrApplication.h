#pragma once
#include <QApplication>
#include <functional>

namespace kvr::ui {

// Last resort: an exception that escapes a handler is shown in a message box and the program
// goes on. Handlers normally report through guard() below, at their own boundary.
class KvrApplication : public QApplication {
public:
    KvrApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Shows the text of a failure the way the default error dialog does: a message box, or the
// sink a test installed (nullptr restores the message box).
void showError(const QString& text);
void setErrorSink(std::function<void(const QString&)> sink);

// Width a window needs so that the window manager can show its whole title beside its icon and
// buttons.
int titleWidth(const QString& title);
// Fixes a dialog's size at base, widened where its current title would otherwise be cut short.
void fitTitle(QWidget* dialog, QSize base);

// Runs a handler; an exception leaving it is shown and the program goes on.
template <typename F>
void guard(F&& handler);

}  // namespace kvr::ui

#include "core/Error.h"

namespace kvr::ui {
template <typename F>
void guard(F&& handler)
{
    try {
        handler();
    } catch (const kvr::Error& e) {
        showError(e.text());
    } catch (const std::exception& e) {
        showError(QString::fromLocal8Bit(e.what()));
    }
}
}  // namespace kvr::ui
