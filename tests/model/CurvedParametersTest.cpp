// Logarithmic, tempo-syncable, LFO-rate, spline and modal parameters.

#include "model/parameters/CurvedParameters.h"
#include "model/parameters/LogParameters.h"
#include "model/parameterset/ParameterTables.h"

#include "tests/model/ParameterTexts.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

namespace ParameterSet = tessel::ParameterSet;

using tessel::test::labelText;
using tessel::test::textAt;
using tessel::test::widestText;

namespace
{
    const ZentrovaParameter::NameInfo testNames { "Test Parameter", "Test", "TestParameter" };

    // Two ranges in one parameter: 16 to 768 bpm in free mode, and whole numbers from 1 to 64
    // labelled Bts/Bar once a test switches sync on. It starts in free mode.
    std::unique_ptr<FloatIntParameter> makeTempo()
    {
        return std::make_unique<FloatIntParameter> (18, testNames, false, "bpm", 16.0f, 768.0f, "d0", 0.0f, false,
                                                    "Bts/Bar", 1, 64);
    }
}

TEST (LogFloatParameter, CutoffCurveAgainstItsLinearFrameworkValue)
{
    // The shown value follows 16 * 1000^x, so the middle reads 16 * 31.62 = 506 Hz. The
    // framework's range stays linear and gives 16 + 0.5 * 15984 = 8008 for the same position, so
    // the two must not be used in place of each other.
    LogFloatParameter cutoff (2, testNames, false, "Hz", 16.0f, 16000.0f, "d0", 0.0f, true);

    EXPECT_EQ (textAt (cutoff, 0.5f), "506");
    EXPECT_EQ (cutoff.getNormalisableRange().convertFrom0to1 (0.5f), 8008.0f);
    EXPECT_FLOAT_EQ (cutoff.getEngineValue().f, 0.5f);   // the engine takes it normalised
    EXPECT_EQ (textAt (cutoff, 0.0f), "16");
    EXPECT_EQ (textAt (cutoff, 1.0f), "16000");

    // The unit after the number is accepted. The result is a position, ln(440 / 16) / ln(1000) or
    // about 0.48, which is why it goes back through getText to be compared.
    const float typed = cutoff.getValueForTextString ("440 Hz");
    EXPECT_EQ (cutoff.getText (typed, 0), "440");
}

TEST (LogFloatParameter, SkewedEnvelopeTimeAndItsSearch)
{
    LogFloatParameter attack (25, testNames, false, "Secs", 0.001f, 15.0f, "d4", 0.002f, false);

    EXPECT_EQ (textAt (attack, 0.0f), "0.0010");
    EXPECT_EQ (textAt (attack, 1.0f), "15.0000");
    // textAt leaves the parameter at the position it was asked for, here 1. The value string has
    // six decimals, whatever the "d4" format of the display says.
    EXPECT_EQ (attack.getValueString(), "15.000000");

    // A pure logarithm would put 1 second at ln(1000) / ln(15000) = 0.7184. The blended curve
    // reaches it a little earlier, and the tolerance is tight enough to tell the two apart.
    const float one = attack.getValueForTextString ("1");
    EXPECT_NEAR (one, 0.7163f, 5.0e-4f);
    EXPECT_EQ (attack.getText (one, 0), "1.0000");

    // Typed values read back as typed, above mid-range too, where the blend with the
    // linear curve lifts the pure logarithmic estimate.
    for (const char* typed : { "0.0042", "0.2500", "3.5000", "12.0000", "14.9990" })
        EXPECT_EQ (attack.getText (attack.getValueForTextString (typed), 0), typed);

    // The pure logarithm puts 15 at ln(3750) / ln(5000) = 0.966, where the blended curve is
    // already higher, so the search has to move down from that estimate.
    LogFloatParameter glide (54, testNames, false, "Secs", 0.004f, 20.0f, "d2", 0.1f, false);
    EXPECT_EQ (glide.getText (glide.getValueForTextString ("15"), 0), "15.00");   // not 15.43
    EXPECT_EQ (glide.getText (glide.getValueForTextString ("0.5"), 0), "0.50");

    EXPECT_EQ (attack.getValueForTextString ("0"), 0.0f);     // below the range: its minimum
    EXPECT_FLOAT_EQ (attack.getValueForTextString ("99"), 1.0f);
}

