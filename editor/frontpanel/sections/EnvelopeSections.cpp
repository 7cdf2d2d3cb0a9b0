#include "editor/frontpanel/sections/EnvelopeSections.h"

Zen_Env_Panel::Zen_Env_Panel (tessel::InstrumentContext& context, juce::Component* frontPanel)
    : Zen_GUI_Base (context, frontPanel)
{
}

void Zen_Env_Panel::resized() {}

Zen_Expression_Panel::Zen_Expression_Panel (tessel::InstrumentContext& context, juce::Component* frontPanel)
    : Zen_GUI_Base (context, frontPanel)
{
}

void Zen_Expression_Panel::resized() {}

Zen_Performance_Panel::Zen_Performance_Panel (tessel::InstrumentContext& context, juce::Component* frontPanel)
    : Zen_GUI_Base (context, frontPanel)
{
}

void Zen_Performance_Panel::resized() {}
