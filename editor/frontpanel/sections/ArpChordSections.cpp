#include "editor/frontpanel/sections/ArpChordSections.h"

#include "processor/model/settings/SettingsIds.h"

namespace ids = tessel::settings::ids;

Zen_Arp_Panel::Zen_Arp_Panel (tessel::InstrumentContext& context, juce::Component* frontPanel)
    : Zen_GUI_Base (context, frontPanel), Zen_Lockable_Panel_Base (this, ids::arpLock, {})
{
}

void Zen_Arp_Panel::resized()
{
    placeLockButtons ({}, { 367, 765 });
}

Zen_Chord_Panel::Zen_Chord_Panel (tessel::InstrumentContext& context, juce::Component* frontPanel)
    : Zen_GUI_Base (context, frontPanel), Zen_Lockable_Panel_Base (this, ids::chordLock, {})
{
}

void Zen_Chord_Panel::resized()
{
    placeLockButtons ({}, { 585, 765 });
}
