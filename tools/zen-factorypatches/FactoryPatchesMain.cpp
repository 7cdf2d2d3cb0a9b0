// Writes the factory data of our own: the factory patches, the sounds a fresh install
// starts with, and the initial tables "Init.tswv" and "Init.tsln" that the table editor's
// "Init" loads. resources/patches/ and resources/factory/Wavetables/ are this program's
// output; the install step copies them into the common data folder.
//
//   zen-factorypatches <patch folder> <table folder>
//
// Each patch starts from the parameter defaults with the changes that make the initial
// patch playable (see zen-initpatch), then sets its own values, in each parameter's own
// units; the files get the numbers the parameters store for them. Every patch carries the
// engine's default tables, so loading one also resets tables another patch changed, and a
// first macro that opens the filter. "alpha" is the curated order: the patch with alpha 1
// is the first sound a fresh install plays.
//
// Regenerate the files (and commit them) whenever the parameter set, the macros' data or
// the tables change; a test compares them with this program's output.

#include "engine/tables/TableSet.h"
#include "patches/patchfile/PatchFile.h"
#include "patches/patchfile/PatchIds.h"
#include "patches/patchfile/PatchTree.h"
#include "processor/model/CompressedTreeFile.h"
#include "testkit/ParameterLayoutHost.h"
#include "processor/model/parameterset/StoredValue.h"
#include "processor/model/tree/Zen_ValueTreeState.h"

#include <initializer_list>
#include <iostream>

