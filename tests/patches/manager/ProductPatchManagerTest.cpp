// What the product's patch manager adds: the order in which a patch's parameters are
// applied, locked groups, chords, the engine's tables, and legacy files.

#include "tests/patches/manager/ManagerTestSupport.h"
#include "tests/support/CrashedWrites.h"
#include "tests/support/HostEdits.h"

#include "model/parameters/MacroProcessorParameter.h"

#include <cmath>
#include <tuple>

using namespace tessel::test::manager;

namespace
{
// Writes down every parameter change it hears as (identifier, normalised value): as a
// listener of every parameter, or, handed to the manager, as the synth.
struct OrderRecorder : juce::AudioProcessorParameter::Listener
{
    explicit OrderRecorder (juce::AudioProcessor& p, bool listenToParameters = true) : processor (p), listening (listenToParameters)
    {
        if (listening)
            for (auto* parameter : processor.getParameters())
                parameter->addListener (this);
    }

    ~OrderRecorder() override
    {
        if (listening)
            for (auto* parameter : processor.getParameters())
                parameter->removeListener (this);
    }

    void parameterValueChanged (int index, float value) override
    {
        const auto* parameter = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]);
        heard.emplace_back (parameter->paramID, value);
    }
    void parameterGestureChanged (int, bool) override {}

    juce::AudioProcessor& processor;
    const bool listening;
    std::vector<std::pair<juce::String, float>> heard;
};

juce::ValueTree parameterData (std::initializer_list<std::pair<const char*, double>> values)
{
    juce::ValueTree data (ids::parameterData);
    for (const auto& [id, value] : values)
        data.appendChild (juce::ValueTree ("PARAM", { { "id", id }, { "value", value } }), nullptr);
    return data;
}

juce::ValueTree chordKey (int note)
{
    return juce::ValueTree ("key", { { "note", note }, { "velocity", 100 }, { "aftertouch", 0 } });
}

juce::StringArray childTypes (const juce::ValueTree& tree)
{
    juce::StringArray types;
    for (const auto& child : tree)
        types.add (child.getType().toString());
    return types;
}
}

// The synth follows the load step by step: every parameter of the instrument at its
// default, then the two that change others' ranges, then the patch in its order. Every
// other listener, and a host through its wrapper, hears each parameter once, with its
// final value, inside a gesture.
TEST_F (Manager, TheSynthFollowsEachStepAndEveryoneElseHearsTheOutcomeOnce)
{
    ManagerHost host;
    host.manager.setParameterValue ("NoiseMix", 80.0f);
    host.manager.setParameterValue ("PitchBend", 500.0f);

    const auto data = parameterData ({ { "FilterFreq", 1000.0 }, { "OscMix", 30.0 }, { "FilterType", 2.0 },
                                       { "PitchBend", 100.0 }, { "AuxModDestination", 3.0 }, { "macro2", 0.5 } });

    OrderRecorder synth (host, false);
    host.manager.synth = &synth;
    OrderRecorder listener (host);
    const tessel::test::HostEdits wrapper (host);
    host.manager.applyParameterData (data);

    size_t i = 0;
    for (const auto& child : host.parameters.state)
    {
        auto* parameter = dynamic_cast<ZentrovaParameter*> (host.parameters.getParameter (child["id"].toString()));
        if (parameter == nullptr)
            continue;
        ASSERT_LT (i, synth.heard.size());
        EXPECT_EQ (synth.heard[i].first, parameter->paramID) << i;
        EXPECT_EQ (synth.heard[i].second, parameter->getDefaultValue()) << parameter->paramID;
        ++i;
    }

    const auto normalised = [&host] (const char* id, double value)
    {
        return host.parameters.getParameter (id)->convertTo0to1 (static_cast<float> (value));
    };
    const std::vector<std::pair<juce::String, float>> rest {
        { "AuxModDestination", normalised ("AuxModDestination", 3.0) },
        { "FilterType", normalised ("FilterType", 2.0) },
        { "FilterFreq", normalised ("FilterFreq", 1000.0) },
        { "OscMix", normalised ("OscMix", 30.0) },
        { "FilterType", normalised ("FilterType", 2.0) },
        { "AuxModDestination", normalised ("AuxModDestination", 3.0) },
        { "macro2", 0.5f },
    };
    const std::vector<std::pair<juce::String, float>> afterDefaults (synth.heard.begin() + (long) i, synth.heard.end());
    EXPECT_EQ (afterDefaults, rest);

    // The outcome, in the tree's order, once per parameter, each edit a gesture of its own.
    std::vector<std::pair<juce::String, float>> outcome;
    std::vector<std::tuple<int, int, float>> gestures, heardByWrapper;
    using Event = tessel::test::HostEdits::Event;
    for (const auto& child : host.parameters.state)
    {
        const auto* parameter = host.parameters.getParameter (child["id"].toString());
        outcome.emplace_back (parameter->paramID, parameter->getValue());
        const int index = parameter->getParameterIndex();
        gestures.insert (gestures.end(), { { Event::begin, index, 0.0f }, { Event::edit, index, parameter->getValue() },
                                           { Event::end, index, 0.0f } });
    }
    for (const auto& e : wrapper.events())
        heardByWrapper.emplace_back (e.kind, e.index, e.value);
    EXPECT_EQ (listener.heard, outcome);
    EXPECT_EQ (heardByWrapper, gestures);

    // What the patch lacks is at its default; the pitch bend ignores the patch.
    EXPECT_EQ (host.plain ("NoiseMix"), host.parameter ("NoiseMix").convertFrom0to1 (host.parameter ("NoiseMix").getDefaultValue()));
    EXPECT_EQ (host.parameter ("PitchBend").getValue(), host.parameter ("PitchBend").getDefaultValue());

    // The parameter tree's own record follows, so the next save writes what is heard.
    const auto saved = host.manager.copyParameterState();
    EXPECT_NEAR (static_cast<double> (saved.getChildWithProperty ("id", "NoiseMix")["value"]),
                 host.plain ("NoiseMix"), 1e-6);
}

