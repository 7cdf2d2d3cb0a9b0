#pragma once

// The two LFOs (wave screens, rate, intro, sync, retrigger, table positions) and the dual
// filter. A clocked LFO's rate knob puts the value 8 at the middle of its travel.

#include "editor/frontpanel/Zen_GUI_Base.h"
#include "editor/frontpanel/Zen_WaveDisplay.h"

class Zen_Filter_LFO_Panel : public Zen_GUI_Base
{
public:
    Zen_Filter_LFO_Panel (tessel::InstrumentContext&, juce::Component* frontPanel);
    void resized() override;

    LFO_Waveform_Display lfo1Screen, lfo2Screen;
};