namespace
{
struct Value
{
    const char* identifier;
    double value;
};

struct FactoryPatch
{
    const char* name;
    const char* category;
    const char* types;
    const char* timbres;
    const char* notes;
    std::initializer_list<Value> values;
};

// What turns the silent defaults into a plain, playable voice (as the initial patch does).
const Value playable[] = {
    { "FilterFreq", 16000.0 }, { "FilterDrive", 50.0 }, { "OscMix", 0.0 }, { "NoiseMix", 0.0 },
    { "RingModulation", 0.0 }, { "AmpSustain", 100.0 }, { "AmpRelease", 0.1 }, { "Volume", -6.0 },
};

// Choice parameters store the position of their choice: Osc waves 0 Triangle, 1 Sawtooth,
// 2 Square, 3 Pulse, 5 Full Organ; Function 0 Mono, 3 Poly 8; FilterType 0 Low Pass.
// clang-format off
const FactoryPatch patches[] = {
    { "Warm Poly", "Keys", "Poly,", "Warm,Analog,",
      "Two detuned saws through a soft low-pass, with a gentle filter envelope and chorus.",
      { { "Function", 3 }, { "Osc1Waveform", 1 }, { "Osc2Waveform", 1 }, { "Osc2Transpose", 0 },
        { "Osc2Detune", 9 }, { "OscMix", 50 }, { "FilterFreq", 2200 }, { "FilterQ", 0.2 },
        { "EnvToFilter", 30 }, { "KbdPitchToFilter", 0.5 }, { "FilterAttack", 0.005 },
        { "FilterDecay", 0.9 }, { "FilterSustain", 35 }, { "FilterRelease", 0.5 },
        { "AmpAttack", 0.005 }, { "AmpDecay", 1.2 }, { "AmpSustain", 80 }, { "AmpRelease", 0.45 },
        { "ChorusLevel", 35 }, { "ChorusRate", 0.45 }, { "ChorusDepth", 1.2 }, { "Volume", -9 } } },

    { "Slow Strings", "Pad", "Poly,Pad,", "Warm,Wide,",
      "A slow, wide ensemble pad; the second LFO breathes through the filter.",
      { { "Function", 3 }, { "Osc1Waveform", 1 }, { "Osc2Waveform", 1 }, { "Osc2Transpose", 0 },
        { "Osc2Detune", -14 }, { "OscMix", 50 }, { "FilterFreq", 1400 }, { "FilterQ", 0.1 },
        { "LFOtoFilter", 12 }, { "LFOtoFilterSource", 100 }, { "LFO2Rate", 0.25 },
        { "AmpAttack", 0.9 }, { "AmpDecay", 2.0 }, { "AmpSustain", 90 }, { "AmpRelease", 1.6 },
        { "UnisonMode", 3 }, { "UnisonDetune", 25 }, { "UnisonSpread", 60 },
        { "ChorusLevel", 50 }, { "ChorusRate", 0.3 }, { "ChorusDepth", 1.8 },
        { "ReverbSize", 1.2 }, { "ReverbDecay", 0.6 }, { "ReverbDamping", 0.3 }, { "ReverbMix", 0.3 },
        { "Volume", -10 } } },

    { "Round Bass", "Bass", "Mono,", "Dark,Analog,",
      "A square and a saw an octave down, with a short filter snap.",
      { { "Function", 0 }, { "MasterOctave", -1 }, { "Osc1Waveform", 2 }, { "Osc2Waveform", 1 },
        { "Osc2Octave", -1 }, { "Osc2Transpose", 0 }, { "OscMix", 40 }, { "FilterFreq", 380 },
        { "FilterQ", 0.3 }, { "EnvToFilter", 45 }, { "FilterDecay", 0.25 }, { "FilterSustain", 10 },
        { "FilterRelease", 0.1 }, { "AmpDecay", 0.6 }, { "AmpSustain", 85 }, { "AmpRelease", 0.08 },
        { "GlideTime", 0.04 }, { "Volume", -5 } } },

    { "Bright Lead", "Lead", "Mono,Lead,", "Bright,",
      "Two saws a few cents apart with a little glide and a stereo echo.",
      { { "Function", 0 }, { "Osc1Waveform", 1 }, { "Osc2Waveform", 1 }, { "Osc2Transpose", 0 },
        { "Osc2Detune", 7 }, { "OscMix", 50 }, { "FilterFreq", 4200 }, { "FilterQ", 0.25 },
        { "EnvToFilter", 20 }, { "FilterDecay", 0.5 }, { "FilterSustain", 50 },
        { "AmpAttack", 0.003 }, { "AmpRelease", 0.2 }, { "GlideTime", 0.06 },
        { "DelayMixLeft", 20 }, { "DelayMixRight", 20 }, { "DelayFeedbackLeft", 30 },
        { "DelayFeedbackRight", 30 }, { "DelayLengthLeft", 375 }, { "DelayLengthRight", 500 },
        { "Volume", -8 } } },

    { "Glass Pluck", "Keys", "Poly,Pluck,", "Bright,Clean,",
      "A pulse wave that decays quickly through a keyboard-tracked filter.",
      { { "Function", 3 }, { "Osc1Waveform", 3 }, { "PulseWidth1", 70 }, { "FilterFreq", 1800 },
        { "FilterQ", 0.35 }, { "EnvToFilter", 55 }, { "KbdPitchToFilter", 1.0 },
        { "FilterDecay", 0.35 }, { "FilterSustain", 0 }, { "FilterRelease", 0.3 },
        { "AmpDecay", 0.9 }, { "AmpSustain", 0 }, { "AmpRelease", 0.35 },
        { "ReverbSize", 0.8 }, { "ReverbDecay", 0.4 }, { "ReverbMix", 0.2 }, { "Volume", -8 } } },

    { "Drawbar Organ", "Organ", "Poly,", "Clean,",
      "The full organ wave, straight on and off, with a fast chorus.",
      { { "Function", 3 }, { "Osc1Waveform", 5 }, { "AmpAttack", 0.004 }, { "AmpRelease", 0.05 },
        { "ChorusLevel", 60 }, { "ChorusRate", 1.6 }, { "ChorusDepth", 0.8 }, { "Volume", -10 } } },
};
// clang-format on

struct LayoutHost : zen::BareAudioProcessor
{
    LayoutHost() : state (*this, nullptr, tessel::upb::ids::parameterData, Zen_ValueTreeState::createParameterLayout (nullptr)) {}

