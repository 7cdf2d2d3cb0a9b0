#pragma once

// The sound sources and their modulation: the oscillators with their wave screens, the
// glide, bend, mix and controller-destination section, and the auxiliary and pitch
// modulation section.

#include "editor/frontpanel/Zen_GUI_Base.h"
#include "editor/frontpanel/Zen_WaveDisplay.h"

class Zen_Osc_Panel : public Zen_GUI_Base
{
public:
    Zen_Osc_Panel (tessel::InstrumentContext&, juce::Component* frontPanel);
    void paint (juce::Graphics&) override {}
    void resized() override;

    Osc_Waveform_Display osc1Screen, osc2Screen;
};

class Zen_Mod_Glide_Mix_Panel : public Zen_GUI_Base
{
public:
    Zen_Mod_Glide_Mix_Panel (tessel::InstrumentContext&, juce::Component* frontPanel);
    void resized() override;
};

class Zen_Aux_Pitch_Mod_Panel : public Zen_GUI_Base
{
public:
    Zen_Aux_Pitch_Mod_Panel (tessel::InstrumentContext&, juce::Component* frontPanel);
    void resized() override;
};
