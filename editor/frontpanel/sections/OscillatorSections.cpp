#include "editor/frontpanel/sections/OscillatorSections.h"

Zen_Osc_Panel::Zen_Osc_Panel (tessel::InstrumentContext& context, juce::Component* frontPanel)
    : Zen_GUI_Base (context, frontPanel),
      osc1Screen ("Osc1Waveform", context.parameters),
      osc2Screen ("Osc2Waveform", context.parameters)
{
    addAndMakeVisible (osc1Screen);
    addAndMakeVisible (osc2Screen);
}

void Zen_Osc_Panel::resized()
{
    osc1Screen.setScreenBounds (displayArea ({ 107, 109 }), designArea (63, 171, 88, 29));
    osc2Screen.setScreenBounds (displayArea ({ 217, 109 }), designArea (174, 171, 88, 29));
}

Zen_Mod_Glide_Mix_Panel::Zen_Mod_Glide_Mix_Panel (tessel::InstrumentContext& context, juce::Component* frontPanel)
    : Zen_GUI_Base (context, frontPanel)
{
}

void Zen_Mod_Glide_Mix_Panel::resized() {}

Zen_Aux_Pitch_Mod_Panel::Zen_Aux_Pitch_Mod_Panel (tessel::InstrumentContext& context, juce::Component* frontPanel)
    : Zen_GUI_Base (context, frontPanel)
{
}

void Zen_Aux_Pitch_Mod_Panel::resized() {}
