#include "tests/processor/plugin/ProcessorTestSupport.h"

#include "model/CompressedTreeFile.h"
#include "model/settings/HostStateBlock.h"
#include "model/settings/Settings.h"
#include "patches/patchfile/PatchFile.h"
#include "testkit/LargestPatch.h"
#include "tests/support/Programs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

using tessel::test::createProcessor;
using tessel::test::plainValue;
using tessel::test::setPlainValue;

namespace
{
class HostState : public ::testing::Test
{
protected:
    void SetUp() override { tessel::test::isolateHome(); }
};

juce::MemoryBlock saveState (Zentrova3AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void restoreState (Zentrova3AudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

juce::ValueTree stateTree (const juce::MemoryBlock& block)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}

juce::MemoryBlock blockFromTree (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), block);
    return block;
}

// The block's text with `inside` added as the root's last content.
juce::MemoryBlock withinRoot (const juce::MemoryBlock& block, const std::string& inside)
{
    auto text = std::string (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9);
    text.insert (text.rfind ("</"), inside);
    juce::MemoryOutputStream out;
    out.writeInt (static_cast<int> (0x21324356));
    out.writeInt (static_cast<int> (text.size()));
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

std::string repeated (const std::string& unit, size_t count, const std::function<std::string (size_t)>& numbered = {})
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += numbered ? numbered (i) : unit;
    return text;
}

// Restores each block into the processor, which saved `good`: nothing may change, and no
// patch load may be announced.
template <size_t numCases>
void expectRefused (Zentrova3AudioProcessor& processor, const juce::MemoryBlock& good,
                    const std::pair<const char*, juce::MemoryBlock> (&cases)[numCases])
{
    for (const auto& [name, block] : cases)
    {
        restoreState (processor, block);
        EXPECT_TRUE (saveState (processor) == good) << name;
        EXPECT_EQ (tessel::test::takeAnnouncedPatches (processor), 0) << name;
    }
}

juce::StringArray childTypes (const juce::ValueTree& tree)
{
    juce::StringArray types;
    for (const auto& child : tree)
        types.add (child.getType().toString());
    return types;
}

std::vector<float> allValues (Zentrova3AudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

juce::ValueTree chordKey (int note)
{
    return juce::ValueTree ("key", { { "note", note }, { "velocity", 90 }, { "aftertouch", 0 } });
}

// An instance with a little of everything changed from its defaults.
void makeDistinct (Zentrova3AudioProcessor& processor)
{
    processor.patchManager.applyPatch (processor.parameters.initPatch);
    setPlainValue (processor, "FilterFreq", 1200.0f);
    setPlainValue (processor, "DelayMixLeft", 80.0f);
    setPlainValue (processor, "ReverbSize", 1.5f);
    setPlainValue (processor, "ChordMemory", 1.0f);
    processor.parameters.loadChords (juce::ValueTree ("chords", {}, { chordKey (60), chordKey (64), chordKey (67) }));

    auto macros = processor.macroManager.createMacroDataTree();
    auto macro2 = macros.getChildWithName ("macro2");
    macro2.setProperty ("name", "Wobble", nullptr);
    macro2.appendChild (juce::ValueTree ("Mapping", { { "id", "FilterFreq" }, { "amount", 0.25 } }), nullptr);
    processor.macroManager.applyMacroData (macros, "macro2");

    auto* lfoTable = processor.firstVoice.load()->tables.getTable (2);
    auto steps = lfoTable->getState();
    steps.setProperty ("name", "Steps", nullptr);
    lfoTable->setState (steps);

    processor.perInstanceSettings.setProperty ("isBrowserVisible", true, nullptr);
    processor.perInstanceSettings.setProperty ("reverbPreset", 2, nullptr);
    processor.perInstanceSettings.setProperty ("arpLock", true, nullptr);
}
}