// A damaged or hand-edited patch, chosen in the library as the browser does: every value
// that is not a finite number gives its parameter the default, whatever the parameter held
// before, and a macro mapping's amount that is not one is 0.
TEST_F (Manager, ValuesThatAreNotFiniteNumbersLoadAsDefaults)
{
    ManagerHost host;
    for (auto* parameter : host.getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue() < 0.5f ? 0.9f : 0.1f);

    const char* const damaged[] = { "nan", "-nan", "inf", "-inf" };
    auto patch = makePatch ("Damaged");
    auto values = patch.getChildWithName (ids::parameterData);
    values.removeAllChildren (nullptr);
    int i = 0;
    for (const auto& child : host.parameters.state)
        values.appendChild (juce::ValueTree ("PARAM", { { "id", child["id"] }, { "value", damaged[i++ % 4] } }), nullptr);
    auto macros = host.macroManager.createMacroDataTree();
    macros.getChildWithName ("macro1").appendChild (juce::ValueTree ("Mapping", { { "id", "FilterFreq" }, { "amount", "nan" } }), nullptr);
    patch.appendChild (macros, nullptr);
    const auto file = writePatch (userPatchFolder(), patch);
    host.manager.refreshLibrary (nullptr);

    host.manager.selectInLibrary (file.getFullPathName());
    ASSERT_EQ (host.manager.getCurrentPatchName(), "Damaged");

    for (auto* parameter : host.getParameters())
        EXPECT_EQ (parameter->getValue(), parameter->getDefaultValue()) << parameter->getName (100);
    auto* macro1 = dynamic_cast<tessel::MacroProcessorParameter*> (host.parameters.getParameter ("macro1"));
    ASSERT_NE (macro1, nullptr);
    EXPECT_EQ (macro1->getMappingAmount ("FilterFreq"), 0.0f);
}

