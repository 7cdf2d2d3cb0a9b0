#include "testkit/ParameterLayoutHost.h"
#include "model/parameterset/ParameterSet.h"
#include "model/settings/Settings.h"
#include "model/tree/Zen_ValueTreeState.h"

#include <gtest/gtest.h>

namespace
{
// A bare processor holding the parameter tree the way the instrument's processor does.
struct TreeHost : tessel::BareAudioProcessor
{
    TreeHost() { parameters.initListener (&perInstanceSettings); }

    ZentrovaParameter& get (const char* identifier)
    {
        return *dynamic_cast<ZentrovaParameter*> (parameters.getParameter (identifier));
    }

    juce::ValueTree perInstanceSettings = tessel::settings::createPerInstanceSettings();
    juce::UndoManager undoManager;
    Zen_ValueTreeState parameters { *this, &undoManager, "parameter_data" };
};

juce::ValueTree key (int note)
{
    return juce::ValueTree ("key", { { "note", note }, { "velocity", 100 }, { "aftertouch", 0 } });
}

std::vector<int> heldKeys (const ChordMemory& memory)
{
    int keys[KeyboardDescriptor::numKeys];
    const int count = memory.getKeys().getPressOrder (keys, KeyboardDescriptor::numKeys);
    return std::vector<int> (keys, keys + count);
}
}

TEST (ValueTreeState, ParametersByIndexHoldTheInstrumentsParameters)
{
    TreeHost host;
    const auto& byIndex = host.parameters.parametersByIndex;

    ASSERT_NE (byIndex[58], nullptr);
    EXPECT_EQ (byIndex[58]->getIdentifier(), "LFO1TablePosition");

    int filled = 0;
    for (int i = 0; i < tessel::ParamIndex::NumIndexed; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (byIndex[static_cast<size_t> (i)] != nullptr, tessel::ParameterSet::hasParameter (i));
        if (byIndex[static_cast<size_t> (i)] != nullptr)
        {
            EXPECT_EQ (byIndex[static_cast<size_t> (i)]->getIndex(), i);
            ++filled;
        }
    }
    EXPECT_EQ (filled, 178);   // the four macros have no entry
    EXPECT_EQ (host.getParameters().size(), 182);
}

TEST (ValueTreeState, InitialPatchIsTheCompiledInFile)
{
    TreeHost host;
    const auto file = juce::File (ZEN_SOURCE_DIR).getChildFile ("resources/Init.xml");
    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (host.parameters.initPatch.isEquivalentTo (juce::ValueTree::fromXml (*xml)));
    EXPECT_EQ (host.parameters.initPatch.getChildWithName ("parameter_data").getNumChildren(), 182);
}

TEST (ValueTreeState, EachLockFlagLocksExactlyItsGroup)
{
    const std::pair<const char*, int> groups[] = {
        { "delayLock", 15 }, { "chorusLock", 5 }, { "reverbLock", 8 }, { "arpLock", 7 }, { "chordLock", 3 },
    };

    for (const auto& [flag, size] : groups)
    {
        SCOPED_TRACE (flag);
        TreeHost host;
        const auto* group = tessel::LockGroups::findGroup (flag);
        ASSERT_NE (group, nullptr);
        EXPECT_EQ (group->count, size);

        host.perInstanceSettings.setProperty (flag, true, nullptr);

        int locked = 0;
        for (auto* parameter : host.parameters.parametersByIndex)
            if (parameter != nullptr && parameter->locked)
                ++locked;
        EXPECT_EQ (locked, size);

        for (int i = 0; i < group->count; ++i)
        {
            auto& parameter = host.get (group->identifiers[i]);
            const auto before = parameter.getValue();
            parameter.setValue (before < 0.5f ? 1.0f : 0.0f);
            EXPECT_EQ (parameter.getValue(), before) << group->identifiers[i];
        }

        host.perInstanceSettings.setProperty (flag, false, nullptr);
        auto& first = host.get (group->identifiers[0]);
        EXPECT_FALSE (first.locked.load());
        first.setValue (1.0f);
        EXPECT_EQ (first.getValue(), 1.0f);
    }
}

TEST (ValueTreeState, OtherSettingsAndUnknownIdentifiersLockNothing)
{
    TreeHost host;
    host.perInstanceSettings.setProperty ("reverbPreset", 3, nullptr);
    host.perInstanceSettings.setProperty ("isBrowserVisible", true, nullptr);
    for (auto* parameter : host.parameters.parametersByIndex)
    {
        if (parameter != nullptr)
        {
            EXPECT_FALSE (parameter->locked.load()) << parameter->getIdentifier();
        }
    }

    const char* const list[] = { "NoSuchParameter", "macro1", "DelayMixLeft" };
    const juce::Identifier flag ("test");
    host.parameters.setParametersLocked ({ &flag, list, 3 }, true);
    EXPECT_TRUE (host.get ("DelayMixLeft").locked.load());
}

TEST (ValueTreeState, ChordsTreeFormsAndOrderMode)
{
    const juce::ValueTree mixed ("chords", {}, { key (60), juce::ValueTree ("chord", {}, { key (64), key (67) }), key (72) });
    const juce::ValueTree keysOnly ("chords", {}, { key (67), juce::ValueTree ("other"), key (60), key (64) });
    const juce::ValueTree outOfRange ("chords", {}, { key (60), key (128), key (-1) });

    TreeHost host;
    host.parameters.loadChords (mixed);
    EXPECT_EQ (heldKeys (host.parameters.chordMemory), (std::vector<int> { 64, 67 }));

    host.parameters.loadChords (keysOnly);
    EXPECT_EQ (heldKeys (host.parameters.chordMemory), (std::vector<int> { 67, 60, 64 }));
    EXPECT_EQ (host.parameters.getChords().getNumChildren(), 3);

    host.parameters.loadChords (outOfRange);
    EXPECT_EQ (heldKeys (host.parameters.chordMemory), (std::vector<int> { 60 }));

    // "ArpeggioOrder" at its first choice ("Pitch") plays the chord in pitch order.
    EXPECT_EQ (host.parameters.chordMemory.getKeys().getOrderMode(), KeyboardDescriptor::PitchOrder);
    host.get ("ArpeggioOrder").setValue (1.0f);
    host.parameters.loadChords (keysOnly);
    EXPECT_EQ (host.parameters.chordMemory.getKeys().getOrderMode(), KeyboardDescriptor::PressOrder);
}

TEST (ValueTreeState, ChordLockKeepsTheChordMemory)
{
    TreeHost host;
    host.parameters.loadChords (juce::ValueTree ("chords", {}, { key (60), key (64) }));

    host.perInstanceSettings.setProperty ("chordLock", true, nullptr);
    EXPECT_TRUE (host.parameters.isChordLocked());
    EXPECT_TRUE (host.get ("ChordMemory").locked.load());

    host.parameters.clearChordMemory();
    host.parameters.loadChords (juce::ValueTree ("chords", {}, { key (72) }));
    EXPECT_EQ (heldKeys (host.parameters.chordMemory), (std::vector<int> { 60, 64 }));

    host.perInstanceSettings.setProperty ("chordLock", false, nullptr);
    EXPECT_FALSE (host.parameters.isChordLocked());
    host.parameters.clearChordMemory();
    EXPECT_TRUE (heldKeys (host.parameters.chordMemory).empty());
    EXPECT_EQ (host.parameters.getChords().getNumChildren(), 0);
}
