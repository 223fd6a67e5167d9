#pragma once
#include <QList>
#include <QString>
#include <array>

#include "core/SampleBuffer.h"

namespace kvr {

// The channel choice of one display window: DataNumberArray[k] is k while channel slot k is
// shown and ChannelSlots (no channel) while it is not. The window's mask in ActionFlags
// mirrors it bit by bit.
struct ChannelChoice {
    std::array<qint32, ChannelSlots> DataNumberArray;

    ChannelChoice() { clear(); }
    void clear() { DataNumberArray.fill(ChannelSlots); }
    bool isOn(int slot) const { return DataNumberArray[size_t(slot)] < ChannelSlots; }
    // Switches slot on or off and keeps its bit in mask in step; returns the new state.
    bool toggle(int slot, qint32& mask);
    // Shown slots in ascending order, whatever order they were switched on in.
    QList<int> ticked() const;
};

constexpr qint32 maskBit(int slot) { return qint32(quint32(1) << slot); }

// "caption;unit" of a channel slot; empty for a slot the channel tables do not reach
// (entries 1, 11 and 21 stay enabled without a channel behind them).
QString channelTitle(int slot);

}  // namespace kvr
