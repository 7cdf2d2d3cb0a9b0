/*
 * Builds three sections of the front panel: each constructor binds its controls to parameters by
 * ID and makes them children, and each resized() places them from fixed design coordinates. Four
 * knobs do not stay on one parameter. A Rebinding watches a waveform or destination choice, and
 * its callback moves the neighbouring knob to the parameter which that choice calls for. The
 * callbacks capture the panel and touch its knobs, so they are attached at the end of the
 * constructors, once those knobs exist.
 */
#include "editor/frontpanel/sections/OscillatorSections.h"

#include <cmath>

namespace
{
// Compared with the parameter's plain value, not its normalised one: choices count from 0, so the
// last of 11 is 10. Adding or reordering waveforms means changing this number.
constexpr float wavetableChoice = 10.0f;   // "Wavetable (WT)", the last of 11 waveforms
}

namespace tessel
{
// The list is indexed by the destination's choice number, so its order has to match the order of
// the choices. With a value of 2.0 the knob moves to amounts[2].
void rebindToDestination (Zen_Knob& knob, const juce::StringArray& amounts, float destination)
{
    // The value arrives as a float, so it is rounded rather than truncated: 2.9999 still means
    // entry 2.
    const auto index = juce::roundToInt (destination);
    // A choice without an entry, or an empty list, leaves the knob on the parameter it had before.
    if (index >= 0 && index < amounts.size())
        knob.setParameterID (amounts[index]);
}
} // namespace tessel

//==============================================================================
Zen_Osc_Panel::Detune_Knob::Detune_Knob (const juce::String& id, tessel::ParameterTree& t) : Zen_Knob (id, t)
{
    steppedModeEnabled = true;
    setSteppedModifier (Modifiers::ctrl);
}

// Values are in cents. The stepped branch floors towards minus infinity, so 250 becomes 200 and
// -150 becomes -200, not -100.
double Zen_Osc_Panel::Detune_Knob::snapValue (double attemptedValue, juce::Slider::DragMode mode)
{
    if (isSteppedAdjustment (currentModifiers()))
        return std::floor (attemptedValue / 100.0) * 100.0;
    // Without the modifier the ordinary knob snapping applies.
    return Zen_Knob::snapValue (attemptedValue, mode);
}

// The base class is constructed first, which is why its parameters member can be handed to the
// controls here. The pulse-width knobs start on the pulse-width parameters and move only when a
// callback says so.
Zen_Osc_Panel::Zen_Osc_Panel (tessel::InstrumentContext& context, juce::Component* frontPanel)
    : Zen_GUI_Base (context, frontPanel),
      pulseWidth1 ("PulseWidth1", parameters),
      osc1Screen ("Osc1Waveform", parameters),
      pulseWidth2 ("PulseWidth2", parameters),
      osc2Screen ("Osc2Waveform", parameters),
      lfoToTable1 ("LFOToTable1Position", parameters),
      lfoToTable1Source ("LFOToTable1Source", parameters),
      lfoToTable2 ("LFOToTable2Position", parameters),
      lfoToTable2Source ("LFOToTable2Source", parameters),
      osc2Octave ("Osc2Octave", parameters),
      osc2Detune ("Osc2Detune", parameters)
{
    // The controls are members, so the panel adds them as children without owning them. Children
    // added later lie in front where bounds overlap.
    for (auto* c : std::initializer_list<juce::Component*> { &pulseWidth1, &osc1Screen, &pulseWidth2, &osc2Screen,
                                                             &lfoToTable1, &lfoToTable1Source, &lfoToTable2,
                                                             &lfoToTable2Source, &osc2Octave, &osc2Detune })
        addAndMakeVisible (c);

    osc2Octave.getKnobLookAndFeel().stripInset = 0.19f;

    // The exact float comparison works because 10 is a whole number that a float holds exactly.
    // Any other waveform, say 9, puts the knob back on the pulse width, so leaving the wavetable
    // choice also undoes the rebinding.
    waveform1.attach (parameters, "Osc1Waveform", [this] (float v)
                      { pulseWidth1.setParameterID (v == wavetableChoice ? "Osc1WavetablePosition" : "PulseWidth1"); });
    // Oscillator 2 has its own listener and knob, so the two oscillators can be in different modes
    // at the same time.
    waveform2.attach (parameters, "Osc2Waveform", [this] (float v)
                      { pulseWidth2.setParameterID (v == wavetableChoice ? "Osc2WavetablePosition" : "PulseWidth2"); });
}

