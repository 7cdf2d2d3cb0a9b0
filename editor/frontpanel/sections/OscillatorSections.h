#pragma once

// The sound sources and their modulation: the oscillators with their wave screens, the
// glide, bend, mix and controller-destination section, and the auxiliary and pitch
// modulation section. The pulse-width knobs follow their oscillator's waveform (table
// position for the wavetable), the controller amount knobs their chosen destination.

#include "editor/frontpanel/Zen_GUI_Base.h"
#include "editor/frontpanel/Zen_WaveDisplay.h"
#include "editor/frontpanel/sections/PanelControls.h"

class Zen_Osc_Panel : public Zen_GUI_Base
{
public:
    Zen_Osc_Panel (tessel::InstrumentContext&, juce::Component* frontPanel);
    void paint (juce::Graphics&) override {}
    void resized() override;

    // Whole semitones (multiples of 100 cents, rounded down) while the stepped-tuning
    // modifier is held.
    class Detune_Knob : public Zen_Knob
    {
    public:
        Detune_Knob (const juce::String& id, tessel::ParameterTree& t);
        double snapValue (double attemptedValue, juce::Slider::DragMode) override;
    };

    Zen_Knob pulseWidth1;
    Osc_Waveform_Display osc1Screen;
    Zen_Knob pulseWidth2;
    Osc_Waveform_Display osc2Screen;
    Zen_Knob lfoToTable1;
    Zen_GUI_Helpers::LFO_Source_Switch lfoToTable1Source;
    Zen_Knob lfoToTable2;
    Zen_GUI_Helpers::LFO_Source_Switch lfoToTable2Source;
    Zen_Knob osc2Octave;
    Detune_Knob osc2Detune;

private:
    tessel::Rebinding waveform1, waveform2;
};

class Zen_Mod_Glide_Mix_Panel : public Zen_GUI_Base
{
public:
    Zen_Mod_Glide_Mix_Panel (tessel::InstrumentContext&, juce::Component* frontPanel);
    void resized() override;

    Zen_GUI_Helpers::Bend_Range_Display bendUp, bendDown;
    Zen_GUI_Helpers::Glide_Type_Display glideType;
    Zen_Knob glideTime, oscMix, noiseMix;
    Zen_GUI_Helpers::Ring_Mod_Switch ringMod;
    Zen_GUI_Helpers::Noise_Type_Switch noiseType;
    Zen_GUI_Helpers::Mod_Wheel_Destination modWheelDestination;
    Zen_Knob modWheelAmount;
    Zen_GUI_Helpers::Aftertouch_Destination_Display aftertouchDestination;
    Zen_Knob aftertouchAmount;

private:
    tessel::Rebinding modWheel, aftertouch;
};

class Zen_Aux_Pitch_Mod_Panel : public Zen_GUI_Base
{
public:
    Zen_Aux_Pitch_Mod_Panel (tessel::InstrumentContext&, juce::Component* frontPanel);
    void resized() override;

    Zen_GUI_Helpers::Aux_Mod_Destination auxDestination;
    Zen_Knob auxEnvelope, auxAmount, filterEnvToPitch, lfoToPitch, auxLfoMix, lfoToPitchSource;
    Zen_GUI_Helpers::Env_Source_Switch auxEnvSource, pitchEnvSource;
    Zen_GUI_Helpers::Mod_Sum_Switch auxSum, pitchSum;
};

namespace tessel
{
// Re-binds the knob to entry i of the list when the destination becomes i (other values
// leave it alone).
void rebindToDestination (Zen_Knob&, const juce::StringArray& amounts, float destination);
} // namespace tessel
