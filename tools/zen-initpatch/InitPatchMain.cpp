// Writes the initial patch "Init.xml", the patch every instance holds as its starting
// sound (resources/Init.xml is this program's output, compiled into the instrument).
//
//   zen-initpatch              prints the patch file to the standard output
//   zen-initpatch <file>       writes it to the file (the folder must exist)
//
// The patch is the parameter defaults with the few changes below. The bare defaults are
// silent on purpose (filter closed at 16 Hz, amplitude sustain 0, no drive, volume "-oo"),
// so the initial patch turns them into a plain, clean, playable sound and nothing more.
// Values are in each parameter's own units; the file gets the numbers the parameters store
// for them. The patch also carries the four default macros and the engine's four default
// tables, so loading it brings macros and tables back to their starting state too.
//
// Regenerate the file (and commit it) whenever the parameter set, the macros' data or
// the tables that a patch carries change; a test compares the two.

#include "engine/tables/TableSet.h"
#include "testkit/ParameterLayoutHost.h"
#include "model/parameterset/StoredValue.h"
#include "patches/patchfile/PatchFile.h"
#include "patches/patchfile/PatchIds.h"
#include "patches/patchfile/PatchTree.h"
#include "model/tree/Zen_ValueTreeState.h"
#include "tools/common/CommandLine.h"

#include <cstdio>
#include <iostream>

namespace
{
struct ChosenValue
{
    const char* identifier;
    double value;
    const char* reason;
};

// clang-format off
const ChosenValue chosenValues[] = {
    { "Function",       5.0,     "\"Poly 16\": chords sound as chords, on every note slot (default \"Mono\")" },
    { "FilterFreq",     16000.0, "low-pass filter fully open (default 16 Hz)" },
    { "FilterDrive",    50.0,    "the oscillators reach the filter at a clean level (at the default 0 % the voice is silent)" },
    { "OscMix",         0.0,     "oscillator 1 alone: one plain wave (the default mixes in oscillator 2 a fifth below)" },
    { "NoiseMix",       0.0,     "no noise (default 50)" },
    { "RingModulation", 0.0,     "ring modulation off (default \"Half\")" },
    { "AmpSustain",     100.0,   "the note holds at full level while the key is down (default 0 %)" },
    { "AmpRelease",     0.1,     "a short release that ends without a click (default 0.001 s)" },
    { "Volume",         -6.0,    "-6 dB, headroom for chords (default \"-oo\")" },
};
// clang-format on

// Owns the parameter layout the way the processor's parameter tree does.
struct LayoutHost : tessel::BareAudioProcessor
{
    LayoutHost() : state (*this, nullptr, tessel::upb::ids::parameterData, Zen_ValueTreeState::createParameterLayout (nullptr)) {}

    juce::AudioProcessorValueTreeState state;
};

juce::ValueTree createInitPatch (juce::String& error)
{
    LayoutHost host;
    auto parameterData = host.state.copyState();

    for (const auto& chosen : chosenValues)
    {
        auto child = parameterData.getChildWithProperty ("id", chosen.identifier);
        auto* parameter = host.state.getParameter (chosen.identifier);
        if (! child.isValid() || parameter == nullptr)
        {
            error = juce::String ("no parameter ") + chosen.identifier;
            return {};
        }

        const auto& range = parameter->getNormalisableRange();
        if (chosen.value < range.start || chosen.value > range.end)
        {
            error = juce::String (chosen.identifier) + " is outside its range";
            return {};
        }
        child.setProperty ("value", tessel::ParameterSet::storedValueFor (*parameter, chosen.value), nullptr);
    }

    auto patch = tessel::upb::createEmptyPatch();
    // A collection makes the installed copy a valid library entry beside the factory bank.
    auto metadata = patch.getChildWithName (tessel::upb::ids::metadata);
    metadata.setProperty (tessel::upb::ids::name, "Init", nullptr);
    metadata.setProperty (tessel::upb::ids::collection, "Factory", nullptr);
    patch.getChildWithName (tessel::upb::ids::parameterData).copyPropertiesAndChildrenFrom (parameterData, nullptr);

    tessel::TableSet defaultTables;
    patch.appendChild (defaultTables.createWavetableData(), nullptr);
    return patch;
}
}

int main (int argc, char** argv)
{
    constexpr const char* usage = "usage: zen-initpatch [FILE]   writes the initial patch to FILE, or prints it\n";
    if (tessel::commandline::asksForHelp (argc, argv))
        return tessel::commandline::showHelp (usage);
    if (const char* option = tessel::commandline::firstOption (argc, argv))
        return tessel::commandline::refuse ("zen-initpatch", std::string ("unknown option ") + option, usage);
    if (argc > 2)
        return tessel::commandline::refuse ("zen-initpatch", "too many arguments: give at most one file", usage);

    const juce::ScopedJuceInitialiser_GUI framework;

    juce::String error;
    const auto patch = createInitPatch (error);
    if (! patch.isValid())
    {
        std::cerr << "zen-initpatch: " << error << std::endl;
        return 1;
    }

    if (argc < 2)
    {
        const auto text = tessel::upb::patchToXmlText (patch).toStdString();
        std::fwrite (text.data(), 1, text.size(), stdout);
        return 0;
    }

    const juce::File target (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1])));
    if (! tessel::upb::writePatchXml (patch, target))
    {
        std::cerr << "zen-initpatch: could not write " << target.getFullPathName() << std::endl;
        return 1;
    }
    return 0;
}
