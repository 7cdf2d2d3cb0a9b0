/*
 * Builds the complete parameter layout of the plug-in. Small factory functions join an index, its
 * record in the name table and the class-specific settings into one parameter object; wrapper
 * templates then adjust that object and hand it on, so they can be nested around a factory call.
 * The group functions move the finished objects into the layout or into a parameter group, and
 * createLayout runs them in a fixed order. Ownership travels by unique_ptr from factory to layout,
 * so all settings have to be made before the hand-over. Ranges, units, formats and defaults are
 * stated here, while conversions and texts belong to the parameter classes.
 */
#include "model/parameterset/ParameterSet.h"

#include "model/parameters/ChoiceParameters.h"
#include "model/parameters/FloatParameters.h"
#include "model/parameters/IntParameters.h"
#include "model/parameters/LogParameters.h"
#include "model/parameters/MacroProcessorParameter.h"

namespace tessel::ParameterSet
{
// Paired by position with macroNames. If numMacros grew without new strings in both arrays, the
// extra entries would be null pointers and addMacroParameters would pass them on.
const char* const macroIdentifiers[numMacros] = { "macro1", "macro2", "macro3", "macro4" };
const char* const macroNames[numMacros] = { "Macro 1", "Macro 2", "Macro 3", "Macro 4" };

namespace
{
    namespace P = ParamIndex;

    // In the base class a bipolar parameter gets normalised 0.5 as its default, and its MIDI
    // conversion puts controller 64 exactly there: (64 - 64) / 126 + 0.5 = 0.5, while 127 gives 63
    // / 126 + 0.5 = 1. A unipolar one uses value / 127, where 64 gives about 0.504. The flag is
    // independent of the sign of the range.
    constexpr bool Bipolar = true, Unipolar = false;
    // Makes the base getEngineValue return the normalised value plus the modulation offset,
    // clamped to 0..1, in place of the class's plain value. Changing the flag changes the scale of
    // what the engine receives.
    constexpr bool SendsNormalised = true;

    // As in the factories below, i selects the name record without a check, so it must lie in
    // 0..numIndexed - 1. The parameter takes its ID from that record.
    std::unique_ptr<IntParameter> integer (int i, bool bipolar, const char* unit, int minimum, int maximum,
                                           bool sendsNormalised = false)
    {
        return std::make_unique<IntParameter> (i, names[i], bipolar, unit, minimum, maximum, sendsNormalised);
    }

    // The literal false makes this kind unipolar; volume, logarithmic and tempoRate fix it the
    // same way.
    std::unique_ptr<IntSwitchParameter> intSwitch (int i, const char* unit, int minimum, int maximum, const char* switchText)
    {
        return std::make_unique<IntSwitchParameter> (i, names[i], false, unit, minimum, maximum, switchText);
    }

    std::unique_ptr<MixParameter> mix (int i, bool bipolar)
    {
        return std::make_unique<MixParameter> (i, names[i], bipolar, "");
    }

    // Only the text pointer and the count are passed on, so list.count must not exceed the number
    // of texts in the list.
    std::unique_ptr<StringParameter> choice (int i, const ChoiceList& list, bool bipolar = false, const char* unit = "")
    {
        return std::make_unique<StringParameter> (i, names[i], bipolar, unit, list.texts, list.count);
    }

    // The default is a choice number, 0 or 1, and not a normalised value; it goes to the
    // constructor, so no default wrapper is needed.
    std::unique_ptr<BoolParameter> boolean (int i, int defaultChoice)
    {
        return std::make_unique<BoolParameter> (i, names[i], defaultChoice);
    }

    std::unique_ptr<FloatParameter> floating (int i, bool bipolar, const char* unit, float minimum, float maximum,
                                              const char* format, bool sendsNormalised = false)
    {
        return std::make_unique<FloatParameter> (i, names[i], bipolar, unit, minimum, maximum, format, sendsNormalised);
    }

    std::unique_ptr<VolumeParameter> volume (int i)
    {
        return std::make_unique<VolumeParameter> (i, names[i], false);
    }

