/*
 * Simulated operator input and the waits between steps. Mouse and keys go through QTest to the
 * top-level QWindow at window coordinates, so they take the window system's path. Each action then
 * processes pending events. waitFor and settle turn the event loop and flush deferred deletes.
 * ModalAnswer and When poll every 20 ms from a timer. Timers also fire inside a dialog's own event
 * loop, so a dialog opened by a key press is answered while that key call still waits.
 */
#include "Operator.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QWheelEvent>
#include <QWindow>
#include <cstdio>
#include "core/ui/FileChooser.h"

namespace kvr::e2e {

namespace {
QWindow* windowOf(QWidget* w)
{
    QWidget* top = w->window();
    // winId() creates the native window, so a widget not yet shown still has a window handle.
    if (!top->windowHandle()) top->winId();
    return top->windowHandle();
}
QPoint inWindow(QWidget* w, QPoint pos)
{
    QWindow* win = windowOf(w);
    // A null point means the widget's centre; widget coordinates go to global and then to the
    // window's.
    return win->mapFromGlobal(w->mapToGlobal(pos.isNull() ? w->rect().center() : pos));
}
}  // namespace

bool waitFor(const std::function<bool()>& done, int ms)
{
    // done is checked before each turn, so an already true condition returns true at once even for
    // ms 0.
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qSleep(2);
    }
    return true;
}

