#pragma once
#include <QAction>
#include <QMenu>
#include <QWidget>
#include <array>

#include "core/ui/DisplayWindow.h"
#include "displays/ChannelChoice.h"

namespace kvr::ui {

// What the scroll and graph windows share: the thirty channel entries Action1 ... Action30 in
// the right-click lists "Sensor List 1" to "Sensor List 3", the window's channel choice and
// its screen number, and the opening steps after placement.
class SensorWindow : public QWidget, public DisplayWindow {
    Q_OBJECT
public:
    explicit SensorWindow(QWidget* parent = nullptr);

    // Entry k, 1..30, standing for channel slot k - 1.
    QAction* Action(int k) const { return actions_[size_t(k - 1)]; }
    QMenu* PopupActionBar1 = nullptr;
    QMenu* SensorList11 = nullptr;
    QMenu* SensorList21 = nullptr;
    QMenu* SensorList31 = nullptr;
    // "Flags": the quality flags of the shown channels (checked: shown), stored with the window.
    QAction* ShowFlags1 = nullptr;
    bool flagsShown() const;
    // Checks or clears the entry and shows or hides the flags.
    void setFlagsShown(bool shown);

    const std::array<qint32, ChannelSlots>& DataNumberArray() const { return choice_.DataNumberArray; }
    qint32 DataUpdateFlag = 0;
    int ScreenNumber = 0;
    // ActionFlags[ScreenNumber - 1]
    qint32 mask() const;

    // Action1Execute ... Action30Execute: switches channel k - 1 on or off, then rebuilds.
    void ActionExecute(int k);

    // Steps 3 to 8 of an open action: screen number, own mask entry, entry captions and list
    // visibility, the channels of mask `channels`, then PendingLayout.ActionFlag back to 0. A
    // rebuild that fails does not stop the others; the first failure is raised at the end.
    void startUp(qint32 channels);
    // The channel entries captioned and shown for the buffer's channel list.
    void labelChannels();
    // Rows were added to the buffer (a live capture): the window shows them as it shows the
    // buffer after a read. Cheap enough for ten times a second; lets no messages run.
    virtual void followBuffer() = 0;

protected:
    void FormShow();
    virtual void RebuildDisplay() = 0;
    // Called once after the restored channels are on, so a restore of n channels draws once.
    virtual void restoreFinished() {}
    // The "Flags" entry changed: the window shows or hides its flags.
    virtual void flagsToggled() = 0;
    bool restoring() const { return restoring_; }
    const ChannelChoice& choice() const { return choice_; }
    void popup(QWidget* from, const QPoint& pos);

private:
    qint32& maskRef();
    std::array<QAction*, ChannelSlots> actions_{};
    ChannelChoice choice_;
    bool restoring_ = false;
};

// Captions a channel entry as channel k's caption + " ;" + unit, and makes it visible and
// enabled.
void LabelChannelAction(QAction* action, int k);

}  // namespace kvr::ui
