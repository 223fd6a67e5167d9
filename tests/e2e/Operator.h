#pragma once
// The operator's hands: mouse clicks, drags, wheel turns and key presses delivered through the
// window system (as the X server hands them to the program), so a window that a modal dialog
// blocks ignores them just as it would for a person.
#define QTEST_QPA_MOUSE_HANDLING
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

namespace kvr::e2e {

// Waits, with the event loop turning, until `done` holds or `ms` have passed.
bool waitFor(const std::function<bool()>& done, int ms = 5000);
// Lets posted events and deferred deletions run.
void settle(int ms = 0);

void click(QWidget* w, QPoint pos = {}, Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers mods = Qt::NoModifier);
void drag(QWidget* w, QPoint from, QPoint to, Qt::MouseButton button, Qt::KeyboardModifiers mods = Qt::NoModifier);
void wheel(QWidget* w, QPoint pos, int steps);
// Keys go to the window that has the keyboard focus, as typing does, or to `window`.
void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier, QWindow* window = nullptr);
void type(const QString& text, QWindow* window = nullptr);

// Opens a menu of the bar by a click on its title, then clicks the items of `path` in turn
// (sub-menus open on their click).
void chooseMenu(QMenuBar* bar, const QStringList& path);
// Clicks the items of `path` in a popup menu that is showing.
void chooseInPopup(QMenu* menu, const QStringList& path);
// The popup menu that shows now, if any.
QMenu* shownPopup();

// With KVR_SCREENSHOT_DIR set, the whole screen as the operator sees it, window manager's frames
// included, saved there as NAME.png (for a person to look at); nothing otherwise.
void screenshot(const QString& name);

// The window that currently blocks the others, if any.
QWidget* modal();

// Answers the next modal dialog that `pred` accepts, as soon as it shows, with `answer` (run
// inside the dialog's own event loop). Used around an action whose dialog blocks.
class ModalAnswer : public QObject {
public:
    ModalAnswer(std::function<bool(QWidget*)> pred, std::function<void(QWidget*)> answer);
    bool answered() const { return answered_; }

private:
    QTimer poll_;
    bool answered_ = false;
};

// Runs `act` once, as soon as `cond` holds, from whichever event loop is turning then (a modal
// dialog's, or a wait inside a handler). Steps of a workflow whose actions block are chained so.
class When : public QObject {
public:
    When(std::function<bool()> cond, std::function<void()> act);
    bool done() const { return done_; }

private:
    QTimer poll_;
    bool done_ = false;
};

// The file dialog's answer: the name typed into its name field, then Enter.
std::function<void(QWidget*)> typeFileName(const QString& path);
bool isFileDialog(QWidget* w);

}  // namespace kvr::e2e
