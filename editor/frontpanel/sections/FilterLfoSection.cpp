#include "editor/frontpanel/sections/FilterLfoSection.h"

Zen_Filter_LFO_Panel::Zen_Filter_LFO_Panel (tessel::InstrumentContext& context, juce::Component* frontPanel)
    : Zen_GUI_Base (context, frontPanel),
      lfo1Screen ("LFO1Waveform", context.parameters),
      lfo2Screen ("LFO2Waveform", context.parameters)
{
    addAndMakeVisible (lfo1Screen);
    addAndMakeVisible (lfo2Screen);
}

void Zen_Filter_LFO_Panel::resized()
{
    lfo1Screen.setScreenBounds (displayArea ({ 996, 109 }), designArea (952, 171, 88, 29));
    lfo2Screen.setScreenBounds (displayArea ({ 1107, 109 }), designArea (1063, 171, 89, 29));
}