TEST_F (HostState, BlockLayoutAndChildOrder)
{
    auto processor = createProcessor();
    processor->patchManager.applyPatch (processor->parameters.initPatch);
    processor->perInstanceSettings.setProperty ("isBrowserVisible", true, nullptr);

    const auto block = saveState (*processor);
    const auto* bytes = static_cast<const char*> (block.getData());
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::String (bytes, 4), "VC2!");
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto state = stateTree (block);
    EXPECT_EQ (state.getType().toString(), "STATE");
    EXPECT_EQ (childTypes (state), juce::StringArray ({ "metadata", "parameter_data", "macro_data", "PerInstanceSettings", "wavetable_data" }));
    EXPECT_TRUE (state.getChildWithName ("metadata").hasProperty ("path"));
    EXPECT_EQ (state.getChildWithName ("parameter_data").getNumChildren(), 182);
    EXPECT_EQ (state.getChildWithName ("wavetable_data").getNumChildren(), 4);

    // "chords" only with chord memory on, right after the parameters.
    setPlainValue (*processor, "ChordMemory", 1.0f);
    processor->parameters.loadChords (juce::ValueTree ("chords", {}, { chordKey (48), chordKey (55) }));
    const auto withChords = stateTree (saveState (*processor));
    EXPECT_EQ (childTypes (withChords), juce::StringArray ({ "metadata", "parameter_data", "chords", "macro_data", "PerInstanceSettings", "wavetable_data" }));
    EXPECT_EQ (withChords.getChildWithName ("chords").getNumChildren(), 2);
    EXPECT_FALSE (processor->parameters.getChords().getParent().isValid());

    // Every save rewrites the settings file, with the browser shown as hidden.
    const auto file = tessel::loadGzippedValueTree (juce::File (tessel::settings::getUserSettingsFile()));
    ASSERT_TRUE (file.getChildWithName ("user").isValid());
    EXPECT_FALSE (bool (file.getChildWithName ("user").getProperty ("isBrowserVisible")));
}

TEST_F (HostState, RoundTripIntoAFreshInstance)
{
    auto original = createProcessor();
    makeDistinct (*original);
    const auto block = saveState (*original);

    auto restored = createProcessor();
    restoreState (*restored, block);

    EXPECT_EQ (allValues (*restored), allValues (*original));
    EXPECT_TRUE (restored->perInstanceSettings.isEquivalentTo (original->perInstanceSettings));
    EXPECT_TRUE (restored->macroManager.createMacroDataTree().isEquivalentTo (original->macroManager.createMacroDataTree()));
    EXPECT_TRUE (restored->parameters.getChords().isEquivalentTo (original->parameters.getChords()));
    EXPECT_EQ (restored->firstVoice.load()->tables.getTable (2)->getStateTree()["name"].toString(), "Steps");
    EXPECT_TRUE (restored->firstVoice.load()->tables.getTable (2)->getState().isEquivalentTo (original->firstVoice.load()->tables.getTable (2)->getState()));
    EXPECT_TRUE (dynamic_cast<ZentrovaParameter*> (restored->parameters.getParameter ("Arpeggio"))->locked.load());
    EXPECT_TRUE (saveState (*restored) == block);
}

TEST_F (HostState, TheSaveHoldsAutomationFromJustBefore)
{
    // The parameter tree writes parameter values into its state on a timer; the save's
    // copy is taken through the tree's locked copy, which writes the newest values first.
    auto processor = createProcessor();
    auto* q = processor->parameters.getParameter ("FilterQ");
    std::thread automation ([q] { q->setValueNotifyingHost (0.77f); });
    automation.join();

    const auto saved = stateTree (saveState (*processor)).getChildWithName ("parameter_data").getChildWithProperty ("id", "FilterQ");
    EXPECT_FLOAT_EQ (static_cast<float> (saved["value"]), q->convertFrom0to1 (0.77f));
}

