#pragma once

// The arpeggiator and chord-memory sections, both lockable, without an on/off LED.

#include "editor/frontpanel/Zen_Lockable_Panel_Base.h"

class Zen_Arp_Panel : public Zen_GUI_Base,
                      public Zen_Lockable_Panel_Base
{
public:
    Zen_Arp_Panel (tessel::InstrumentContext&, juce::Component* frontPanel);
    void resized() override;
};

class Zen_Chord_Panel : public Zen_GUI_Base,
                        public Zen_Lockable_Panel_Base
{
public:
    Zen_Chord_Panel (tessel::InstrumentContext&, juce::Component* frontPanel);
    void resized() override;
};