void settle(int ms)
{
    QDeadlineTimer deadline(ms);
    do {
        // deleteLater objects are flushed on each pass; the do-while makes at least one pass even
        // when ms is 0.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (!deadline.hasExpired());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void click(QWidget* w, QPoint pos, Qt::MouseButton button, Qt::KeyboardModifiers mods)
{
    // A radio button or check box takes clicks on its indicator and text only.
    if (pos.isNull() && (qobject_cast<QRadioButton*>(w) || qobject_cast<QCheckBox*>(w)))
        pos = QPoint(qMin(8, w->width() / 2), w->height() / 2);
    QTest::mouseClick(windowOf(w), button, mods, inWindow(w, pos));
    QCoreApplication::processEvents();
}

void drag(QWidget* w, QPoint from, QPoint to, Qt::MouseButton button, Qt::KeyboardModifiers mods)
{
    QWindow* win = windowOf(w);
    QTest::mousePress(win, button, mods, inWindow(w, from));
    for (int i = 1; i <= 5; ++i) {
        // Five moves: from (0,0) to (50,0) the pointer passes 10, 20, 30, 40, 50.
        const QPoint p = from + (to - from) * i / 5;
        QTest::mouseMove(win, inWindow(w, p));
        QCoreApplication::processEvents();
    }
    QTest::mouseRelease(win, button, mods, inWindow(w, to));
    QCoreApplication::processEvents();
}

void wheel(QWidget* w, QPoint pos, int steps)
{
    // No window-system helper for the wheel in the test library: the event goes to the widget
    // under the pointer, as the window delivers it.
    const QPointF local(pos);
    // Each step is 120 units of angle delta, one usual wheel notch.
    QWheelEvent e(local, QPointF(w->mapToGlobal(pos)), QPoint(), QPoint(0, 120 * steps), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
    QCoreApplication::processEvents();
}

void key(int k, Qt::KeyboardModifiers mods, QWindow* window)
{
    QWindow* win = window ? window : QGuiApplication::focusWindow();
    // With no given window and no focus window, the key is dropped.
    if (!win) return;
    QTest::keyClick(win, Qt::Key(k), mods);
    QCoreApplication::processEvents();
}

void type(const QString& text, QWindow* window)
{
    for (QChar c : text) {
        // The focus window is read again for each character, since a key may move it.
        QWindow* win = window ? window : QGuiApplication::focusWindow();
        if (!win) return;
        QTest::keyClick(win, c.toLatin1());
    }
    QCoreApplication::processEvents();
}

QMenu* shownPopup() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

namespace {
QAction* actionNamed(QWidget* menu, const QString& text)
{
    for (QAction* a : menu->actions()) {
        QString t = a->text();
        t.remove(QLatin1Char('&'));
        // Ampersands are stripped so "&File" matches "File"; hidden actions are skipped and the
        // first match wins.
        if (t == text && a->isVisible()) return a;
    }
    return nullptr;
}
}  // namespace

void chooseInPopup(QMenu* menu, const QStringList& path)
{
    for (const QString& step : path) {
        if (!menu) throw std::runtime_error("no menu shows for " + step.toStdString());
        QAction* a = actionNamed(menu, step);
        if (!a) throw std::runtime_error("no item \"" + step.toStdString() + "\"");
        // Hovering first, as a hand does: the item highlights and a sub-menu opens.
        QTest::mouseMove(windowOf(menu), inWindow(menu, menu->actionGeometry(a).center()));
        QCoreApplication::processEvents();
        click(menu, menu->actionGeometry(a).center());
        // After an item with a sub-menu, the next step looks in that sub-menu; after a plain item,
        // the menu becomes null, so any further step throws.
        if (QMenu* sub = a->menu()) {
            waitFor([&] { return sub->isVisible(); }, 3000);
            menu = sub;
        } else {
            menu = nullptr;
        }
    }
    settle();
}

void chooseMenu(QMenuBar* bar, const QStringList& path)
{
    QAction* top = actionNamed(bar, path.first());
    if (!top) throw std::runtime_error("no menu \"" + path.first().toStdString() + "\"");
    click(bar, bar->actionGeometry(top).center());
    // A one-step path just clicks the bar item.
    if (path.size() == 1) {
        settle();
        return;
    }
    QMenu* menu = top->menu();
    if (!menu || !waitFor([&] { return menu->isVisible(); }, 3000))
        throw std::runtime_error("menu \"" + path.first().toStdString() + "\" did not open");
    chooseInPopup(menu, path.mid(1));
}

void screenshot(const QString& name)
{
    const QString dir = qEnvironmentVariable("KVR_SCREENSHOT_DIR");
    // Without the variable set, no picture is taken; grabWindow(0) takes the whole screen.
    if (dir.isEmpty()) return;
    settle(100);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        screen->grabWindow(0).save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

QWidget* modal() { return QApplication::activeModalWidget(); }

ModalAnswer::ModalAnswer(std::function<bool(QWidget*)> pred, std::function<void(QWidget*)> answer)
{
    poll_.setInterval(20);
    QObject::connect(&poll_, &QTimer::timeout, this, [this, pred, answer] {
        QWidget* w = modal();
        // Only the first matching visible modal is answered, since the timer stops on the match.
        if (!w || !w->isVisible() || !pred(w)) return;
        poll_.stop();
        // As a hand would: once the dialog is on the screen and has the keyboard.
        waitFor([&] { return w->windowHandle() && w->windowHandle()->isExposed(); }, 3000);
        waitFor([&] { return QGuiApplication::focusWindow() == w->windowHandle(); }, 3000);
        // answered_ is set before answer runs, so waits on answered() can end while the answer is
        // still at work.
        answered_ = true;
        answer(w);
    });
    poll_.start();
}

When::When(std::function<bool()> cond, std::function<void()> act)
{
    poll_.setInterval(20);
    QObject::connect(&poll_, &QTimer::timeout, this, [this, cond, act] {
        if (!cond()) return;
        poll_.stop();
        done_ = true;
        act();
    });
    poll_.start();
}

bool isFileDialog(QWidget* w) { return qobject_cast<kvr::ui::FileChooser*>(w) != nullptr; }

std::function<void(QWidget*)> typeFileName(const QString& path)
{
    return [path](QWidget* dialog) {
        auto* fileDialog = static_cast<kvr::ui::FileChooser*>(dialog);
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // Without a name field, the dialog is rejected so no modal stays behind.
        if (!edit) {
            fileDialog->reject();
            return;
        }
        // Typed into the dialog's own window: the window manager may still be handing it the
        // keyboard focus.
        waitFor([&] { return QGuiApplication::focusWindow() == dialog->windowHandle(); }, 3000);
        edit->setFocus();
        edit->selectAll();
        type(path, dialog->windowHandle());
        key(Qt::Key_Return, Qt::NoModifier, dialog->windowHandle());
        // The dialog hiding within 5 s counts as the name having been taken.
        if (waitFor([&] { return !dialog->isVisible(); }, 5000)) return;
        // A dialog left open would block the run for good: say so, and answer it directly.
        std::fprintf(stderr, "The open dialog took no keys; its name field is filled directly.\n");
        edit->setText(path);
        // accept is called through the meta-object by its name.
        QMetaObject::invokeMethod(fileDialog, "accept");
    };
}

}  // namespace kvr::e2e
