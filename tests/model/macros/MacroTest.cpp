/*
 * Checks how macros modulate parameters, from mapping edits to the values posted for the engine. A
 * typical test builds a rig, gives a target a base value, maps it to a macro with an amount and
 * then moves the macro; the modulated value is the target's own value plus macro times amount.
 * Results are read back from the parameter, from the mapping trees and from the posted events,
 * which are kept in one row for the message thread and one for other threads. Taking a row's
 * events empties it, so posts caused by the setup are discarded before a test counts.
 */
#include "tests/model/macros/MacroEngineRig.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <thread>

namespace ParamIndex = tessel::ParamIndex;
namespace ParameterSet = tessel::ParameterSet;

using tessel::test::ParameterSetHost;

namespace
{
// A processor's worth of macros: the parameter tree, the manager and the engine side.
struct MacroRig : tessel::test::MacroEngineRig
{
    // The targets re-posted on the message thread since the last call, as (index, value).
    std::vector<std::pair<int, float>> postedFromMessageThread()
    {
        std::vector<std::pair<int, float>> posted;
        // Only the message thread's row is taken, so a post made on another thread stays out of
        // this list.
        for (const auto& event : takePosted (messageThreadRow))
            posted.emplace_back (event.index, event.value.f);
        return posted;
    }
};

// Builds one macro's entry of the macro data by hand: the type names the macro, and each child is
// a mapping with its id and amount. No undo manager is passed, so building it adds no undo step.
juce::ValueTree mappingTree (const char* type, const char* name, std::initializer_list<std::pair<const char*, float>> mappings)
{
    juce::ValueTree tree (type);
    tree.setProperty ("name", name, nullptr);
    for (const auto& [id, amount] : mappings)
        tree.appendChild (juce::ValueTree ("Mapping", { { "id", id }, { "amount", amount } }), nullptr);
    return tree;
}
}

TEST (Macros, ModulationGoldenValues)
{
    MacroRig rig;
    auto& target = rig.host.get ("FilterDrive");   // sends its normalised (modulated) value
    target.setValueNotifyingHost (0.3f);
    auto& macro = rig.macro (1);
    macro.addMapping ("FilterDrive");
    macro.setMappingAmount ("FilterDrive", 0.4f);
    // Setting the base value and the amount may post too; clearing that leaves the count below to
    // the macro's move alone.
    rig.postedFromMessageThread();

    macro.setValueNotifyingHost (0.5f);
    // Half the macro's travel applies half the amount: 0.3 + 0.5 * 0.4 = 0.5. The parameter's own
    // value stays at 0.3, as modulation is kept apart from it.
    EXPECT_FLOAT_EQ (target.getModulatedValue(), 0.5f);
    EXPECT_FLOAT_EQ (target.getValue(), 0.3f);
    const auto posted = rig.postedFromMessageThread();
    ASSERT_EQ (posted.size(), 1u);
    EXPECT_EQ (posted[0].first, ParamIndex::FilterDrive);
    EXPECT_FLOAT_EQ (posted[0].second, 0.5f);

    macro.setValueNotifyingHost (1.0f);
    // 0.3 + 1.0 * 0.4.
    EXPECT_FLOAT_EQ (target.getModulatedValue(), 0.7f);

    // A changed amount alone (macro unchanged) reaches the target too.
    macro.setMappingAmount ("FilterDrive", -0.3f);
    EXPECT_FLOAT_EQ (target.getModulatedValue(), 0.0f);
    EXPECT_FLOAT_EQ (target.getModulationOffset(), -0.3f);
    // The post of the move to 1.0 was not cleared, so the newest entry is the one that belongs to
    // the amount.
    EXPECT_FLOAT_EQ (rig.postedFromMessageThread().back().second, 0.0f);
}

TEST (Macros, AmountsNeverCarryTheTargetPastItsEnds)
{
    MacroRig rig;
    auto& macro = rig.macro (2);
    // An amount is limited to the room the target has when it is set. At 0.6, a request of 0.9 is
    // cut to 1 - 0.6 = 0.4 and one of -0.9 to -0.6, while 0.2 fits and is kept. A target at 0 has
    // no room downwards, so -0.5 becomes 0.
    struct Case { float targetValue, requested, stored; };
    for (const auto& c : { Case { 0.6f, 0.9f, 0.4f }, Case { 0.6f, -0.9f, -0.6f }, Case { 0.6f, 0.2f, 0.2f },
                           Case { 0.0f, -0.5f, 0.0f }, Case { 0.0f, 1.5f, 1.0f }, Case { 1.0f, -1.5f, -1.0f } })
    {
        rig.host.get ("FilterDrive").setValueNotifyingHost (c.targetValue);
        macro.addMapping ("FilterDrive");
        macro.setMappingAmount ("FilterDrive", c.requested);
        EXPECT_FLOAT_EQ (macro.getMappingAmount ("FilterDrive"), c.stored) << c.targetValue << " " << c.requested;
        // Each case starts from a new mapping, so no amount carries over.
        macro.removeMapping ("FilterDrive");
    }

    // Not mapped: nothing is stored.
    macro.setMappingAmount ("OscMix", 0.5f);
    EXPECT_FALSE (macro.findMapping ("OscMix").isValid());
    EXPECT_EQ (macro.getMappingAmount ("OscMix"), 0.0f);
}

