/*
 * Records a patch as a list of settings and turns it into a complete patch tree. The chained
 * methods check nothing and only append settings or fill in the tables, chord and macros; the
 * checks come in buildPatch. There the parameter defaults are copied from a bare host, then the
 * playable base and the recipe's settings are applied to that copy in order, so later values
 * replace earlier ones. Macros are worked out last against the finished values, since their limits
 * depend on them. The first failure ends the build with a message and an invalid tree.
 */
#include "tools/zen-factorypatches/PatchRecipe.h"

#include "patches/patchfile/PatchIds.h"
#include "patches/patchfile/PatchTree.h"
#include "model/parameters/CurvedParameters.h"
#include "testkit/ParameterLayoutHost.h"
#include "model/parameterset/ParameterTables.h"
#include "model/parameterset/StoredValue.h"
#include "model/tree/Zen_ValueTreeState.h"

#include <algorithm>

namespace ParameterSet = tessel::ParameterSet;
using tessel::TableSet;

namespace factory
{
namespace
{
    // What turns the silent defaults into a plain, playable voice (as the initial patch
    // does), with the echo's wet share at zero so only patches that ask for it echo.
    const Setting playable[] = {
        { "FilterFreq", 16000.0 }, { "FilterDrive", 50.0 }, { "OscMix", 0.0 }, { "NoiseMix", 0.0 },
        { "RingModulation", 0.0 }, { "AmpSustain", 100.0 }, { "AmpRelease", 0.1 }, { "Volume", -6.0 },
        { "DelayMixLeft", 0.0 }, { "DelayMixRight", 0.0 }, { "Function", voices::poly16 },
    };

    // The synced LFO rate: 0.125 to 64 cycles per clock period, linear on the range.
    double syncedRatePosition (double cycles) { return (cycles - 0.125) / 63.875; }

    struct LayoutHost : tessel::BareAudioProcessor
    {
        // A JUCE parameter state needs a processor to belong to, so this bare one stands in for
        // the plug-in and supplies the real parameter layout with its defaults, ranges and IDs.
        LayoutHost() : state (*this, nullptr, tessel::upb::ids::parameterData, Zen_ValueTreeState::createParameterLayout (nullptr)) {}

        juce::AudioProcessorValueTreeState state;
    };

    // The range a value is written in. A modal amount's range is that of its mode: the
    // aux amounts follow the aux destination (and the sources' aux amounts 11 modes
    // further on), every other source amount keeps the mode of its place.
    juce::Range<float> rangeOf (const juce::RangedAudioParameter& parameter, const juce::ValueTree& parameterData)
    {
        // Parameters that are not modal have one fixed range, which is used as it is.
        const auto* modal = dynamic_cast<const ModalFloatParameter*> (&parameter);
        if (modal == nullptr)
            return { parameter.getNormalisableRange().start, parameter.getNormalisableRange().end };

        const auto id = parameter.getParameterID();
        // Read from the patch being built, so a recipe must set AuxModDestination before the aux
        // amounts; otherwise they are checked against the range of the previous destination. The
        // limit keeps the table index valid.
        const int destination = juce::jlimit (0, ParameterSet::numAuxModes - 1,
                                              static_cast<int> (parameterData.getChildWithProperty ("id", "AuxModDestination")["value"]));
        // With destination 3, AuxModAmount takes auxModes[3] and an ID ending in "AuxAmount" takes
        // amountModes[14], or the last mode if there are fewer.
        const ModalFloatParameter::Mode* mode = nullptr;
        if (id == "AuxModAmount" || id == "AuxModEnvelope")
            mode = &ParameterSet::auxModes[destination];
        else if (id.endsWith ("AuxAmount"))
            mode = &ParameterSet::amountModes[juce::jmin (ParameterSet::numAmountModes - 1, destination + 11)];
        else
            mode = &ParameterSet::amountModes[modal->getMode()];
        return { mode->minimum, mode->maximum };
    }