TEST (FloatIntParameter, FreeAndSyncModes)
{
    auto tempo = makeTempo();

    // The suffix "f" marks a free value and "i" a synced one. The free curve is logarithmic:
    // ln(120 / 16) / ln(768 / 16) = 0.5205, where a linear one would give 0.138.
    const float t120 = tempo->getValueForTextString ("120.00f");
    EXPECT_NEAR (t120, 0.5205f, 1.0e-4f);
    EXPECT_EQ (tempo->getValueForText ("120"), t120);   // the host's text is read in free mode
    tempo->setValue (t120);
    EXPECT_EQ (tempo->getValueString(), "120.00f");
    EXPECT_FLOAT_EQ (tempo->getEngineValue().f, 120.0f);
    EXPECT_EQ (labelText (*tempo), "bpm");
    EXPECT_EQ (widestText (*tempo), "768");

    tempo->setSyncMode (1);
    // Synced values are spread linearly over 1 to 64, so 4 lies at (4 - 1) / (64 - 1).
    EXPECT_FLOAT_EQ (tempo->getValueForText ("4"), 3.0f / 63.0f);
    EXPECT_FLOAT_EQ (tempo->getValueForTextString ("4i"), 3.0f / 63.0f);
    // An unknown suffix rejects the whole text: the result is position 0, not the 4 in front of
    // it.
    EXPECT_EQ (tempo->getValueForTextString ("4x"), 0.0f);
    EXPECT_EQ (tempo->getValueForTextString (""), 0.0f);
    EXPECT_EQ (labelText (*tempo), "Bts/Bar");
    EXPECT_EQ (widestText (*tempo), "##");

    tempo->setValue (0.0f);
    EXPECT_EQ (textAt (*tempo, 0.0f), "1");
    // The engine value is read through its integer member in sync mode and through its float
    // member in free mode, so a reader has to know the mode.
    EXPECT_EQ (tempo->getEngineValue().i, 1);
    EXPECT_EQ (tempo->getValueString(), "1i");
    EXPECT_EQ (textAt (*tempo, 1.0f), "64");
    // textAt left the position at 1, which is 64 when synced and 768 in bpm. This getter keeps to
    // the free range even while sync is on.
    EXPECT_FLOAT_EQ (tempo->getCurrentPlainValue(), 768.0f);   // the free value stays readable
}

TEST (Zen_LfoRateParameter, SyncedRatesSnapToFractionsBelowOneCycle)
{
    Zen_LfoRateParameter rate (56, testNames);
    EXPECT_EQ (textAt (rate, 0.0f), "0.030");
    EXPECT_EQ (labelText (rate), "Hz");

    rate.setSyncMode (true);
    EXPECT_EQ (labelText (rate), "Cycles/B");
    EXPECT_EQ (widestText (rate), "##");

    // r is the synced rate before snapping, in steps of 0.01.
    struct Case { float r; float rate; const char* text; };
    // Below one cycle the rate goes to a fraction, above it to the whole number underneath, so
    // 1.99 gives 1. The step from 0.29 to 0.30 is where 1/4 changes to 1/3. Texts are cut, not
    // rounded (2/3 reads 0.666), and keep five characters, so 64 has two decimals.
    const Case cases[] = {
        { 0.125f, 0.125f, "0.125" },      // roundf (12.5) = 13: 0.13 snaps down to 1/8
        { 0.29f, 0.25f, "0.250" },
        { 0.30f, 1.0f / 3.0f, "0.333" },
        { 0.5f, 0.5f, "0.500" },
        { 0.8f, 2.0f / 3.0f, "0.666" },
        { 1.99f, 1.0f, "1.000" },
        { 64.0f, 64.0f, "64.00" },
    };

    for (const auto& c : cases)
    {
        // Inverts the linear map from 0..1 to 0.125..64. The fractions below one cycle share only
        // the lowest 0.875 / 63.875 = 1.4% of the travel.
        const float normalised = (c.r - 0.125f) / 63.875f;
        EXPECT_FLOAT_EQ (rate.getSyncedRate (normalised), c.rate) << c.r;
        EXPECT_EQ (textAt (rate, normalised), c.text) << c.r;
        EXPECT_FLOAT_EQ (rate.getEngineValue().f, c.rate) << c.r;
    }

    rate.setValue (0.0f);
    EXPECT_EQ (rate.getValueString(), "0.125i");
    EXPECT_FLOAT_EQ (rate.getValueForTextString ("4i"), (4.0f - 0.125f) / 63.875f);
    EXPECT_FLOAT_EQ (rate.getValueForText ("4"), (4.0f - 0.125f) / 63.875f);

    // The position stays at 0 over the switch, so the value string changes from the synced minimum
    // to the free one.
    rate.setSyncMode (false);
    EXPECT_EQ (widestText (rate), "30.000");
    EXPECT_EQ (rate.getValueString(), "0.03000f");
}