    std::unique_ptr<LogFloatParameter> logarithmic (int i, const char* unit, float minimum, float maximum,
                                                    const char* format, float skew, bool sendsNormalised = false)
    {
        return std::make_unique<LogFloatParameter> (i, names[i], false, unit, minimum, maximum, format, skew, sendsNormalised);
    }

    // 16..768 bpm in free mode, 1..64 beats per bar in sync mode.
    std::unique_ptr<FloatIntParameter> tempoRate (int i)
    {
        return std::make_unique<FloatIntParameter> (i, names[i], false, "bpm", 16.0f, 768.0f, "d0", 0.0f, false,
                                                    "Bts/Bar", 1, 64);
    }

    // Differs from tempoRate only in the mode it starts in. The mode is switched while this
    // function still owns the parameter, before the layout or a host can see it.
    std::unique_ptr<FloatIntParameter> syncedTempoRate (int i)
    {
        auto p = tempoRate (i);
        p->setSyncMode (1);
        return p;
    }

    std::unique_ptr<Zen_LfoRateParameter> lfoRate (int i)
    {
        return std::make_unique<Zen_LfoRateParameter> (i, names[i]);
    }

    // The count passed is numSplinePoints whatever array is given, so a table used here must hold
    // at least that many points.
    std::unique_ptr<PolyFloatParameter> splineDepth (int i, const char* unit, const float* points, const char* format)
    {
        return std::make_unique<PolyFloatParameter> (i, names[i], true, unit, points, numSplinePoints, format);
    }

    // Uses the auxModes table and leaves the mode as the class sets it, unlike
    // addModulationSource, which takes amountModes and chooses a mode for each amount.
    std::unique_ptr<Zen_AuxModParameter> auxAmount (int i)
    {
        return std::make_unique<Zen_AuxModParameter> (i, names[i], true, auxModes, numAuxModes);
    }

    // Stated defaults, applied after construction.
    template <typename Parameter>
    std::unique_ptr<Parameter> defaultAt (std::unique_ptr<Parameter> p, float normalised)
    {
        // setDefault clamps the number, converts it through the current range and snaps it: 0.5 on
        // a linear -100..100 range becomes 0. It changes the default alone; the current value
        // stays as it is until something such as resetToDefault sets it.
        p->setDefault (normalised);
        return p;
    }

    // Takes the default in the range's own units, for defaults that are awkward as a fraction. In
    // a linear 0..24 range, 2 becomes 2 / 24, about 0.083, which setDefault converts back to 2.
    // Reading the range directly, without ScopedRangeRead, relies on the parameter not being
    // shared with other threads yet.
    template <typename Parameter>
    std::unique_ptr<Parameter> defaultPlain (std::unique_ptr<Parameter> p, float plain)
    {
        p->setDefault (p->getNormalisableRange().convertTo0to1 (plain));
        return p;
    }

    // The default as the parameter's own reader understands a stored text.
    template <typename Parameter>
    std::unique_ptr<Parameter> defaultText (std::unique_ptr<Parameter> p, const char* text)
    {
        // The class's reader returns a normalised value, which is the form setDefault expects, so
        // the text follows the same conversion as text typed in a host.
        p->setDefault (p->getValueForTextString (text));
        return p;
    }

    // The flag is a plain bool, not an atomic, and hosts read it through isMetaParameter, so it is
    // set before the parameter is handed over. JUCE uses it to tell hosts that changing this
    // parameter may change others.
    template <typename Parameter>
    std::unique_ptr<Parameter> meta (std::unique_ptr<Parameter> p)
    {
        p->setMeta (true);
        return p;
    }

    // Live inputs that the synth sets from MIDI; a patch never changes them.
    template <typename Parameter>
    std::unique_ptr<Parameter> notFromPatch (std::unique_ptr<Parameter> p)
    {
        p->loadsFromPatch = false;
        return p;
    }