TEST_F (Manager, APatchWithoutFilterTypeSetsItToItsLowestAndLockedGroupsKeepTheirValues)
{
    ManagerHost host;
    host.manager.setParameterValue ("FilterType", 4.0f);
    host.manager.setParameterValue ("DelayMixLeft", 10.0f);
    host.perInstanceSettings.setProperty ("delayLock", true, nullptr);

    host.manager.applyParameterData (parameterData ({ { "DelayMixLeft", 80.0 }, { "FilterFreq", 900.0 } }));

    EXPECT_EQ (host.plain ("FilterType"), 0.0f);
    EXPECT_EQ (host.plain ("DelayMixLeft"), 10.0f);
    EXPECT_NEAR (host.plain ("FilterFreq"), 900.0f, 0.01f);
}

TEST_F (Manager, ChordsAreSavedOnlyAboveHalfAndLoadUnlessLocked)
{
    ManagerHost host;
    const auto folder = userPatchFolder();
    host.parameters.loadChords (juce::ValueTree ("chords", {}, { chordKey (60), chordKey (64), chordKey (67) }));
    auto& chordMemory = host.parameter ("ChordMemory");

    chordMemory.setValue (0.5f);
    ASSERT_TRUE (host.manager.savePatch (saveForm ("At Half"), folder.getFullPathName(), false));
    EXPECT_EQ (childTypes (readPatch (folder.getChildFile ("At Half.xml"))),
               juce::StringArray ({ "metadata", "parameter_data", "macro_data", "wavetable_data" }));

    // The save loaded "At Half" back, and a patch without chords empties the chord memory.
    EXPECT_EQ (host.parameters.getChords().getNumChildren(), 0);
    host.parameters.loadChords (juce::ValueTree ("chords", {}, { chordKey (60), chordKey (64), chordKey (67) }));
    chordMemory.setValue (std::nextafter (0.5f, 1.0f));
    ASSERT_TRUE (host.manager.savePatch (saveForm ("Above"), folder.getFullPathName(), false));
    const auto withChords = readPatch (folder.getChildFile ("Above.xml"));
    EXPECT_EQ (childTypes (withChords), juce::StringArray ({ "metadata", "parameter_data", "chords", "macro_data", "wavetable_data" }));
    EXPECT_EQ (withChords.getChildWithName (ids::chords).getNumChildren(), 3);
    EXPECT_FALSE (host.parameters.getChords().getParent().isValid());

    // A patch with chords brings them; with the chord lock on a patch without them keeps them.
    host.manager.applyPatch (makePatch ("No Chords"));
    EXPECT_EQ (host.parameters.getChords().getNumChildren(), 0);
    host.manager.applyPatch (withChords);
    EXPECT_EQ (host.parameters.getChords().getNumChildren(), 3);

    host.perInstanceSettings.setProperty ("chordLock", true, nullptr);
    host.manager.applyPatch (makePatch ("No Chords"));
    EXPECT_EQ (host.parameters.getChords().getNumChildren(), 3);
}

TEST_F (Manager, WavetableDataGoesToTheFourTablesInOrder)
{
    ManagerHost host;
    const auto named = [&host] (int table, const juce::String& name)
    {
        auto tree = host.tables.getTable (table)->getState();
        tree.setProperty ("name", name, nullptr);
        return tree;
    };
    const auto names = [&host]
    {
        juce::StringArray list;
        for (int i = 0; i < tessel::TableSet::numTables; ++i)
            list.add (host.tables.getTable (i)->getStateTree()["name"].toString());
        return list;
    };

    // Five children: the four tables take the first four, the fifth is ignored.
    auto patch = makePatch ("Tables");
    juce::ValueTree data (ids::wavetableData);
    for (int i = 0; i < 5; ++i)
        data.appendChild (named (juce::jmin (i, 3), "T" + juce::String (i)), nullptr);
    patch.appendChild (data, nullptr);
    host.manager.applyPatch (patch);
    EXPECT_EQ (names(), juce::StringArray ({ "T0", "T1", "T2", "T3" }));

    // Two children change the two wavetables only.
    auto shorter = makePatch ("Two Tables");
    shorter.appendChild (juce::ValueTree (ids::wavetableData, {}, { named (0, "A"), named (1, "B") }), nullptr);
    host.manager.applyPatch (shorter);
    EXPECT_EQ (names(), juce::StringArray ({ "A", "B", "T2", "T3" }));

    // A save carries all four, last.
    ASSERT_TRUE (host.manager.savePatch (saveForm ("Saved Tables"), userPatchFolder().getFullPathName(), false));
    const auto saved = readPatch (userPatchFolder().getChildFile ("Saved Tables.xml")).getChildWithName (ids::wavetableData);
    ASSERT_EQ (saved.getNumChildren(), 4);
    EXPECT_EQ (saved.getChild (1)["name"].toString(), "B");
}