TEST_F (HostState, BadBlocksChangeNothing)
{
    auto processor = createProcessor();
    makeDistinct (*processor);
    const auto good = saveState (*processor);
    tessel::test::takeAnnouncedPatches (*processor);

    auto patch = juce::ValueTree ("patch");
    patch.appendChild (stateTree (good).getChildWithName ("parameter_data").createCopy(), nullptr);
    const auto patchRoot = blockFromTree (patch);

    // The same text behind another header: magic, then the length.
    const auto withHeader = [&good] (juce::uint32 magic, juce::int32 length)
    {
        juce::MemoryBlock block (good);
        const juce::uint32 header[] = { juce::ByteOrder::swapIfBigEndian (magic),
                                        juce::ByteOrder::swapIfBigEndian (static_cast<juce::uint32> (length)) };
        block.copyFrom (header, 0, sizeof (header));
        return block;
    };

    juce::MemoryBlock notXml (good);
    static_cast<char*> (notXml.getData())[8] = 'x';

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "wrong magic", withHeader (0x21324357, static_cast<juce::int32> (good.getSize() - 9)) },
        { "length 0", withHeader (0x21324356, 0) },
        { "negative length", withHeader (0x21324356, -5) },
        { "not XML", notXml },
        { "wrong root", patchRoot },
        { "too short", juce::MemoryBlock (good.getData(), 8) },
    };
    expectRefused (*processor, good, cases);
}

// Every state an instance saves sets the parameters' values; one that sets none of them
// is not this instrument's, and restoring it would drop the patch and leave the instance
// silent. A host that saved before the instance loaded any patch stored no "metadata":
// that state still restores.
TEST_F (HostState, AStateThatSetsNoParameterIsRefused)
{
    auto processor = createProcessor();
    makeDistinct (*processor);
    const auto good = saveState (*processor);
    tessel::test::takeAnnouncedPatches (*processor);

    auto noParameters = stateTree (good);
    noParameters.getChildWithName ("parameter_data").removeAllChildren (nullptr);
    auto onlySettings = stateTree (good);
    for (const auto* child : { "metadata", "parameter_data", "macro_data", "wavetable_data", "chords" })
        onlySettings.removeChild (onlySettings.getChildWithName (child), nullptr);
    // Values that are no finite number, nor a number at all.
    auto noNumbers = stateTree (good);
    const char* const notNumbers[] = { "nan", "abc", "", " ", "1.5 dB", "+-2" };
    int n = 0;
    for (auto child : noNumbers.getChildWithName ("parameter_data"))
        child.setProperty ("value", notNumbers[n++ % 6], nullptr);

    // Only "parameter_data", holding "PARAM" elements that set nothing.
    const auto onlyParameters = [] (std::initializer_list<juce::NamedValueSet> params)
    {
        juce::ValueTree data ("parameter_data");
        for (const auto& properties : params)
        {
            juce::ValueTree param ("PARAM");
            for (const auto& property : properties)
                param.setProperty (property.name, property.value, nullptr);
            data.appendChild (param, nullptr);
        }
        return blockFromTree (juce::ValueTree ("STATE", {}, { data }));
    };

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "empty root", blockFromTree (juce::ValueTree ("STATE")) },
        { "no parameter values", blockFromTree (noParameters) },
        { "only per-instance settings", blockFromTree (onlySettings) },
        { "no value a number", blockFromTree (noNumbers) },
        { "a PARAM without id or value", onlyParameters ({ {} }) },
        { "ids the instrument does not have", onlyParameters ({ { { "id", "NoSuchParameter" }, { "value", 1.0 } },
                                                                { { "id", "filterfreq" }, { "value", 100.0 } } }) },
        { "a known id without a value", onlyParameters ({ { { "id", "FilterFreq" } } }) },
        { "a parameter that no patch sets", onlyParameters ({ { { "id", "PitchBend" }, { "value", 0.5 } } }) },
    };
    expectRefused (*processor, good, cases);

    auto source = createProcessor();
    setPlainValue (*source, "FilterFreq", 2500.0f);
    auto beforeAnyPatch = stateTree (saveState (*source));
    beforeAnyPatch.removeChild (beforeAnyPatch.getChildWithName ("metadata"), nullptr);
    restoreState (*processor, blockFromTree (beforeAnyPatch));
    EXPECT_NEAR (plainValue (*processor, "FilterFreq"), 2500.0f, 0.01f);
}