// Oscillator 1 sits in the column at x 107 and oscillator 2 at x 217, with matching rows at 109,
// 250 and 391. The offset between the columns is not the same for each kind of control: 110 for
// knobs, 111 for the wave screens (63 to 174) and 112 for the source switches (57 to 169), so one
// cannot be computed from the other.
void Zen_Osc_Panel::resized()
{
    pulseWidth1.setBounds (knobArea ({ 107, 250 }));
    osc1Screen.setScreenBounds (displayArea ({ 107, 109 }), designArea (63, 171, 88, 29));
    pulseWidth2.setBounds (knobArea ({ 217, 250 }));
    osc2Screen.setScreenBounds (displayArea ({ 217, 109 }), designArea (174, 171, 88, 29));
    lfoToTable1.setBounds (knobArea ({ 107, 391 }));
    // The switch's size comes from its image frame; only the position is fixed here.
    lfoToTable1Source.setBounds (switchArea (57, 450, lfoToTable1Source.getFrameWidth(), lfoToTable1Source.getFrameHeight()));
    lfoToTable2.setBounds (knobArea ({ 217, 391 }));
    lfoToTable2Source.setBounds (switchArea (169, 450, lfoToTable2Source.getFrameWidth(), lfoToTable2Source.getFrameHeight()));
    osc2Octave.setBounds (knobArea ({ 217, 532 }));
    osc2Detune.setBounds (knobArea ({ 217, 672 }));
}

//==============================================================================
Zen_Mod_Glide_Mix_Panel::Zen_Mod_Glide_Mix_Panel (tessel::InstrumentContext& context, juce::Component* frontPanel)
    : Zen_GUI_Base (context, frontPanel),
      bendUp ("BendRangeUp", parameters),
      bendDown ("BendRangeDown", parameters),
      glideType ("GlideType", parameters),
      glideTime ("GlideTime", parameters),
      oscMix ("OscMix", parameters),
      noiseMix ("NoiseMix", parameters),
      ringMod ("RingModulation", parameters),
      noiseType ("NoiseType", parameters),
      modWheelDestination (parameters),
      modWheelAmount ("ModWheelDriveAmount", parameters),
      aftertouchDestination (parameters),
      aftertouchAmount ("AftertouchDriveAmount", parameters)
{
    for (auto* c : std::initializer_list<juce::Component*> { &bendUp, &bendDown, &glideType, &glideTime, &oscMix, &noiseMix,
                                                             &ringMod, &noiseType, &modWheelDestination, &modWheelAmount,
                                                             &aftertouchDestination, &aftertouchAmount })
        addAndMakeVisible (c);

    // Their parameter changes with the destination: no macros.
    modWheelAmount.disableMacroFeatures();
    aftertouchAmount.disableMacroFeatures();

    namespace destinations = tessel::gui::destinations;
    // Choice i selects entry i of the mod wheel list. Until a valid choice arrives, the knob stays
    // on ModWheelDriveAmount from the initialiser list.
    modWheel.attach (parameters, "ModWheelDest",
                     [this] (float v) { tessel::rebindToDestination (modWheelAmount, destinations::modWheel, v); });
    // The aftertouch pair works the same way but has its own list, so the two lists can differ in
    // length and order.
    aftertouch.attach (parameters, "AftertouchDest",
                       [this] (float v) { tessel::rebindToDestination (aftertouchAmount, destinations::aftertouch, v); });
}

