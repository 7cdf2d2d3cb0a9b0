#pragma once

// The lockable effect sections: stereo echo (with its link and sync logic), chorus, and
// reverb with its preset chooser (a per-instance setting).

#include "editor/frontpanel/Zen_Lockable_Panel_Base.h"
#include "editor/frontpanel/sections/PanelControls.h"

class Zen_Delay_Panel : public Zen_GUI_Base,
                        public Zen_Lockable_Panel_Base
{
public:
    Zen_Delay_Panel (tessel::InstrumentContext&, juce::Component* frontPanel);
    void resized() override;

    // While linked, moving either knob of a left/right pair moves the other.
    void setLink (bool linked);
    bool isLinkOn() const noexcept { return isLinked; }

    std::unique_ptr<Zen_Button> sync, crossfeed, link;
    Zen_Knob ducking, lengthLeft, lengthRight, highpass, feedbackLeft, feedbackRight, lowpass, mixLeft, mixRight;

private:
    bool isLinked = false;
    tessel::Rebinding linkListener, syncListener;
};

class Zen_Chorus_Panel : public Zen_GUI_Base,
                         public Zen_Lockable_Panel_Base
{
public:
    Zen_Chorus_Panel (tessel::InstrumentContext&, juce::Component* frontPanel);
    void resized() override;

    Zen_Knob depth, rate, level;
    Zen_GUI_Helpers::Chorus_Mode_Switch mode;
};

// The reverb preset chooser: five presets, not a parameter (the choice is kept in the
// per-instance settings as "reverbPreset", 0..4).
class Zen_ReverbPresetDisplay : public Zen_Display
{
public:
    Zen_ReverbPresetDisplay();
    void buildMenu() override;
    // Not a parameter: nothing for a controller to learn.
    void setMidiCCManager (tessel::MidiCCManager*) override {}
};

class Zen_Reverb_Panel : public Zen_GUI_Base,
                         public Zen_Lockable_Panel_Base
{
public:
    Zen_Reverb_Panel (tessel::InstrumentContext&, juce::Component* frontPanel);
    void resized() override;

    Zen_Knob preDelay, size, decay;
    Zen_ReverbPresetDisplay preset;
    Zen_Knob modRate, modDepth, damping, mix;
};