// A state is read within a patch file's bounds: it holds one patch and a few settings.
// Beyond them it is refused before it is parsed (an empty "STATE" of 20 MB took 1.7 GB
// and 17 s, 400,000 attributes 98 s), while the largest state an instance writes is read.
TEST_F (HostState, StatesAreBoundedLikeAPatchFile)
{
    using namespace tessel::upb;
    auto processor = createProcessor();
    makeDistinct (*processor);

    // The state of an instance whose tables are all full, as it writes it, is within them.
    // (Restoring it takes seconds in a debug build: only its reading is checked here.)
    auto largestState = stateTree (saveState (*processor));
    largestState.removeChild (largestState.getChildWithName ("wavetable_data"), nullptr);
    largestState.appendChild (tessel::largestpatch::fullWavetableData(), nullptr);
    const auto largest = blockFromTree (largestState);
    EXPECT_NE (tessel::settings::readHostStateBlock (largest.getData(), static_cast<int> (largest.getSize()), patchFileLimits), nullptr);

    const auto good = saveState (*processor);
    tessel::test::takeAnnouncedPatches (*processor);

    const auto attribute = [] (size_t i) { return " a" + std::to_string (i) + "=\"\""; };
    const auto element = [] (size_t i) { return "<e" + std::to_string (i) + "/>"; };
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "more nodes than a patch", withinRoot (good, repeated ("<a/>", maxPatchFileNodes)) },
        { "more attributes in one element than a patch",
          withinRoot (good, "<a" + repeated ({}, maxPatchAttributesPerElement + 1, attribute) + "/>") },
        { "more names than a patch", withinRoot (good, repeated ({}, maxPatchNames, element)) },
        { "a name longer than a patch's", withinRoot (good, "<" + std::string (maxPatchNameBytes + 1, 'n') + "/>") },
        { "larger than a patch", withinRoot (good, "<!--" + std::string (static_cast<size_t> (maxPatchFileBytes), ' ') + "-->") },
    };
    expectRefused (*processor, good, cases);
}

// A host's project whose state was damaged: every stored value that is not a finite
// number (or no number at all) gives its parameter the default, and a macro mapping's such
// amount is 0. (One value is left whole, spaces around it: a state with none is refused,
// above.)
TEST_F (HostState, ValuesThatAreNotFiniteNumbersRestoreAsDefaults)
{
    auto processor = createProcessor();
    for (auto* parameter : processor->getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue() < 0.5f ? 0.9f : 0.1f);

    auto tree = stateTree (saveState (*processor));
    const char* const damaged[] = { "nan", "inf", "-inf", "-nan", "abc", "" };
    int i = 0;
    for (auto child : tree.getChildWithName ("parameter_data"))
        child.setProperty ("value", child["id"] == juce::var ("FilterFreq") ? juce::var (" 1000.0") : juce::var (damaged[i++ % 6]), nullptr);
    tree.getChildWithName ("macro_data").getChildWithName ("macro2")
        .appendChild (juce::ValueTree ("Mapping", { { "id", "FilterFreq" }, { "amount", "nan" } }), nullptr);

    restoreState (*processor, blockFromTree (tree));
    EXPECT_NEAR (plainValue (*processor, "FilterFreq"), 1000.0f, 0.01f);
    for (auto* parameter : processor->getParameters())
        EXPECT_TRUE (dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID() == "FilterFreq"
                     || parameter->getValue() == parameter->getDefaultValue())
            << parameter->getName (100);
    const auto mapping = stateTree (saveState (*processor)).getChildWithName ("macro_data").getChildWithName ("macro2").getChild (0);
    EXPECT_EQ (mapping["id"].toString(), "FilterFreq");
    EXPECT_EQ (static_cast<double> (mapping["amount"]), 0.0);
}

TEST_F (HostState, LowerCaseRootIsAccepted)
{
    auto original = createProcessor();
    setPlainValue (*original, "FilterFreq", 2000.0f);
    auto tree = stateTree (saveState (*original));

    auto restored = createProcessor();
    juce::ValueTree lowerCase ("state");
    lowerCase.copyPropertiesAndChildrenFrom (tree, nullptr);
    restoreState (*restored, blockFromTree (lowerCase));
    EXPECT_NEAR (plainValue (*restored, "FilterFreq"), 2000.0f, 0.01f);
}