TEST (PolyFloatParameter, SplineThroughTheInnerPoints)
{
    PolyFloatParameter depth (67, testNames, true, "Semitones", ParameterSet::lfoToPitchPoints,
                              ParameterSet::numSplinePoints, "d2");

    EXPECT_FLOAT_EQ (depth.spline (0.0f), -7.0f);
    EXPECT_FLOAT_EQ (depth.spline (0.5f), 0.0f);
    EXPECT_FLOAT_EQ (depth.spline (1.0f), 7.0f);
    EXPECT_EQ (widestText (depth), "7.00");
    EXPECT_FLOAT_EQ (depth.getDefaultValue(), 0.5f);

    EXPECT_EQ (textAt (depth, 0.5f), "0.00");
    EXPECT_EQ (textAt (depth, 1.0f), "7.00");
    depth.setValue (0.5f);
    depth.setModulationOffset (0.5f);   // texts follow the modulated value
    // Position 0.5 alone read 0.00 above. With the offset, text and engine value both come from
    // 0.5 + 0.5 = 1, the upper end of the spline.
    EXPECT_EQ (depth.getText (0.5f, 0), "7.00");
    EXPECT_FLOAT_EQ (depth.getEngineValue().f, 7.0f);
    depth.setModulationOffset (0.0f);

    EXPECT_EQ (depth.getValueForTextString ("9"), 1.0f);   // beyond the shown range: its end
    const float typed = depth.getValueForTextString ("2.5");
    // The position found for 2.5 is sent back through the spline, so the check holds for whatever
    // inner points the table has.
    EXPECT_NEAR (depth.spline (typed), 2.5f, 5.0e-5f);
}

TEST (ModalFloatParameter, TypedPercentAndModeSwitches)
{
    using ParameterSet::amountModes;
    ModalFloatParameter amount (109, testNames, true, amountModes, ParameterSet::numAmountModes);
    EXPECT_FLOAT_EQ (amount.getValue(), 0.5f);   // starts at the centre

    // Typed numbers are percent in each of these modes: (50 + 100) / 200 = 0.75. Read as semitones
    // in mode 2, 50 would lie beyond the range of 24 and end at 1.
    for (int mode : { 0, 2, 3, 12 })
    {
        amount.setMode (mode);
        EXPECT_FLOAT_EQ (amount.getValueForTextString ("50"), 0.75f) << mode;
    }

    amount.setMode (2);
    amount.setValue (0.75f);
    // The engine gets the bipolar amount 2 * 0.75 - 1 = 0.5 and the value string repeats it, while
    // the display scales it to the mode's unit: -24 + 0.75 * 48 = 12 semitones.
    EXPECT_FLOAT_EQ (amount.getEngineValue().f, 0.5f);
    EXPECT_EQ (amount.getValueString(), "0.500000");
    EXPECT_EQ (labelText (amount), "semitones");
    EXPECT_EQ (textAt (amount, 0.75f), "12.00");
    EXPECT_EQ (widestText (amount), "24.00");
    EXPECT_EQ (amount.getNormalisableRange().start, -24.0f);

    // A mode switch keeps the normalised value and changes only its reading: 12 semitones become
    // 50 percent, and the engine value stays 0.5.
    amount.setMode (0);
    EXPECT_FLOAT_EQ (amount.getValue(), 0.75f);
    EXPECT_EQ (labelText (amount), "%");
    EXPECT_EQ (textAt (amount, 0.75f), "50");
    EXPECT_FLOAT_EQ (amount.getEngineValue().f, 0.5f);
    EXPECT_EQ (amount.getValueForTextString ("-300"), 0.0f);
}