    std::unique_ptr<juce::AudioProcessorParameterGroup> makeGroup (const char* identifier, const char* name)
    {
        // The last argument is the separator JUCE puts between group names when it joins the names
        // of nested groups.
        return std::make_unique<juce::AudioProcessorParameterGroup> (identifier, name, " ");
    }
}

// The order of the calls is the order in which the layout receives the parameters; it is separate
// from the P:: index stored in each one. JUCE needs unique parameter IDs and the ID comes from the
// name record, so an index may be added only once across all these functions. A new indexed
// parameter also affects numCreated and hasParameter, declared in ParameterNames.h.
void addSynthParameters (Layout& layout)
{
    layout.add (integer (P::MasterOctave, Bipolar, "Octaves", -2, 2));
    layout.add (choice (P::Osc1Waveform, OscWaves));
    layout.add (choice (P::NoiseType, NoiseTypes));
    layout.add (choice (P::Osc2Waveform, OscWaves));
    // Zero is not the middle of -2..3, so it has to be stated: it lies at 2 / 5 = 0.4 of a linear
    // range, where 0.5 would fall between two octaves.
    layout.add (defaultPlain (integer (P::Osc2Octave, Unipolar, "Octaves", -2, 3), 0));
    layout.add (integer (P::Osc2Transpose, Unipolar, "Semitones", -7, 7));
    layout.add (integer (P::Osc2Detune, Bipolar, "Cents", -1200, 1200));
    layout.add (integer (P::PulseWidth1, Unipolar, "%", 50, 99));
    layout.add (integer (P::PulseWidth2, Unipolar, "%", 50, 99));
    layout.add (choice (P::AuxModDestination, AuxDestinations));
    layout.add (auxAmount (P::AuxModAmount));
    layout.add (defaultPlain (integer (P::BendRangeUp, Unipolar, "semitones", 0, 24), 2));
    layout.add (defaultPlain (integer (P::BendRangeDown, Unipolar, "semitones", 0, 24), 2));
    layout.add (choice (P::GlideType, GlideTypes));
    layout.add (logarithmic (P::GlideTime, "Secs", 0.004f, 20.0f, "d2", 0.1f));
    layout.add (choice (P::GlideSpread, GlideSpreads));
    layout.add (mix (P::OscMix, Bipolar));
    layout.add (mix (P::NoiseMix, Bipolar));
    layout.add (choice (P::RingModulation, RingModes, Bipolar));
    layout.add (floating (P::FilterDrive, Unipolar, "%", 0.0f, 100.0f, "d0", SendsNormalised));
    layout.add (volume (P::Volume));
    layout.add (floating (P::FiltEnvToPitch, Bipolar, "Semitones", -7.0f, 7.0f, "d2"));
    layout.add (auxAmount (P::AuxModEnvelope));
    layout.add (splineDepth (P::LFOtoPitch, "Semitones", lfoToPitchPoints, "d2"));
    layout.add (choice (P::PitchModSum, SumModes));
    layout.add (choice (P::AuxModSum, SumModes));
    layout.add (choice (P::FilterEnvSource, EnvSources));
    layout.add (choice (P::AuxModEnvSource, EnvSources));
    layout.add (choice (P::PitchEnvSource, EnvSources));
    layout.add (choice (P::LFO1Waveform, LfoWaves));
    layout.add (lfoRate (P::LFO1Rate));
    layout.add (floating (P::LFO1Intro, Unipolar, "Secs", 0.0f, 8.0f, "d2"));
    layout.add (choice (P::LFO1Sync, LfoSyncs));
    layout.add (boolean (P::LFO1Retrigger, 0));
    layout.add (choice (P::LFO2Waveform, LfoWaves));
    layout.add (lfoRate (P::LFO2Rate));
    layout.add (floating (P::LFO2Intro, Unipolar, "Secs", 0.0f, 8.0f, "d2"));
    layout.add (choice (P::LFO2Sync, LfoSyncs));
    layout.add (boolean (P::LFO2Retrigger, 0));
    layout.add (splineDepth (P::LFOtoFilter, "%", lfoToFilterPoints, "d1"));
    layout.add (mix (P::LFOtoFilterSource, Bipolar));
    layout.add (mix (P::LFOtoPitchSource, Bipolar));
    layout.add (mix (P::AuxModLfoMix, Bipolar));
    layout.add (choice (P::FilterType, FilterTypes));
    layout.add (logarithmic (P::FilterFreq, "Hz", 16.0f, 16000.0f, "d0", 0.0f, SendsNormalised));
    layout.add (floating (P::FilterQ, Unipolar, "Q", 0.0f, 1.0f, "d2", SendsNormalised));
    layout.add (floating (P::FilterSep, Bipolar, "Semitones", -24.0f, 24.0f, "d1"));
    layout.add (floating (P::EnvToFilter, Bipolar, "%", -100.0f, 100.0f, "d0"));
    layout.add (logarithmic (P::AmpAttack, "Secs", 0.001f, 15.0f, "d4", 0.002f));
    layout.add (logarithmic (P::AmpDecay, "Secs", 0.001f, 30.0f, "d4", 0.002f));
    layout.add (floating (P::AmpSustain, Unipolar, "%", 0.0f, 100.0f, "d1", SendsNormalised));
    layout.add (logarithmic (P::AmpRelease, "Secs", 0.001f, 60.0f, "d4", 0.002f));
    layout.add (logarithmic (P::FilterAttack, "Secs", 0.001f, 30.0f, "d4", 0.002f));
    layout.add (logarithmic (P::FilterDecay, "Secs", 0.001f, 30.0f, "d4", 0.002f));
    // Has no SendsNormalised, unlike AmpSustain, so the engine gets the class's plain value here
    // and a 0..1 value there.
    layout.add (floating (P::FilterSustain, Unipolar, "%", 0.0f, 100.0f, "d0"));
    layout.add (logarithmic (P::FilterRelease, "Secs", 0.001f, 60.0f, "d4", 0.002f));
    layout.add (floating (P::FilterDelay, Unipolar, "Secs", 0.0f, 2.0f, "d3"));
    layout.add (choice (P::Triggering, TriggerModes));
    layout.add (defaultText (tempoRate (P::Tempo), "120.00f"));
    layout.add (choice (P::TempoExternal, TempoSources, Unipolar, "Source"));
    layout.add (syncedTempoRate (P::EnvRepeatRate));
    layout.add (syncedTempoRate (P::ArpeggioRate));
    // 100 is the upper bound, so the normalised default is (100 - 1) / (100 - 1) = 1.
    layout.add (defaultPlain (integer (P::GateTime, Unipolar, "%", 1, 100), 100));
    layout.add (choice (P::Function, Functions));
    layout.add (choice (P::Arpeggio, ArpModes));
    layout.add (choice (P::ArpeggioOctDir, ArpOctaveDirections));
    layout.add (choice (P::ArpeggioOctM1, OffOn));
    layout.add (choice (P::ArpeggioOctP1, OffOn));
    layout.add (choice (P::ArpeggioOctP2, OffOn));
    layout.add (choice (P::ArpeggioOrder, ArpOrders));
    layout.add (defaultAt (floating (P::LFOToTable1Position, Bipolar, "%", -100.0f, 100.0f, "d0"), 0.5f));
    layout.add (choice (P::LFOToTable1Source, LfoSelect));
    layout.add (defaultAt (floating (P::LFOToTable2Position, Bipolar, "%", -100.0f, 100.0f, "d0"), 0.5f));
    layout.add (choice (P::LFOToTable2Source, LfoSelect));
    layout.add (meta (choice (P::KeyboardHold, OffOn)));
    layout.add (choice (P::ChordMemory, OffOn));
    layout.add (choice (P::ChordKey, ChordKeys));
    layout.add (choice (P::ChordMode, ChordModes));
    layout.add (choice (P::UnisonMode, UnisonModes));
    layout.add (floating (P::UnisonDetune, Unipolar, "cents", 0.0f, 100.0f, "d0"));
    layout.add (integer (P::UnisonSpread, Bipolar, "", -100, 100));
    layout.add (floating (P::KbdPitchToFilter, Bipolar, "x", -2.0f, 2.0f, "d1"));
    // The default factor 1 lies inside the range, four times the lower bound and a quarter of the
    // upper one, so it is given as text and left to the class's own conversion.
    layout.add (defaultText (logarithmic (P::KbdVelToAttack, "x", 0.25f, 4.0f, "d2", 0.0f), "1"));
    layout.add (defaultText (logarithmic (P::KbdVelToRelease, "x", 0.25f, 4.0f, "d2", 0.0f), "1"));
    layout.add (floating (P::KbdVelToDrive, Bipolar, "%", -100.0f, 100.0f, "d0"));
    layout.add (floating (P::KbdVelToFilter, Bipolar, "%", -100.0f, 100.0f, "d0"));
    layout.add (std::make_unique<PanModeParameter> (P::PanMode, names[P::PanMode]));
    layout.add (floating (P::PanSpread, Unipolar, "%", 0.0f, 100.0f, "d0"));
    layout.add (intSwitch (P::ChorusLevel, "%", 0, 100, "Off"));
    layout.add (integer (P::ChorusMode, Unipolar, "", 1, 4));
    layout.add (floating (P::ChorusRate, Unipolar, "Hz", 0.2f, 2.0f, "d2"));
    layout.add (floating (P::ChorusDepth, Unipolar, "", 0.1f, 3.0f, "d2"));
    layout.add (boolean (P::ChorusState, 1));
    // Normalised 1 is the top of the range, 20 kHz.
    layout.add (defaultAt (logarithmic (P::DelayLowpass, "kHz", 1.0f, 20.0f, "d2", 0.0f), 1.0f));
    layout.add (logarithmic (P::DelayHighpass, "Hz", 8.0f, 2000.0f, "d0", 0.0f));
    layout.add (integer (P::DelayLengthLeft, Unipolar, "ms", 125, 4000));
    layout.add (choice (P::DelayLengthLeftSync, DelaySyncLengths));
    // Bipolar although the range starts at 0: the base default of 0.5 then means an even mix, and
    // MIDI controller 64 hits it exactly.
    layout.add (integer (P::DelayMixLeft, Bipolar, "%", 0, 100, SendsNormalised));
    layout.add (integer (P::DelayFeedbackLeft, Unipolar, "%", 0, 95));
    layout.add (integer (P::DelayMixRight, Bipolar, "%", 0, 100, SendsNormalised));
    layout.add (integer (P::DelayLengthRight, Unipolar, "ms", 125, 4000));
    layout.add (choice (P::DelayLengthRightSync, DelaySyncLengths));
    layout.add (integer (P::DelayFeedbackRight, Unipolar, "%", 0, 95));
    layout.add (choice (P::DelayFeedbackMode, FeedbackModes));
    layout.add (integer (P::DelayDucking, Bipolar, "%", -100, 100));
    layout.add (boolean (P::DelayState, 1));
    layout.add (boolean (P::DelayLink, 0));
    layout.add (boolean (P::DelaySync, 0));

    // The first two indices of each call bound a run of consecutive amounts, so the indices
    // between them must belong to the same source. Velocity passes its own destination list; the
    // other three use the declared default.
    addModulationSource (layout, P::ModWheelDriveAmount, P::ModWheelAuxAmount, P::ModWheelDest);
    addModulationSource (layout, P::AftertouchDriveAmount, P::AftertouchAuxAmount, P::AftertouchDest);
    addModulationSource (layout, P::ExpressionDriveAmount, P::ExpressionAuxAmount, P::ExpressionDest);
    addModulationSource (layout, P::VelocityDriveAmount, P::VelocityAuxAmount, P::VelocityDest, VelocityDestinations);

    // Unipolar, so the centre has to be stated as the default. The engine receives 0..1 and not
    // the -16384..16382 of the range, which makes 0.5 the value it sees for an unmodulated,
    // centred bend.
    layout.add (notFromPatch (defaultAt (floating (P::PitchBend, Unipolar, "", -16384.0f, 16382.0f, "d0", SendsNormalised), 0.5f)));
    layout.add (notFromPatch (floating (P::ModWheelInput, Unipolar, "", 0.0f, 127.0f, "d0", SendsNormalised)));
}

void addModulationSource (Layout& layout, int firstAmountIndex, int lastAmountIndex, int destinationIndex,
                          const ChoiceList& destinations)
{
    // Both ends are included: indices 10 to 13 would give k = 0..3 and four parameters. A last
    // index below the first adds no amounts, only the destination.
    for (int k = 0; k <= lastAmountIndex - firstAmountIndex; ++k)
    {
        const int i = firstAmountIndex + k;
        std::unique_ptr<ModalFloatParameter> amount;

        // The last index of the run gets the auxiliary class, even when the run holds a single
        // index. Both classes are held through the ModalFloatParameter pointer, so the steps below
        // treat them alike.
        if (i == lastAmountIndex)
            amount = std::make_unique<Zen_AuxModParameter> (i, names[i], true, amountModes, numAmountModes);
        else
            amount = std::make_unique<ModalFloatParameter> (i, names[i], true, amountModes, numAmountModes);

        // All amounts share the amountModes table and differ by mode, which equals the position in
        // the run. The order of the indices must therefore match the order of the table, and the
        // run should be no longer than numAmountModes.
        amount->setMode (k);
        // The pointer is null after the move, so any further setting belongs above this line.
        layout.add (std::move (amount));
    }

    layout.add (choice (destinationIndex, destinations));
}

// Returns the group without adding it; createLayout does that. The group owns its children, so
// they go to the layout together with it.
std::unique_ptr<juce::AudioProcessorParameterGroup> addReverbParameters()
{
    auto group = makeGroup ("Reverb", "Reverb ");
    group->addChild (floating (P::ReverbSize, Unipolar, "", 0.0f, 2.0f, "d3"));
    group->addChild (floating (P::ReverbPredelay, Unipolar, "", 0.0f, 1.0f, "d3"));
    group->addChild (floating (P::ReverbModFreq, Unipolar, "", 0.05f, 5.0f, "d3"));
    group->addChild (floating (P::ReverbModDepth, Unipolar, "", 0.0f, 1.0f, "d3"));
    // Halfway through -1..1 is 0, so damping starts neutral between its two signs.
    group->addChild (defaultAt (floating (P::ReverbDamping, Bipolar, "", -1.0f, 1.0f, "d3"), 0.5f));
    group->addChild (floating (P::ReverbDecay, Unipolar, "", 0.0f, 1.0f, "d3"));
    group->addChild (floating (P::ReverbMix, Unipolar, "", 0.0f, 1.0f, "d3"));
    group->addChild (boolean (P::ReverbState, 1));
    return group;
}

std::unique_ptr<juce::AudioProcessorParameterGroup> addWavetableParameters()
{
    auto group = makeGroup ("Wavetable", "Wavetable ");
    group->addChild (integer (P::Osc1WavetablePosition, Unipolar, "", 0, 255));
    group->addChild (integer (P::Osc2WavetablePosition, Unipolar, "", 0, 255));
    group->addChild (integer (P::LFO1TablePosition, Unipolar, "", 0, 255));
    group->addChild (integer (P::LFO2TablePosition, Unipolar, "", 0, 255));
    return group;
}

// Macros are built from the identifier and name arrays at the top, not from the indexed name
// table, so they have no P:: index here. The undo manager is passed as a raw pointer and ownership
// stays with the caller.
void addMacroParameters (Layout& layout, juce::UndoManager* undoManager)
{
    auto group = makeGroup ("Macros", "Macro");
    for (int i = 0; i < numMacros; ++i)
        group->addChild (Zen_MacroProcessorParameter::create (macroIdentifiers[i], macroNames[i], undoManager));
    // The group is moved in only after the loop has filled it, since the local pointer is empty
    // from here on.
    layout.add (std::move (group));
}

// Adds the ungrouped synth parameters first, then the reverb, wavetable and macro groups; changing
// this sequence changes the order in the layout. Only the macros receive undoManager.
Layout createLayout (juce::UndoManager* undoManager)
{
    Layout layout;
    addSynthParameters (layout);
    layout.add (addReverbParameters());
    layout.add (addWavetableParameters());
    addMacroParameters (layout, undoManager);
    return layout;
}
}
