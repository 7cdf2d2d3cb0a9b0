/*
 * Declares three panels that own their controls as plain members on the common front-panel base.
 * Only the expression panel holds more than controls: two Rebinding listeners that move its amount
 * knobs from one parameter to another.
 */
#pragma once

// Envelopes, triggering, voice mode and unison; the velocity and expression destinations
// with the pan mode; volume, octave, hold and the two wheels beside the keyboard.

#include "editor/frontpanel/Zen_GUI_Base.h"
#include "editor/frontpanel/sections/PanelControls.h"

class Zen_Env_Panel : public Zen_GUI_Base
{
public:
    Zen_Env_Panel (tessel::InstrumentContext&, juce::Component* frontPanel);
    void resized() override;

    Zen_GUI_Helpers::Env_Repeat_Display triggering;
    Zen_Knob repeatRate, gateTime;
    Zen_GUI_Helpers::Polyphony_Display voiceMode;
    // resized() pairs these five knobs by position with the five of the next line, so adding one
    // to either group means changing its arrays and loop too.
    Zen_Knob envToFilter, ampAttack, ampDecay, ampSustain, ampRelease;
    Zen_Knob filterDelay, filterAttack, filterDecay, filterSustain, filterRelease;
    Zen_GUI_Helpers::Unison_Mode_Display unisonMode;
    Zen_Knob unisonDetune, unisonSpread;
    Zen_GUI_Helpers::Glide_Spread_Switch glideSpread;
    Zen_GUI_Helpers::Env_Source_Switch filterEnvSource;
};

class Zen_Expression_Panel : public Zen_GUI_Base
{
public:
    Zen_Expression_Panel (tessel::InstrumentContext&, juce::Component* frontPanel);
    void resized() override;

    Zen_GUI_Helpers::Velocity_Dest_Display velocityDestination;
    Zen_Knob velocityAmount;
    Zen_GUI_Helpers::Expression_Dest_Display expressionDestination;
    Zen_Knob expressionAmount;
    Zen_GUI_Helpers::Pan_Mode_Display panMode;
    Zen_Knob panSpread;

private:
    // Keep these last: members are destroyed in reverse order, so the callbacks end before the
    // knobs they use are gone.
    tessel::Rebinding expression, velocity;
};

class Zen_Performance_Panel : public Zen_GUI_Base
{
public:
    Zen_Performance_Panel (tessel::InstrumentContext&, juce::Component* frontPanel);
    void resized() override;

    Zen_Knob volume;
    Zen_GUI_Helpers::Hold_Switch hold;
    Zen_GUI_Helpers::Octave_Shift_Switch octaveShift;
    Zen_GUI_Helpers::Bend_Wheel pitchBend;
    Zen_GUI_Helpers::Mod_Wheel_Slider modWheel;
};
