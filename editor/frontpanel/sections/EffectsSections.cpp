#include "editor/frontpanel/sections/EffectsSections.h"

#include "processor/model/settings/SettingsIds.h"

namespace ids = tessel::settings::ids;

Zen_Delay_Panel::Zen_Delay_Panel (tessel::InstrumentContext& context, juce::Component* frontPanel)
    : Zen_GUI_Base (context, frontPanel), Zen_Lockable_Panel_Base (this, ids::delayLock, "DelayState")
{
}

void Zen_Delay_Panel::resized()
{
    placeLockButtons ({ 2220, 33 }, { 2519, 34 });
}

Zen_Chorus_Panel::Zen_Chorus_Panel (tessel::InstrumentContext& context, juce::Component* frontPanel)
    : Zen_GUI_Base (context, frontPanel), Zen_Lockable_Panel_Base (this, ids::chorusLock, "ChorusState")
{
}

void Zen_Chorus_Panel::resized()
{
    placeLockButtons ({ 2105, 33 }, { 2198, 33 });
}

Zen_Reverb_Panel::Zen_Reverb_Panel (tessel::InstrumentContext& context, juce::Component* frontPanel)
    : Zen_GUI_Base (context, frontPanel), Zen_Lockable_Panel_Base (this, ids::reverbLock, "ReverbState")
{
}

void Zen_Reverb_Panel::resized()
{
    placeLockButtons ({ 2106, 764 }, { 2525, 764 });
}
