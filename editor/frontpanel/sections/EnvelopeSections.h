#pragma once

// Envelopes, triggering, voice mode and unison; the velocity and expression destinations
// with the pan mode; volume, octave, hold and the two wheels beside the keyboard.

#include "editor/frontpanel/Zen_GUI_Base.h"

class Zen_Env_Panel : public Zen_GUI_Base
{
public:
    Zen_Env_Panel (tessel::InstrumentContext&, juce::Component* frontPanel);
    void resized() override;
};

class Zen_Expression_Panel : public Zen_GUI_Base
{
public:
    Zen_Expression_Panel (tessel::InstrumentContext&, juce::Component* frontPanel);
    void resized() override;
};

class Zen_Performance_Panel : public Zen_GUI_Base
{
public:
    Zen_Performance_Panel (tessel::InstrumentContext&, juce::Component* frontPanel);
    void resized() override;
};
