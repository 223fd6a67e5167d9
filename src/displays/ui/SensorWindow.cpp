/*
 * Builds the right-click channel menu that the scroll and graph windows share, and turns its
 * entries into channel toggles. Each checkable entry goes into one of three Sensor List menus, ten
 * to a list. Triggering an entry flips that slot in choice_ and in this window's element of
 * state().ActionFlags, then calls the subclass's RebuildDisplay. startUp must run once after
 * placement: it takes the next screen number, appends the window's mask entry, captions the
 * entries from the channel names and replays the requested channels.
 */
#include "displays/ui/SensorWindow.h"

#include <QScopeGuard>

#include "core/AppState.h"
#include "core/ui/KvrApplication.h"

namespace kvr::ui {

SensorWindow::SensorWindow(QWidget* parent) : QWidget(parent)
{
    PopupActionBar1 = new QMenu(this);
    PopupActionBar1->setObjectName(QStringLiteral("PopupActionBar1"));
    QMenu* lists[3];
    for (int l = 0; l < 3; ++l) {
        lists[l] = PopupActionBar1->addMenu(QStringLiteral("Sensor List %1").arg(l + 1));
        lists[l]->setObjectName(QStringLiteral("SensorList%11").arg(l + 1));
    }
    SensorList11 = lists[0];
    SensorList21 = lists[1];
    SensorList31 = lists[2];

    for (int k = 1; k <= ChannelSlots; ++k) {
        auto* a = new QAction(QStringLiteral("Action%1").arg(k), this);
        a->setObjectName(QStringLiteral("Action%1").arg(k));
        a->setCheckable(true);
        // Entries 1, 11 and 21 head their lists in the form; the rest wait for a channel.
        const bool head = k % 10 == 1;
        a->setVisible(head);
        a->setEnabled(head);
        connect(a, &QAction::triggered, this, [this, k] { guard([this, k] { ActionExecute(k); }); });
        // (k - 1) / 10 sends entries 1 to 10 to list 0, 11 to 20 to list 1, and 21 and up to list
        // 2.
        lists[(k - 1) / 10]->addAction(a);
        actions_[size_t(k - 1)] = a;
    }
    ShowFlags1 = PopupActionBar1->addAction(QStringLiteral("&Flags"));
    ShowFlags1->setObjectName(QStringLiteral("ShowFlags1"));
    ShowFlags1->setStatusTip(QStringLiteral("Quality flags of suspect and failed samples"));
    ShowFlags1->setCheckable(true);
    // Flags start shown; openScrollWindow applies a stored layout's setting later.
    ShowFlags1->setChecked(true);
    connect(ShowFlags1, &QAction::toggled, this, [this] { guard([this] { flagsToggled(); }); });
    FormShow();
}

bool SensorWindow::flagsShown() const { return ShowFlags1->isChecked(); }

void SensorWindow::setFlagsShown(bool shown) { ShowFlags1->setChecked(shown); }

void SensorWindow::FormShow()
{
    choice_.clear();
    DataUpdateFlag = 0;
}

qint32& SensorWindow::maskRef()
{
    auto& flags = state().ActionFlags;
    const int i = ScreenNumber - 1;
    // Before startUp, ScreenNumber is 0, so every window not yet numbered shares the one static
    // int below.
    if (i >= 0 && i < flags.size()) return flags[i];
    static qint32 detached;  // only before the open action has numbered the window
    return detached;
}

qint32 SensorWindow::mask() const { return const_cast<SensorWindow*>(this)->maskRef(); }

void SensorWindow::ActionExecute(int k)
{
    if (k < 1 || k > ChannelSlots) return;
    // toggle updates both the choice and the mask entry, and returns whether the slot is now on;
    // the entry's check mark follows it.
    const bool on = choice_.toggle(k - 1, maskRef());
    Action(k)->setChecked(on);
    RebuildDisplay();
}

void SensorWindow::labelChannels()
{
    // Lists 2 and 3 stay hidden until a channel reaches them. Slot 10 is entry 11, the head of
    // list 2, so twelve channel names show list 2 and hide list 3.
    SensorList21->menuAction()->setVisible(false);
    SensorList31->menuAction()->setVisible(false);
    const int labelled = qMin<int>(int(state().ChannelNames.size()), ChannelSlots);
    for (int k = 0; k < labelled; ++k) {
        LabelChannelAction(Action(k + 1), k);
        if (k == 10) SensorList21->menuAction()->setVisible(true);
        if (k == 20) SensorList31->menuAction()->setVisible(true);
    }
    // Another family's channels beyond this list are not offered (the lists' heads stay, as
    // in a new window).
    for (int k = labelled; k < ChannelSlots; ++k)
        if (k % 10 != 0) Action(k + 1)->setVisible(false);
}

void SensorWindow::startUp(qint32 channels)
{
    auto& s = state();
    // The guard resets PendingLayout.ActionFlag on every exit, including a rethrown failure.
    const auto clearPending = qScopeGuard([] { state().PendingLayout.ActionFlag = 0; });

    // Counting up from the shared counter, the appended element is the one maskRef reads at
    // ScreenNumber - 1.
    ScreenNumber = ++s.ScreenCounter;
    s.ActionFlags.append(0);

    labelChannels();

    std::exception_ptr failure;
    bool any = false;
    // The window is not painted between the rebuilds of a restore: nobody sees those states.
    restoring_ = true;
    const bool updates = updatesEnabled();
    // Painting is switched off for the replay and then put back as it was, rather than switched
    // on.
    setUpdatesEnabled(false);
    for (int bit = 0; bit < ChannelSlots; ++bit) {
        // Like an action, an entry runs only while it is enabled.
        if (!(channels & maskBit(bit)) || !Action(bit + 1)->isEnabled()) continue;
        any = true;
        try {
            ActionExecute(bit + 1);
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    restoring_ = false;
    setUpdatesEnabled(updates);
    // restoreFinished runs only when at least one channel was replayed, and before any failure is
    // rethrown.
    if (any) restoreFinished();
    if (failure) std::rethrow_exception(failure);
}

void SensorWindow::popup(QWidget* from, const QPoint& pos) { PopupActionBar1->popup(from->mapToGlobal(pos)); }

void LabelChannelAction(QAction* action, int k)
{
    const auto& s = state();
    const QString caption = k < s.ChannelNames.size() ? s.ChannelNames[k] : QString();
    const QString unit = k < s.ChannelUnits.size() ? s.ChannelUnits[k] : QString();
    // An index past the name or unit list gives an empty part, so the caption is never missing its
    // " ;".
    action->setText(caption + QStringLiteral(" ;") + unit);
    action->setVisible(true);
    action->setEnabled(true);
}

}  // namespace kvr::ui