TEST_F (Manager, LegacyFilesAreFoundWhateverTheirCaseAndImportRescans)
{
    const std::pair<const char*, bool> names[] = {
        { "/p/Old.fxp", true }, { "/p/OLD.FXP", true }, { "/p/Bank.AuPreset", true },
        { "/p/a.b.aupreset", true }, { "/p/Lead.xml", false }, { "/p/Lead.fxp.xml", false },
    };
    for (const auto& [path, legacy] : names)
        EXPECT_EQ (Zen_PatchManager::isLegacyPatchFile (path), legacy) << path;

    const auto folder = userPatchFolder();
    folder.getChildFile ("Old Bank.FXP").replaceWithText ("not a preset container");
    const auto mine = writePatch (folder, makePatch ("Mine", "FilterFreq", 123.0));

    ManagerHost host;
    host.manager.refreshLibrary (nullptr);
    ASSERT_EQ (host.manager.library->getLegacyFiles().size(), 1u);

    // A file that does not convert is skipped silently: nothing is written, nobody is told.
    RecordingListener listener;
    host.manager.listeners.add (&listener);
    host.manager.importLegacyPatches (nullptr, folder.getFullPathName());
    EXPECT_EQ (host.manager.library->getLegacyFiles().size(), 1u);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 2);
    EXPECT_NEAR (static_cast<double> (readPatch (mine).getChildWithName (ids::parameterData).getChild (0)["value"]), 123.0, 1e-9);
    EXPECT_TRUE (listener.events.isEmpty());
    host.manager.listeners.remove (&listener);
}

TEST_F (Manager, TheFirstLibraryListsLegacyFilesAndSkipsHostilePatches)
{
    const auto folder = userPatchFolder();
    const auto mine = writePatch (folder, makePatch ("Mine"));
    ASSERT_TRUE (folder.getChildFile ("Old Bank.fxp").replaceWithText ("not a preset container"));

    // Each of these crashed the first start, inside the processor's constructor.
    juce::String deep;
    for (int i = 0; i < 100000; ++i)
        deep << "<a>";
    const auto nested = folder.getChildFile ("Nested.xml");
    const auto entity = folder.getChildFile ("Entity.xml");
    ASSERT_TRUE (nested.replaceWithText ("<patch>" + deep));
    ASSERT_TRUE (entity.replaceWithText ("<!DOCTYPE patch [<!ENTITY a \"&a;\">]>"
                                         "<patch><metadata name=\"&a;\"/><parameter_data/></patch>"));

    // A write that a crash interrupted goes at the next start; a file that only looks like
    // one (nobody recorded it) is the user's and stays.
    const auto leftover = tessel::test::crashDuringAtomicWrite (mine).temporary;
    ASSERT_TRUE (leftover.existsAsFile());
    const auto lookAlike = folder.getChildFile (".Notes.xml." + juce::String (tessel::test::idOfAnEndedProcess()) + ".0.tmp");
    ASSERT_TRUE (lookAlike.replaceWithText ("mine"));

    ManagerHost host;   // no library file yet: the first one is built here
    EXPECT_EQ (host.manager.library->getLegacyFiles().size(), 1u);
    EXPECT_TRUE (host.manager.library->findEntryByPath (mine.getFullPathName()).isValid());
    EXPECT_FALSE (host.manager.library->findEntryByPath (nested.getFullPathName()).isValid());
    EXPECT_FALSE (host.manager.library->findEntryByPath (entity.getFullPathName()).isValid());
    EXPECT_FALSE (leftover.exists());
    EXPECT_TRUE (lookAlike.existsAsFile());
}