// Each amount knob sits 141 design pixels below its destination display (109 to 250, 391 to 532),
// which shows that the two belong together. Move them as a pair.
void Zen_Mod_Glide_Mix_Panel::resized()
{
    bendUp.setBounds (displayArea ({ 551, 391 }));
    bendDown.setBounds (displayArea ({ 551, 532 }));
    glideType.setBounds (displayArea ({ 551, 109 }));
    glideTime.setBounds (knobArea ({ 551, 250 }));
    oscMix.setBounds (knobArea ({ 663, 109 }));
    noiseMix.setBounds (knobArea ({ 663, 250 }));
    ringMod.setBounds (switchArea (613, 382, ringMod.getFrameWidth(), ringMod.getFrameHeight()));
    noiseType.setBounds (switchArea (613, 331, noiseType.getFrameWidth(), noiseType.getFrameHeight()));
    modWheelDestination.setBounds (displayArea ({ 441, 109 }));
    modWheelAmount.setBounds (knobArea ({ 441, 250 }));
    aftertouchDestination.setBounds (displayArea ({ 441, 391 }));
    aftertouchAmount.setBounds (knobArea ({ 441, 532 }));
}

//==============================================================================
Zen_Aux_Pitch_Mod_Panel::Zen_Aux_Pitch_Mod_Panel (tessel::InstrumentContext& context, juce::Component* frontPanel)
    : Zen_GUI_Base (context, frontPanel),
      auxDestination ("AuxModDestination", parameters),
      auxEnvelope ("AuxModEnvelope", parameters),
      auxAmount ("AuxModAmount", parameters),
      filterEnvToPitch ("FiltEnvToPitch", parameters),
      lfoToPitch ("LFOtoPitch", parameters),
      auxLfoMix ("AuxModLfoMix", parameters),
      lfoToPitchSource ("LFOtoPitchSource", parameters),
      auxEnvSource ("AuxModEnvSource", parameters),
      pitchEnvSource ("PitchEnvSource", parameters),
      auxSum ("AuxModSum", parameters),
      pitchSum ("PitchModSum", parameters)
{
    for (auto* c : std::initializer_list<juce::Component*> { &auxDestination, &auxEnvelope, &auxAmount, &filterEnvToPitch,
                                                             &lfoToPitch, &auxLfoMix, &lfoToPitchSource, &auxEnvSource,
                                                             &pitchEnvSource, &auxSum, &pitchSum })
        addAndMakeVisible (c);
}

// The controls form two columns, at x 773 and x 885, while switches and buttons use their own x
// positions, 725 and 835.
void Zen_Aux_Pitch_Mod_Panel::resized()
{
    auxDestination.setBounds (displayArea ({ 773, 109 }));
    auxEnvelope.setBounds (knobArea ({ 773, 250 }));
    auxAmount.setBounds (knobArea ({ 773, 391 }));
    filterEnvToPitch.setBounds (knobArea ({ 885, 391 }));
    lfoToPitch.setBounds (knobArea ({ 885, 532 }));
    auxLfoMix.setBounds (knobArea ({ 773, 532 }));
    lfoToPitchSource.setBounds (knobArea ({ 885, 672 }));
    auxEnvSource.setBounds (switchArea (725, 310, auxEnvSource.getFrameWidth(), auxEnvSource.getFrameHeight()));
    pitchEnvSource.setBounds (switchArea (835, 450, pitchEnvSource.getFrameWidth(), pitchEnvSource.getFrameHeight()));
    // The sum controls are toggle buttons rather than image switches, so the helper is given the
    // button itself instead of a frame width and height.
    auxSum.setBounds (imageButtonArea (725, 450, auxSum));
    pitchSum.setBounds (imageButtonArea (835, 591, pitchSum));
}
