// The initial patch: resources/Init.xml is the output of tools/zen-initpatch, and it is
// the parameter defaults except the few values that make it a plain, playable sound.

#include "engine/tables/TableSet.h"
#include "model/parameterset/StoredValue.h"
#include "model/tree/Zen_ValueTreeState.h"
#include "tests/model/ParameterSetHost.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
const juce::File committedFile() { return juce::File (ZEN_SOURCE_DIR).getChildFile ("resources/Init.xml"); }

// The values the tool documents, in each parameter's own units.
const std::pair<const char*, double> chosenValues[] = {
    { "Function", 5.0 }, { "FilterFreq", 16000.0 }, { "FilterDrive", 50.0 }, { "OscMix", 0.0 }, { "NoiseMix", 0.0 },
    { "RingModulation", 0.0 }, { "AmpSustain", 100.0 }, { "AmpRelease", 0.1 }, { "Volume", -6.0 },
};
}

TEST (InitPatch, CommittedFileIsTheToolsOutput)
{
    const juce::File tool (ZEN_BINARY_DIR "/tools/zen-initpatch/zen-initpatch");
    ASSERT_TRUE (tool.existsAsFile()) << "the zen-initpatch tool is built with the tests";

    juce::ChildProcess process;
    ASSERT_TRUE (process.start (tool.getFullPathName(), juce::ChildProcess::wantStdOut));
    juce::MemoryOutputStream output;
    char buffer[4096];
    for (int n; (n = process.readProcessOutput (buffer, sizeof (buffer))) > 0;)
        output.write (buffer, static_cast<size_t> (n));
    ASSERT_TRUE (process.waitForProcessToFinish (tessel::test::patienceMs));
    EXPECT_EQ (process.getExitCode(), 0u);

    juce::MemoryBlock committed;
    ASSERT_TRUE (committedFile().loadFileAsData (committed));
    EXPECT_TRUE (output.getMemoryBlock() == committed)
        << "resources/Init.xml is out of date: run zen-initpatch resources/Init.xml";
}

TEST (InitPatch, DefaultsExceptAPlainPlayableSound)
{
    const auto xml = juce::parseXML (committedFile());
    ASSERT_NE (xml, nullptr);
    const auto patch = juce::ValueTree::fromXml (*xml);
    const auto data = patch.getChildWithName ("parameter_data");
    EXPECT_EQ (patch.getChildWithName ("metadata").getProperty ("name").toString(), "Init");

    tessel::test::ParameterSetHost defaults;
    const auto defaultData = defaults.state.copyState();
    ASSERT_EQ (data.getNumChildren(), defaultData.getNumChildren());

    for (const auto& child : defaultData)
    {
        const auto id = child.getProperty ("id").toString();
        SCOPED_TRACE (id);
        const double stored = data.getChildWithProperty ("id", id).getProperty ("value");

        double expected = child.getProperty ("value");
        for (const auto& [chosenId, value] : chosenValues)
            if (id == chosenId)
                expected = tessel::ParameterSet::storedValueFor (*defaults.state.getParameter (id), value);
        // Parameters hold floats; the file's decimal texts are read back to the same float.
        EXPECT_EQ (static_cast<float> (stored), static_cast<float> (expected));
    }
}

TEST (InitPatch, CarriesTheDefaultMacrosAndTables)
{
    const auto xml = juce::parseXML (committedFile());
    ASSERT_NE (xml, nullptr);
    const auto patch = juce::ValueTree::fromXml (*xml);

    juce::StringArray children;
    for (const auto& child : patch)
        children.add (child.getType().toString());
    EXPECT_EQ (children, juce::StringArray ({ "metadata", "parameter_data", "macro_data", "wavetable_data" }));
    EXPECT_EQ (patch.getChildWithName ("macro_data").getNumChildren(), 4);

    tessel::TableSet defaults;
    EXPECT_TRUE (patch.getChildWithName ("wavetable_data").isEquivalentTo (defaults.createWavetableData()));
}
