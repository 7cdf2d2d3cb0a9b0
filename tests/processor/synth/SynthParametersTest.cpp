// The synth's parameter listener and the rules by which parameters follow others.

#include "model/parameters/ChoiceParameters.h"
#include "model/parameters/CurvedParameters.h"
#include "model/parameters/FloatParameters.h"
#include "model/parameters/LogParameters.h"
#include "tests/processor/synth/SynthRig.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <thread>

namespace ParamIndex = tessel::ParamIndex;

using tessel::test::Posted;
using tessel::test::SynthRig;

namespace
{
void setChoice (SynthRig& rig, const char* identifier, int choice)
{
    auto& p = rig.get<StringParameter> (identifier);
    p.setValueNotifyingHost ((float) choice / (float) (p.getNumChoices() - 1));
}

std::vector<int> postedCodes (SynthRig& rig)
{
    std::vector<int> codes;
    for (const auto& e : SynthRig::drain (rig.synth.getQueues().parameterQueue))
        codes.push_back (e.code);
    return codes;
}
}

TEST (SynthParameters, AParameterChangePostsItsEngineValue)
{
    SynthRig rig;
    rig.drainAll();
    auto& drive = rig.get ("FilterDrive");
    drive.setValueNotifyingHost (0.25f);
    EXPECT_EQ (SynthRig::drain (rig.synth.getQueues().parameterQueue),
               (std::vector<Posted> { { ParamIndex::FilterDrive, drive.getEngineValue().i, 0 } }));

    // The host's macro parameters and indices outside the list are not the listener's.
    rig.synth.parameterValueChanged (-1, 0.5f);
    rig.synth.parameterValueChanged (100000, 0.5f);
    rig.synth.parameterValueChanged (rig.get<juce::RangedAudioParameter> ("macro2").getParameterIndex(), 0.5f);
    EXPECT_TRUE (postedCodes (rig).empty());
}

TEST (SynthParameters, FilterSeparationRangeFollowsTheFilterType)
{
    SynthRig rig;
    auto& separation = rig.get<FloatParameter> ("FilterSep");
    rig.drainAll();

    struct Case
    {
        int type;
        float minimum;
    };
    // "Low Pass" .. "Band Reject" and the other singles, then "LP // BP", "LP // HP", "BP // HP".
    for (const auto& c : { Case { 6, -24.0f }, Case { 0, 0.0f }, Case { 5, 0.0f }, Case { 8, -24.0f }, Case { 7, -24.0f }, Case { 0, 0.0f } })
    {
        setChoice (rig, "FilterType", c.type);
        EXPECT_EQ (separation.getMinimum(), c.minimum) << c.type;
        // The engine hears the separation again, in its new range.
        EXPECT_EQ (postedCodes (rig), (std::vector<int> { ParamIndex::FilterType, ParamIndex::FilterSep })) << c.type;
    }

    // The display range follows on the message thread.
    setChoice (rig, "FilterType", 6);
    EXPECT_EQ (separation.getNormalisableRange().start, -24.0f);
}

TEST (SynthParameters, ChordMemoryClearsHoldExceptAfterAPatchLoad)
{
    SynthRig rig;
    auto& hold = rig.get ("KeyboardHold");
    hold.setValueNotifyingHost (1.0f);
    rig.drainAll();

    setChoice (rig, "ChordMemory", 1);
    EXPECT_EQ (hold.getValue(), 0.0f);
    const auto keyboard = SynthRig::drain (rig.synth.getQueues().keyboardQueue);
    EXPECT_EQ (keyboard, (std::vector<Posted> { { ParamIndex::ChordMemory, 1, 0 }, { ParamIndex::KeyboardHold, 0, 0 } }));

    // A patch that sets both keeps both: the dependants run with hold kept.
    hold.setValueNotifyingHost (1.0f);
    auto& patchManager = rig.patchManager();
    rig.synth.patchChanged (patchManager);
    EXPECT_EQ (hold.getValue(), 1.0f);

    // Chord memory off leaves hold alone.
    setChoice (rig, "ChordMemory", 0);
    EXPECT_EQ (hold.getValue(), 1.0f);
}

TEST (SynthParameters, AuxAmountModesFollowTheAuxDestination)
{
    SynthRig rig;
    const auto modeOf = [&rig] (const char* identifier) { return rig.get<ModalFloatParameter> (identifier).getMode(); };

    const int aftertouchMode = modeOf ("AftertouchAuxAmount");
    setChoice (rig, "ModWheelDest", 12);      // "Aux LFO Amount"
    setChoice (rig, "VelocityDest", 13);      // "Attack": also 12 or more
    setChoice (rig, "AftertouchDest", 3);
    setChoice (rig, "AuxModDestination", 5);  // "Filter Sep"

    EXPECT_EQ (modeOf ("AuxModAmount"), 5);
    EXPECT_EQ (modeOf ("AuxModEnvelope"), 5);
    EXPECT_EQ (modeOf ("ModWheelAuxAmount"), 16);     // exactly 12: follows the destination
    EXPECT_EQ (modeOf ("AftertouchAuxAmount"), aftertouchMode);   // its own mode, untouched
    EXPECT_EQ (modeOf ("VelocityAuxAmount"), 0 + 11);   // taken at 13 with "Off"; only exactly 12 follows a destination change

    // A destination that moves to 12 or more takes the aux destination's mode at once.
    setChoice (rig, "VelocityDest", 14);
    EXPECT_EQ (modeOf ("VelocityAuxAmount"), 16);
    setChoice (rig, "ExpressionDest", 12);
    EXPECT_EQ (modeOf ("ExpressionAuxAmount"), 16);

    // The unit follows on the message thread.
    char unit[16] {};
    rig.get<ModalFloatParameter> ("ModWheelAuxAmount").getLabelText (unit, sizeof unit);
    EXPECT_STREQ (unit, "semitones");
}

TEST (SynthParameters, LfoRatesSwitchToCyclesPerBarWhenSynced)
{
    SynthRig rig;
    auto& rate = rig.get<Zen_LfoRateParameter> ("LFO1Rate");
    rig.drainAll();

    struct Case
    {
        int sync;
        bool synced;
    };
    for (const auto& c : { Case { 2, true }, Case { 1, false }, Case { 3, true }, Case { 0, false } })
    {
        setChoice (rig, "LFO1Sync", c.sync);
        EXPECT_EQ (rate.getSyncMode(), c.synced) << c.sync;
        EXPECT_EQ (postedCodes (rig), (std::vector<int> { ParamIndex::LFO1Sync, ParamIndex::LFO1Rate })) << c.sync;
    }
    EXPECT_FALSE (rig.get<Zen_LfoRateParameter> ("LFO2Rate").getSyncMode());
}

TEST (SynthParameters, DisplayFieldsChangeOnTheMessageThread)
{
    // Automation from another thread switches the numbers the engine reads at once; the
    // display range waits for the message thread.
    SynthRig rig;
    auto& separation = rig.get<FloatParameter> ("FilterSep");
    setChoice (rig, "FilterType", 0);
    ASSERT_EQ (separation.getNormalisableRange().start, 0.0f);
    std::thread automation ([&rig] { setChoice (rig, "FilterType", 7); });
    automation.join();

    EXPECT_EQ (separation.getMinimum(), -24.0f);
    EXPECT_EQ (separation.getNormalisableRange().start, 0.0f);
    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return separation.getNormalisableRange().start == -24.0f; }));
}