TEST (Macros, RemovingAMappingIsOneUndoableStep)
{
    MacroRig rig;
    auto& target = rig.host.get ("FilterDrive");
    target.setValueNotifyingHost (0.3f);
    auto& macro = rig.macro (1);
    macro.addMapping ("FilterDrive");
    macro.setMappingAmount ("FilterDrive", 0.4f);
    macro.addMapping ("OscMix");
    macro.setMappingAmount ("OscMix", 0.2f);
    macro.setValueNotifyingHost (0.5f);
    // 0.5 * 0.4; without an offset here, the zero after the removal would prove nothing.
    ASSERT_FLOAT_EQ (target.getModulationOffset(), 0.2f);

    macro.removeMapping ("FilterDrive");
    EXPECT_FALSE (macro.findMapping ("FilterDrive").isValid());
    // The removal must also take back the offset it had put on the target, without the macro
    // moving again.
    EXPECT_EQ (target.getModulationOffset(), 0.0f);

    ASSERT_TRUE (rig.host.undoManager.undo());
    EXPECT_FLOAT_EQ (macro.getMappingAmount ("FilterDrive"), 0.4f);
    // Undo restores more than the tree: the offset is applied again from the macro's current 0.5.
    EXPECT_FLOAT_EQ (target.getModulationOffset(), 0.2f);

    // The instrument's "remove all" is one such step per mapping: one undo brings back the
    // mapping removed last, with its amount.
    macro.removeAllMappings();
    EXPECT_EQ (macro.getMappings().getNumChildren(), 0);
    EXPECT_EQ (target.getModulationOffset(), 0.0f);
    EXPECT_EQ (rig.host.get ("OscMix").getModulationOffset(), 0.0f);
    ASSERT_TRUE (rig.host.undoManager.undo());
    // OscMix was removed second, so a single undo leaves FilterDrive unmapped.
    EXPECT_EQ (macro.getMappings().getNumChildren(), 1);
    EXPECT_FLOAT_EQ (macro.getMappingAmount ("OscMix"), 0.2f);
}

TEST (Macros, MacroDataRoundTripAndPartialData)
{
    MacroRig saved;
    saved.macro (1).addMapping ("FilterDrive");
    saved.macro (1).setMappingAmount ("FilterDrive", 0.25f);
    saved.macro (3).addMapping ("OscMix");
    const auto data = saved.manager.createMacroDataTree();

    ASSERT_EQ (data.getType().toString(), "macro_data");
    // Macros 2 and 4 have no mappings, yet each of the four gets an entry.
    ASSERT_EQ (data.getNumChildren(), 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (data.getChild (i).getType().toString(), "macro" + juce::String (i + 1));
        EXPECT_EQ (data.getChild (i)["name"].toString(), "Macro " + juce::String (i + 1));
    }

    // A restore applies only the macros the data names; the others keep their mappings.
    MacroRig restored;
    restored.macro (2).addMapping ("NoiseMix");
    restored.macro (4).addMapping ("OscMix");
    juce::ValueTree partial ("macro_data");
    // A tree node has one parent, so the entry is copied rather than pulled out of the saved data.
    partial.appendChild (data.getChild (0).createCopy(), nullptr);
    partial.appendChild (mappingTree ("macro3", "Wobble", { { "FilterQ", 0.1f } }), nullptr);
    // The loop also passes macro2 and macro4, which the partial data lacks; those calls must
    // change nothing.
    for (const auto& identifier : restored.manager.getMacroIdentifiers())
        restored.manager.applyMacroData (partial, identifier);

    EXPECT_TRUE (restored.macro (1).getMappings().isEquivalentTo (saved.macro (1).getMappings()));
    EXPECT_EQ (restored.macro (3).getMappings()["name"].toString(), "Wobble");
    EXPECT_FLOAT_EQ (restored.macro (3).getMappingAmount ("FilterQ"), 0.1f);
    EXPECT_FALSE (restored.macro (3).findMapping ("OscMix").isValid());
    EXPECT_TRUE (restored.macro (2).findMapping ("NoiseMix").isValid());
    EXPECT_TRUE (restored.macro (4).findMapping ("OscMix").isValid());

    // The engine follows a restored mapping.
    restored.macro (1).setValueNotifyingHost (1.0f);
    // 1.0 * 0.25, with no amount set by hand on this rig.
    EXPECT_FLOAT_EQ (restored.host.get ("FilterDrive").getModulationOffset(), 0.25f);
}

