/*
 * Declares two panels that combine the common front-panel base with the lockable base and own
 * their controls as plain members, so the controls live exactly as long as their panel.
 */
#pragma once

// The arpeggiator and chord-memory sections, both lockable, without an on/off LED.

#include "editor/frontpanel/Zen_Lockable_Panel_Base.h"
#include "editor/frontpanel/sections/PanelControls.h"

class Zen_Arp_Panel : public Zen_GUI_Base,
                      public Zen_Lockable_Panel_Base
{
public:
    Zen_Arp_Panel (tessel::InstrumentContext&, juce::Component* frontPanel);
    void resized() override;

    // Members are constructed in this order, so keep the constructor's initialiser list in step
    // with it.
    Zen_GUI_Helpers::Arp_Mode_Display mode;
    Zen_GUI_Helpers::Arp_Mode_Switch order;
    Zen_GUI_Helpers::Arp_Octave_Mode octaveDirection;
    Zen_GUI_Helpers::Arp_Octave_Range_Button octaveMinus1, octavePlus1, octavePlus2;
    Zen_Knob rate;
};

class Zen_Chord_Panel : public Zen_GUI_Base,
                        public Zen_Lockable_Panel_Base
{
public:
    Zen_Chord_Panel (tessel::InstrumentContext&, juce::Component* frontPanel);
    void resized() override;

    Zen_GUI_Helpers::Chord_Switch memory;
    Zen_GUI_Helpers::Chord_Mode_Button mode;
    Zen_GUI_Helpers::Chord_Key_Display key;
};