namespace
{
    // Counts display changes and remembers whether the latest one came on the message thread.
    struct ChangeCounter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override
        {
            ++calls;
            onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
        }
        int calls = 0;
        bool onMessageThread = false;
    };
}

// A mode change on the engine's thread shows at once (a host reading texts there reads
// the new unit); the framework's listeners, whose calls take the framework's listener
// locks, hear of it on the message thread, as do the attached displays.
TEST (ModalFloatParameter, ModeChangesOffTheMessageThreadShowAtOnceAndReachListenersThere)
{
    using ParameterSet::amountModes;
    Zen_AuxModParameter amount (119, testNames, true, amountModes, ParameterSet::numAmountModes);
    amount.setMode (12);
    amount.setValue (0.75f);

    struct Listener : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float value) override { ++calls; heard = value; thread = std::this_thread::get_id(); }
        void parameterGestureChanged (int, bool) override {}
        int calls = 0;
        float heard = 0.0f;
        std::thread::id thread;
    } listener;
    ChangeCounter displays;
    amount.addListener (&listener);
    amount.addChangeListener (&displays);

    std::thread::id engineThread;
    // The id is stored from inside the thread because a joined std::thread no longer reports one.
    // The checks between join and pumpUntil run before the message loop does, so they see what
    // setMode achieved by itself.
    std::thread engine ([&] { engineThread = std::this_thread::get_id(); amount.setMode (16); });
    engine.join();

    EXPECT_EQ (amount.getMode(), 16);
    EXPECT_EQ (amount.getNormalisableRange().start, -24.0f);
    EXPECT_EQ (widestText (amount), "24.00");
    EXPECT_EQ (labelText (amount), "semitones");
    EXPECT_EQ (textAt (amount, 0.75f), "12.00");
    EXPECT_FLOAT_EQ (amount.getEngineValue().f, 0.5f);
    EXPECT_EQ (listener.calls, 0);

    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return displays.calls > 0 && listener.calls > 0; }));
    EXPECT_TRUE (displays.onMessageThread);
    // One mode change makes exactly one listener call, although the displays are told of it as
    // well.
    EXPECT_EQ (listener.calls, 1);
    EXPECT_NE (listener.thread, engineThread);
    EXPECT_FLOAT_EQ (listener.heard, 0.75f);   // the value itself did not move
    // Both listeners are destroyed before the parameter, which was declared first and would
    // otherwise keep pointers to them.
    amount.removeChangeListener (&displays);
    amount.removeListener (&listener);
}

TEST (ModalFloatParameter, AParameterDestroyedWithItsDisplayChangePendingIsLeftOut)
{
    using ParameterSet::amountModes;
    auto doomed = std::make_unique<Zen_AuxModParameter> (119, testNames, true, amountModes, ParameterSet::numAmountModes);
    Zen_AuxModParameter survivor (133, testNames, true, amountModes, ParameterSet::numAmountModes);
    ChangeCounter displays;
    survivor.addChangeListener (&displays);

    // Both changes are pending when the first parameter is destroyed, as the message loop has not
    // run yet. The survivor's change must still be delivered.
    std::thread engine ([&] { doomed->setMode (16); survivor.setMode (16); });
    engine.join();
    doomed.reset();

    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return displays.calls > 0; }));
    survivor.removeChangeListener (&displays);
}

TEST (FloatIntParameter, SyncSwitchOffTheMessageThreadMovesTheWidestTextThere)
{
    auto tempo = makeTempo();
    std::thread engine ([&] { tempo->setSyncMode (1); });
    engine.join();

    // The mode and the plain value (position 0 is 1 + 0 * 63 = 1) must be right as soon as the
    // switch returns. The widest text is given time while the message loop runs.
    EXPECT_EQ (tempo->getSyncMode(), 1);
    EXPECT_EQ (tempo->getPlainValue().i, 1);
    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return widestText (*tempo) == "##"; }));
}