TEST_F (HostState, RestoredLockAppliesAfterThePatch)
{
    auto source = createProcessor();
    setPlainValue (*source, "DelayMixLeft", 90.0f);
    source->perInstanceSettings.setProperty ("delayLock", true, nullptr);
    const auto block = saveState (*source);

    // Unlocked before: the block's delay values arrive, then the group locks.
    auto unlocked = createProcessor();
    setPlainValue (*unlocked, "DelayMixLeft", 10.0f);
    restoreState (*unlocked, block);
    EXPECT_EQ (plainValue (*unlocked, "DelayMixLeft"), 90.0f);
    EXPECT_TRUE (dynamic_cast<ZentrovaParameter*> (unlocked->parameters.getParameter ("DelayMixLeft"))->locked.load());

    // Locked before: the instance keeps its own delay values.
    auto locked = createProcessor();
    setPlainValue (*locked, "DelayMixLeft", 10.0f);
    locked->perInstanceSettings.setProperty ("delayLock", true, nullptr);
    restoreState (*locked, block);
    EXPECT_EQ (plainValue (*locked, "DelayMixLeft"), 10.0f);
}

TEST_F (HostState, ReverbPresetFirstThenThePatch)
{
    auto source = createProcessor();
    source->perInstanceSettings.setProperty ("reverbPreset", 4, nullptr);
    setPlainValue (*source, "ReverbSize", 0.25f);   // the patch's own value, not the preset's
    const auto block = saveState (*source);

    auto restored = createProcessor();
    restoreState (*restored, block);
    EXPECT_EQ (int (restored->perInstanceSettings.getProperty ("reverbPreset")), 4);
    EXPECT_NEAR (plainValue (*restored, "ReverbSize"), 0.25f, 1e-6f);

    // Without per-instance settings the preset becomes empty and no lock changes.
    auto tree = stateTree (block);
    tree.removeChild (tree.getChildWithName ("PerInstanceSettings"), nullptr);
    restored->perInstanceSettings.setProperty ("chorusLock", true, nullptr);
    restoreState (*restored, blockFromTree (tree));
    EXPECT_TRUE (restored->perInstanceSettings.getProperty ("reverbPreset").isVoid());
    EXPECT_TRUE (bool (restored->perInstanceSettings.getProperty ("chorusLock")));
}

TEST_F (HostState, TheStandaloneProgramIgnoresRestores)
{
    auto source = createProcessor();
    setPlainValue (*source, "FilterFreq", 3000.0f);
    const auto block = saveState (*source);

    auto processor = createProcessor (juce::AudioProcessor::wrapperType_Standalone);
    const auto before = allValues (*processor);
    tessel::test::takeAnnouncedPatches (*processor);

    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
    restoreState (*processor, block);
    juce::JUCEApplicationBase::createInstance = nullptr;

    EXPECT_EQ (allValues (*processor), before);
    EXPECT_EQ (tessel::test::takeAnnouncedPatches (*processor), 0);
}

// Run in a process of its own by the test below, which ends it if it takes too long: a
// project whose state holds, beside a patch, one value of 18 MB of references restores
// that patch.
TEST_F (HostState, DISABLED_RestoresAStateWithMegabytesOfReferencesInOneValue)
{
    auto processor = createProcessor();
    makeDistinct (*processor);
    const auto good = saveState (*processor);
    const auto values = allValues (*processor);

    auto restored = createProcessor();
    restoreState (*restored, withinRoot (good, "<x v=\"" + repeated ("&amp;", 3600000) + "\"/>"));
    EXPECT_EQ (allValues (*restored), values);
}

// A host opening such a project waits for the restore on its message thread: it returns
// at once. (It did not return within minutes: every reference copied the whole value
// read so far.) The bound is many times the restore's own time.
TEST (HostStateProcesses, AStateWithMegabytesOfReferencesRestoresAtOnce)
{
    const auto run = tessel::test::runOwnTest ("HostState.DISABLED_RestoresAStateWithMegabytesOfReferencesInOneValue", 60000);
    ASSERT_NE (run.exitCode, -1) << "still restoring after a minute:\n" << run.output;
    EXPECT_TRUE (tessel::test::passedAlone (run)) << run.output;
}