TEST (Macros, CopiedPropertiesRenameMacrosAndClearMissingOnes)
{
    MacroRig rig;
    rig.macro (1).addMapping ("FilterDrive");
    juce::ValueTree names ("macro_data");
    names.appendChild (mappingTree ("macro1", "Brightness", {}), nullptr);
    names.appendChild (mappingTree ("macro2", "Width", {}), nullptr);

    rig.manager.copyMacroProperties (names);
    EXPECT_EQ (rig.macro (1).getMappings()["name"].toString(), "Brightness");
    EXPECT_EQ (rig.macro (2).getMappings()["name"].toString(), "Width");
    // The data has no entry for macro 3, so even its name is cleared.
    EXPECT_EQ (rig.macro (3).getMappings().getNumProperties(), 0);
    EXPECT_TRUE (rig.macro (1).findMapping ("FilterDrive").isValid());   // children untouched
}

TEST (Macros, ApplyingAValueAllocatesNothingAndKeepsAtMost128Targets)
{
    MacroRig rig;
    auto& macro = rig.macro (4);
    int mapped = 0;
    // Maps 130 parameters in index order, two above the limit of 128, and skips indexes that have
    // no parameter.
    for (int index = 0; index < ParamIndex::NumIndexed && mapped < 130; ++index)
        if (ParameterSet::hasParameter (index))
        {
            macro.addMapping (ParameterSet::names[index].identifier);
            macro.setMappingAmount (ParameterSet::names[index].identifier, 0.01f);
            ++mapped;
        }
    ASSERT_EQ (mapped, 130);

    auto& engineMacro = rig.engineMacro (4);
    tessel::MacroTargetList targets;
    {
        // The mappings are finished by now, so their allocations are not counted. The second call
        // repeats the value, to cover a repeated application as well as the first.
        tessel::test::AllocationCounter allocations;
        targets = engineMacro.applyValue (0.75f);
        targets = engineMacro.applyValue (0.75f);
        EXPECT_EQ (allocations.count(), 0);
    }
    EXPECT_EQ (targets.size(), tessel::maxMacroTargets);
    EXPECT_EQ (targets[0], ParamIndex::FilterType);
    // The first 128 in index order are kept, so slot 127 is the last one in use.
    const char* last = ParameterSet::names[targets[127]].identifier;
    // The amount is read back instead of taken as 0.01, because the target's own value may have
    // limited it.
    EXPECT_FLOAT_EQ (rig.host.get (last).getModulationOffset(), 0.75f * macro.getMappingAmount (last));
}

TEST (Macros, AutomationOffTheMessageThreadPostsOnTheOtherRow)
{
    MacroRig rig;
    rig.host.get ("FilterDrive").setValueNotifyingHost (0.3f);
    rig.macro (1).addMapping ("FilterDrive");
    rig.macro (1).setMappingAmount ("FilterDrive", 0.4f);
    rig.postedFromMessageThread();

    std::thread automation ([&rig] { rig.macro (1).setValueNotifyingHost (1.0f); });
    // Joined before the rows are read, so the post has been made and the rig is no longer shared.
    automation.join();

    const auto posted = rig.takePosted (MacroRig::otherThreadRow);
    ASSERT_EQ (posted.size(), 1u);
    EXPECT_EQ (posted[0].index, ParamIndex::FilterDrive);
    EXPECT_FLOAT_EQ (posted[0].value.f, 0.7f);
    EXPECT_TRUE (rig.postedFromMessageThread().empty());
}

TEST (Macros, ARampPostedByTheBaseEngineMacroEnds)
{
    // A notifier that does not take the next value must not keep the posting thread in
    // the ramp: one post per step left, then it returns.
    ParameterSetHost host;
    tessel::MacroManager manager (host.state);
    tessel::MacroParameter macro (host.state, manager);
    macro.attach (host.state, "macro1");
    std::vector<float> values;
    macro.setValueCallback ([&values] (float v) { values.push_back (v); });
    int posts = 0;
    // Counts without calling getNextValue, so nothing moves the ramp along for the posting thread.
    macro.setAudioThreadNotifier ([&posts] { ++posts; });
    macro.getNextValue();

    std::thread automation ([&host] { host.get<juce::RangedAudioParameter> ("macro1").setValueNotifyingHost (1.0f); });
    // If the ramp waited for its values to be taken, this join would not return.
    automation.join();
    // The first step, 0.25, goes to the callback; at that step size three more remain up to 1.0,
    // hence three posts.
    EXPECT_EQ (values, (std::vector<float> { 0.25f }));
    EXPECT_EQ (posts, 3);
}
