#pragma once

// The lockable effect sections: stereo echo (with its link and sync logic), chorus, and
// reverb with its preset chooser (a per-instance setting).

#include "editor/frontpanel/Zen_Lockable_Panel_Base.h"

class Zen_Delay_Panel : public Zen_GUI_Base,
                        public Zen_Lockable_Panel_Base
{
public:
    Zen_Delay_Panel (tessel::InstrumentContext&, juce::Component* frontPanel);
    void resized() override;
};

class Zen_Chorus_Panel : public Zen_GUI_Base,
                         public Zen_Lockable_Panel_Base
{
public:
    Zen_Chorus_Panel (tessel::InstrumentContext&, juce::Component* frontPanel);
    void resized() override;
};

class Zen_Reverb_Panel : public Zen_GUI_Base,
                         public Zen_Lockable_Panel_Base
{
public:
    Zen_Reverb_Panel (tessel::InstrumentContext&, juce::Component* frontPanel);
    void resized() override;
};