    // Checks one setting and writes it into the copied parameter tree. The host's own parameters
    // are left alone and serve only for ranges and conversion. A value out of range is an error
    // and is not clamped, so a slip in a recipe stops the program.
    bool apply (LayoutHost& host, juce::ValueTree& parameterData, const Setting& chosen, juce::String& error)
    {
        // The ID must be known both to the tree that is written and to the host that supplies the
        // range, so a misspelled one is caught here.
        auto child = parameterData.getChildWithProperty ("id", juce::String (chosen.id));
        auto* parameter = host.state.getParameter (juce::String (chosen.id));
        if (! child.isValid() || parameter == nullptr)
        {
            error = "no parameter " + juce::String (chosen.id);
            return false;
        }

        if (chosen.isPosition)
        {
            if (chosen.value < 0.0 || chosen.value > 1.0)
            {
                error = juce::String (chosen.id) + " is given a position outside 0..1";
                return false;
            }
            // A position is a share of the slider's travel. The tree holds values in the
            // parameter's own range, so the position is converted first, including any skew of
            // that range.
            child.setProperty ("value", parameter->getNormalisableRange().convertFrom0to1 (static_cast<float> (chosen.value)), nullptr);
            return true;
        }
        // Compared as the parameter stores it, so a bound written as a decimal (0.001 s)
        // counts as the bound.
        const auto range = rangeOf (*parameter, parameterData);
        const auto stored = static_cast<float> (chosen.value);
        if (stored < range.getStart() || stored > range.getEnd())
        {
            error = juce::String (chosen.id) + " is outside its range";
            return false;
        }
        child.setProperty ("value", ParameterSet::storedValueFor (*parameter, chosen.value), nullptr);
        return true;
    }

