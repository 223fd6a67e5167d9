/*
 * toggle() flips a slot between its own index and the ChannelSlots mark and keeps the mask bit in
 * step. channelTitle() reads the captions and units from the shared state.
 */
#include "displays/ChannelChoice.h"

#include "core/AppState.h"

namespace kvr {

bool ChannelChoice::toggle(int slot, qint32& mask)
{
    const bool on = !isOn(slot);
    DataNumberArray[size_t(slot)] = on ? slot : ChannelSlots;
    mask = on ? (mask | maskBit(slot)) : (mask & ~maskBit(slot));
    return on;
}

QList<int> ChannelChoice::ticked() const
{
    QList<int> slots;
    for (int s = 0; s < ChannelSlots; ++s)
        if (isOn(s)) slots.append(s);
    return slots;
}

QString channelTitle(int slot)
{
    const auto& s = state();
    // A slot beyond the names gives an empty title. A slot with a name but no unit gives "name;".
    if (slot < 0 || slot >= s.ChannelNames.size()) return QString();
    const QString unit = slot < s.ChannelUnits.size() ? s.ChannelUnits[slot] : QString();
    return s.ChannelNames[slot] + QLatin1Char(';') + unit;
}

}  // namespace kvr