    juce::AudioProcessorValueTreeState state;
};

bool setValue (LayoutHost& host, juce::ValueTree& parameterData, const Value& chosen, juce::String& error)
{
    auto child = parameterData.getChildWithProperty ("id", chosen.identifier);
    auto* parameter = host.state.getParameter (chosen.identifier);
    if (! child.isValid() || parameter == nullptr)
    {
        error = juce::String ("no parameter ") + chosen.identifier;
        return false;
    }

    const auto& range = parameter->getNormalisableRange();
    if (chosen.value < range.start || chosen.value > range.end)
    {
        error = juce::String (chosen.identifier) + " is outside its range";
        return false;
    }
    child.setProperty ("value", ParameterSet::storedValueFor (*parameter, chosen.value), nullptr);
    return true;
}

juce::ValueTree createPatch (const FactoryPatch& spec, int alpha, juce::String& error)
{
    LayoutHost host;
    auto parameterData = host.state.copyState();

    for (const auto& chosen : playable)
        if (! setValue (host, parameterData, chosen, error))
            return {};
    for (const auto& chosen : spec.values)
        if (! setValue (host, parameterData, chosen, error))
            return {};

    namespace ids = tessel::upb::ids;
    auto patch = tessel::upb::createEmptyPatch();
    auto metadata = patch.getChildWithName (ids::metadata);
    metadata.setProperty (ids::name, spec.name, nullptr);
    metadata.setProperty (ids::author, "Tessel", nullptr);
    metadata.setProperty (ids::collection, "Factory", nullptr);
    metadata.setProperty (ids::notes, spec.notes, nullptr);
    metadata.setProperty (ids::category, spec.category, nullptr);
    metadata.setProperty (ids::types, spec.types, nullptr);
    metadata.setProperty (ids::timbres, spec.timbres, nullptr);
    metadata.setProperty (ids::alpha, juce::String (alpha), nullptr);

    patch.getChildWithName (ids::parameterData).copyPropertiesAndChildrenFrom (parameterData, nullptr);

    // Macro 1 opens the filter.
    auto macro1 = patch.getChildWithName (ids::macroData).getChildWithName ("macro1");
    macro1.setProperty (ids::name, "Brightness", nullptr);
    macro1.appendChild (juce::ValueTree ("Mapping", { { "id", "FilterFreq" }, { "amount", 0.25 } }), nullptr);

    TableSet defaultTables;
    patch.appendChild (defaultTables.createWavetableData(), nullptr);
    return patch;
}

// The default wavetable and LFO table as table files, named as the editor saves them.
bool writeInitialTables (const juce::File& folder)
{
    TableSet defaultTables;
    for (auto* table : { defaultTables.getTable (0), defaultTables.getTable (2) })
    {
        auto tree = table->getState();
        tree.setProperty ("name", "Init", nullptr);
        tree.setProperty ("category", "Factory", nullptr);
        tree.setProperty ("notes", juce::String(), nullptr);
        if (! tessel::saveGzippedValueTree (tree, folder.getChildFile ("Init" + table->getFileExtension())))
            return false;
    }
    return true;
}
}

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI framework;

    if (argc < 3)
    {
        std::cerr << "usage: zen-factorypatches <patch folder> <table folder>" << std::endl;
        return 2;
    }

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    const auto tableFolder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[2]));
    if (! folder.createDirectory() || ! tableFolder.createDirectory())
    {
        std::cerr << "zen-factorypatches: could not create the output folders" << std::endl;
        return 1;
    }

    if (! writeInitialTables (tableFolder))
    {
        std::cerr << "zen-factorypatches: could not write the initial tables" << std::endl;
        return 1;
    }

    int alpha = 0;
    for (const auto& spec : patches)
    {
        juce::String error;
        const auto patch = createPatch (spec, ++alpha, error);
        const auto target = folder.getChildFile (juce::String (spec.name) + ".xml");
        if (! patch.isValid() || ! tessel::upb::writePatchXml (patch, target))
        {
            std::cerr << "zen-factorypatches: " << spec.name << ": "
                      << (error.isNotEmpty() ? error : "could not write " + target.getFullPathName()) << std::endl;
            return 1;
        }
    }
    return 0;
}