    // The macro's amount, kept inside what the editor allows: a full turn never moves
    // the target past either end of its range.
    double clampedAmount (LayoutHost& host, const juce::ValueTree& parameterData, const MacroTarget& target, juce::String& error)
    {
        auto* parameter = host.state.getParameter (juce::String (target.id));
        const auto child = parameterData.getChildWithProperty ("id", juce::String (target.id));
        if (parameter == nullptr || ! child.isValid())
        {
            error = "a macro maps to the unknown parameter " + juce::String (target.id);
            return 0.0;
        }
        // By now all settings are applied, so this is the value the finished patch starts from,
        // and the room left above and below it limits the macro.
        const auto value = static_cast<float> (child["value"]);
        double v = 0.0;
        if (dynamic_cast<const ModalFloatParameter*> (parameter) != nullptr)
        {
            // A modal amount is placed linearly within the range of its current mode, the same
            // range apply checked it against.
            const auto range = rangeOf (*parameter, parameterData);
            v = (value - range.getStart()) / range.getLength();
        }
        else
        {
            v = parameter->getNormalisableRange().convertTo0to1 (value);
        }
        // A target at 0.8 of its range with an amount of 0.4 gets 0.2, the room left above it; an
        // amount of -0.3 stays, as there is 0.8 below. Unlike a setting out of range, this is cut
        // without a message.
        return std::clamp (target.amount, -v, 1.0 - v);
    }
}

// Appends without looking for an earlier entry, so the same ID may occur twice; apply then runs
// for both and the later one stays.
PatchRecipe& PatchRecipe::set (std::initializer_list<std::pair<const char*, double>> values)
{
    for (const auto& [id, value] : values)
        settings.push_back ({ id, value });
    return *this;
}

// The third field marks the number as a position from 0 to 1 instead of a value in the parameter's
// units.
PatchRecipe& PatchRecipe::position (const char* id, double position)
{
    settings.push_back ({ id, position, true });
    return *this;
}

PatchRecipe& PatchRecipe::voicing (int function, int octave)
{
    return set ({ { "Function", function }, { "MasterOctave", octave } });
}

PatchRecipe& PatchRecipe::osc (int wave1, int wave2, double mix)
{
    return set ({ { "Osc1Waveform", wave1 }, { "Osc2Waveform", wave2 }, { "OscMix", mix } });
}

PatchRecipe& PatchRecipe::osc2 (int octave, double cents)
{
    return set ({ { "Osc2Octave", octave }, { "Osc2Detune", cents } });
}

PatchRecipe& PatchRecipe::noise (double mix, bool pink)
{
    return set ({ { "NoiseMix", mix }, { "NoiseType", pink ? 1.0 : 0.0 } });
}

// Also replaces the open filter and the drive of the playable base. A FilterFreq or FilterDrive
// given through set before this call is lost.
PatchRecipe& PatchRecipe::filter (int type, double hz, double q, double drive)
{
    return set ({ { "FilterType", type }, { "FilterFreq", hz }, { "FilterQ", q }, { "FilterDrive", drive } });
}

PatchRecipe& PatchRecipe::filterEnv (double amount, double attack, double decay, double sustain, double release)
{
    return set ({ { "EnvToFilter", amount }, { "FilterAttack", attack }, { "FilterDecay", decay },
                  { "FilterSustain", sustain }, { "FilterRelease", release } });
}

PatchRecipe& PatchRecipe::amp (double attack, double decay, double sustain, double release)
{
    return set ({ { "AmpAttack", attack }, { "AmpDecay", decay }, { "AmpSustain", sustain }, { "AmpRelease", release } });
}

PatchRecipe& PatchRecipe::unison (int mode, double detune, int spread)
{
    return set ({ { "UnisonMode", mode }, { "UnisonDetune", detune }, { "UnisonSpread", spread } });
}

PatchRecipe& PatchRecipe::glide (double seconds)
{
    return set ({ { "GlideTime", seconds } });
}

PatchRecipe& PatchRecipe::chorus (int level, double rate, double depth)
{
    return set ({ { "ChorusLevel", level }, { "ChorusRate", rate }, { "ChorusDepth", depth } });
}

// Both sides share mix and feedback and differ only in length. The two filter values are fixed, so
// a patch that wants others must set them after this call.
PatchRecipe& PatchRecipe::echo (int mix, int feedback, int leftMs, int rightMs)
{
    return set ({ { "DelayMixLeft", mix }, { "DelayMixRight", mix }, { "DelayFeedbackLeft", feedback },
                  { "DelayFeedbackRight", feedback }, { "DelayLengthLeft", leftMs }, { "DelayLengthRight", rightMs },
                  { "DelayLowpass", 6.0 }, { "DelayHighpass", 150.0 } });
}

// Predelay and modulation are fixed here; as with the echo, a patch changes them with a later set.
PatchRecipe& PatchRecipe::reverb (double size, double decay, double mix, double damping)
{
    return set ({ { "ReverbSize", size }, { "ReverbDecay", decay }, { "ReverbMix", mix }, { "ReverbDamping", damping },
                  { "ReverbPredelay", 0.02 }, { "ReverbModFreq", 0.6 }, { "ReverbModDepth", 0.3 } });
}

PatchRecipe& PatchRecipe::volume (double decibels)
{
    return set ({ { "Volume", decibels } });
}

PatchRecipe& PatchRecipe::lfo (int which, int waveform, double rate, bool synced)
{
    // Any number other than 1 means the second LFO.
    const std::string prefix = which == 1 ? "LFO1" : "LFO2";
    settings.push_back ({ prefix + "Waveform", static_cast<double> (waveform) });
    settings.push_back ({ prefix + "Sync", synced ? 2.0 : 0.0 });
    // The same parameter takes two kinds of number: a rate in its own units when free, a position
    // when synced. Four cycles per clock period become (4 - 0.125) / 63.875, about 0.061. Rates
    // outside 0.125 to 64 give a position outside 0..1, which apply rejects.
    if (synced)
        settings.push_back ({ prefix + "Rate", syncedRatePosition (rate), true });
    else
        settings.push_back ({ prefix + "Rate", rate });
    return *this;
}

PatchRecipe& PatchRecipe::tempo (double bpm)
{
    return set ({ { "Tempo", bpm } });
}

// Sixteen steps per bar become the position 15 / 63, about 0.238; a count outside 1 to 64 fails in
// apply.
PatchRecipe& PatchRecipe::arpeggio (int mode, int stepsPerBar, int gate, int octavesUp)
{
    // The arpeggio rate counts steps per bar, 1 to 64, over its whole range.
    position ("ArpeggioRate", (stepsPerBar - 1) / 63.0);
    // The octave switches add up: octavesUp 2 turns on both, 1 only the first and 0 neither.
    return set ({ { "Arpeggio", mode }, { "GateTime", gate },
                  { "ArpeggioOctP1", octavesUp >= 1 ? 1.0 : 0.0 }, { "ArpeggioOctP2", octavesUp >= 2 ? 1.0 : 0.0 } });
}

PatchRecipe& PatchRecipe::wavetable (int oscillator, Wave recipe, int position)
{
    // The oscillator must be 1 or 2, as the index is not checked. The table's content is kept
    // apart from the settings, while the position goes in as an ordinary setting that a later one
    // can replace.
    wavetables[oscillator - 1] = recipe;
    settings.push_back ({ oscillator == 1 ? "Osc1WavetablePosition" : "Osc2WavetablePosition", static_cast<double> (position) });
    return *this;
}

PatchRecipe& PatchRecipe::lfoTable (int lfo, Line recipe, int position)
{
    lfoTables[lfo - 1] = recipe;
    settings.push_back ({ lfo == 1 ? "LFO1TablePosition" : "LFO2TablePosition", static_cast<double> (position) });
    return *this;
}

PatchRecipe& PatchRecipe::chordMemory (std::vector<int> intervals, bool stacked)
{
    chord = std::move (intervals);
    return set ({ { "ChordMemory", 1 }, { "ChordMode", stacked ? 1.0 : 0.0 } });
}

PatchRecipe& PatchRecipe::macro (int number, const char* label, std::vector<MacroTarget> targets)
{
    // The number runs from 1 to 4 and is not checked. A second call for the same macro replaces
    // its label and all its targets.
    macros[(size_t) number - 1] = { label, std::move (targets) };
    return *this;
}

// Returns an invalid tree on failure, with the reason in error. The caller must pass error in
// empty, because the macro step takes any text in it as a failure.
juce::ValueTree buildPatch (const PatchRecipe& recipe, int alpha, juce::String& error)
{
    LayoutHost host;
    // A separate copy of the defaults, so the settings change this tree and not the host's state.
    auto parameterData = host.state.copyState();

    // The base must come first: applied after the recipe, it would overwrite the filter, level and
    // voice settings the patch chose.
    for (const auto& chosen : playable)
        if (! apply (host, parameterData, chosen, error))
            return {};
    for (const auto& chosen : recipe.settings)
        if (! apply (host, parameterData, chosen, error))
            return {};

    namespace ids = tessel::upb::ids;
    auto patch = tessel::upb::createEmptyPatch();
    auto metadata = patch.getChildWithName (ids::metadata);
    metadata.setProperty (ids::name, juce::String (recipe.name), nullptr);
    metadata.setProperty (ids::author, "Tessel", nullptr);
    metadata.setProperty (ids::collection, "Factory", nullptr);
    metadata.setProperty (ids::notes, juce::String (recipe.notes), nullptr);
    metadata.setProperty (ids::category, juce::String (recipe.category), nullptr);
    metadata.setProperty (ids::types, juce::String (recipe.types), nullptr);
    metadata.setProperty (ids::timbres, juce::String (recipe.timbres), nullptr);
    metadata.setProperty (ids::alpha, juce::String (alpha), nullptr);

    // Copies the finished parameters into the patch. A change made to parameterData after this
    // line would not reach it, so all settings must be in by now.
    patch.getChildWithName (ids::parameterData).copyPropertiesAndChildrenFrom (parameterData, nullptr);

    if (! recipe.chord.empty())
    {
        // Each key at the velocity that plays the chord as loudly as the key that calls it.
        juce::ValueTree chords (ids::chords);
        // The intervals count from note 48, so 0, 3 and 7 become the keys 48, 51 and 55.
        for (int interval : recipe.chord)
            chords.appendChild (juce::ValueTree ("key", { { "note", 48 + interval }, { "velocity", 64 }, { "aftertouch", 0 } }), nullptr);
        // Index 2 makes the chords the third child of the patch. A recipe without a chord gets no
        // such child at all.
        patch.addChild (chords, 2, nullptr);
    }

    auto macroData = patch.getChildWithName (ids::macroData);
    for (int m = 0; m < 4; ++m)
    {
        const auto& macro = recipe.macros[(size_t) m];
        // The handle refers to the macro inside the patch, so the label and mappings set below
        // land there directly.
        auto tree = macroData.getChildWithName ("macro" + juce::String (m + 1));
        if (macro.label.empty())
        {
            error = "macro " + juce::String (m + 1) + " has no label";
            return {};
        }
        tree.setProperty (ids::name, juce::String (macro.label), nullptr);
        for (const auto& target : macro.targets)
        {
            // The amount 0.0 is also a valid result, so only the error text tells whether the
            // lookup failed.
            const double amount = clampedAmount (host, parameterData, target, error);
            if (error.isNotEmpty())
                return {};
            tree.appendChild (juce::ValueTree ("Mapping", { { "id", juce::String (target.id) }, { "amount", amount } }), nullptr);
        }
    }

    // A new set for each patch, so no table drawn for one recipe carries over into the next.
    TableSet tables;
    for (int i = 0; i < 2; ++i)
    {
        makeWavetable (tables.wavetable (i), recipe.wavetables[i]);
        makeLfoTable (tables.lfoTable (i), recipe.lfoTables[i]);
    }
    // Must follow the loop, since the data is created from the tables as they stand; both
    // wavetables and both LFO tables go in, also those left at the standard shape.
    patch.appendChild (tables.createWavetableData(), nullptr);
    return patch;
}
}
