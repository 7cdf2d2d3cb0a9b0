// The linear, integer and choice parameter classes: values, texts, text reading, MIDI
// mapping, locking.

#include "model/parameters/ChoiceParameters.h"
#include "model/parameters/FloatParameters.h"
#include "model/parameters/IntParameters.h"
#include "tests/model/ParameterTexts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

using tessel::test::currentText;
using tessel::test::textAt;
using tessel::test::widestText;

namespace
{
    // The order is full name, short name, identifier, as the name-cutting test further down shows.
    const ZentrovaParameter::NameInfo classTestNames { "Test Parameter", "Test", "TestParameter" };

    // getDefaultValue is normalised to 0..1; converting it through the range gives the number in
    // the parameter's own unit.
    float plainDefault (const ZentrovaParameter& p)
    {
        return p.getNormalisableRange().convertFrom0to1 (p.getDefaultValue());
    }
}

TEST (IntParameter, DefaultsToTheCentreWhenBipolarElseTheMinimum)
{
    IntParameter bipolar (0, classTestNames, true, "Octaves", -2, 2, false);
    IntParameter unipolar (0, classTestNames, false, "Semitones", -7, 7, false);
    IntParameter detune (0, classTestNames, true, "Cents", -1200, 1200, false);

    // The third constructor argument selects bipolar. The centre of -2..2 is 0, normalised 0.5,
    // whereas the unipolar -7..7 starts at -7, normalised 0, even though its range also spans
    // zero.
    EXPECT_EQ (plainDefault (bipolar), 0.0f);
    EXPECT_FLOAT_EQ (bipolar.getDefaultValue(), 0.5f);
    EXPECT_EQ (plainDefault (unipolar), -7.0f);
    EXPECT_EQ (unipolar.getDefaultValue(), 0.0f);
    EXPECT_EQ (plainDefault (detune), 0.0f);
    EXPECT_EQ (widestText (detune), "####");
    // Both ends count as steps: 1200 - (-1200) + 1 = 2401.
    EXPECT_EQ (detune.getNumSteps(), 2401);
}

TEST (IntParameter, ValuesTextsAndSteps)
{
    IntParameter p (7, classTestNames, false, "%", 50, 99, false);

    p.setValue (0.5f);   // 74.5 rounds away from zero
    EXPECT_EQ (p.getIntValue(), 75);
    EXPECT_EQ (p.getEngineValue().i, 75);
    EXPECT_EQ (currentText (p), "75");
    // The stepped value is the normalised position of the rounded integer, (75 - 50) / 49 =
    // 0.5102, and not the 0.5 that was set.
    EXPECT_FLOAT_EQ (p.getSteppedValue(), 25.0f / 49.0f);

    p.setModulationOffset (0.25f);
    EXPECT_EQ (p.getIntValue(), 75);                 // texts stay unmodulated
    EXPECT_EQ (p.getEngineValue().i, 87);            // 0.75 × 49 + 50 = 86.75
    // The offset adds to the normalised value, 0.5 + 2.0 = 2.5, and the sum is clamped to 1 before
    // it is scaled, which gives the maximum of 99.
    p.setModulationOffset (2.0f);
    EXPECT_EQ (p.getEngineValue().i, 99);            // modulated value clamps to 1

    EXPECT_FLOAT_EQ (p.getValueForTextString ("60"), 10.0f / 49.0f);
    // The number ends at the first character that can't belong to it, so a typed unit is harmless:
    // (60 - 50) / 49 either way.
    EXPECT_FLOAT_EQ (p.getValueForTextString ("60 %"), 10.0f / 49.0f);
    EXPECT_EQ (p.getValueForTextString ("5"), 0.0f);       // clamped to the minimum
    EXPECT_EQ (p.getValueForTextString ("1000"), 1.0f);
    EXPECT_EQ (p.getValueForTextString ("abc"), 0.0f);     // no leading digits: 0, clamped
}

TEST (IntParameter, SendsItsModulatedValueAsAFloatWhenAskedTo)
{
    IntParameter mix (85, classTestNames, true, "%", 0, 100, true);
    mix.setValue (0.3f);
    mix.setModulationOffset (0.1f);
    // The last constructor argument, true here, makes the engine value a float, to be read from f
    // and not from i. The plain value remains an integer. Both include the modulation: (0.3 + 0.1)
    // × 100 = 40.
    EXPECT_FLOAT_EQ (mix.getEngineValue().f, 40.0f);
    EXPECT_EQ (mix.getPlainValue().i, 40);
}

TEST (ZentrovaParameter, MidiMapping)
{
    IntParameter bipolar (0, classTestNames, true, "", -64, 63, false);
    IntParameter unipolar (0, classTestNames, false, "", 0, 127, false);

    // Unipolar values are midi / 127. Bipolar ones use (midi - 1) / 126, which puts 64 exactly on
    // the centre: 63 / 126 = 0.5. The price is that 0 and 1 share the bottom value.
    struct Case { int midi; float bipolarValue; float unipolarValue; };
    const Case cases[] = {
        { 0, 0.0f, 0.0f },
        { 1, 0.0f, 1.0f / 127.0f },
        { 64, 0.5f, 64.0f / 127.0f },
        { 127, 1.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        bipolar.setValueFromMidi (c.midi);
        unipolar.setValueFromMidi (c.midi);
        EXPECT_FLOAT_EQ (bipolar.getValue(), c.bipolarValue) << c.midi;
        EXPECT_FLOAT_EQ (unipolar.getValue(), c.unipolarValue) << c.midi;
        EXPECT_EQ (unipolar.getMidiValue(), c.midi);
    }

    // The bipolar way back is checked separately because it can't return 0: the bottom value reads
    // back as MIDI 1.
    struct Back { float value; int bipolarMidi; };
    for (const auto& b : { Back { 0.0f, 1 }, Back { 0.5f, 64 }, Back { 1.0f, 127 } })
    {
        bipolar.setValue (b.value);
        EXPECT_EQ (bipolar.getMidiValue(), b.bipolarMidi) << b.value;
    }
}

TEST (FloatParameter, FormatCodesShapeTextsAndWidestTexts)
{
    // The digit in the code is the number of decimals shown. The exchange text prints two more,
    // but from the value already rounded to the shown decimals: 0.123456 shows as 0.1235 and
    // exchanges as 0.123500, and the 0.004 minimum under d2 becomes 0.0000. The widest text leaves
    // out the minus sign.
    struct Case { const char* code; float minimum, maximum, value; const char* text; const char* widestText; const char* exchange; };
    const Case cases[] = {
        { "d0", 0.0f, 100.0f, 0.5f, "50", "100", "50.00" },
        { "d1", -24.0f, 24.0f, 0.75f, "12.0", "24.0", "12.000" },
        { "d2", 0.004f, 20.0f, 0.0f, "0.00", "20.00", "0.0000" },
        { "d3", 0.05f, 5.0f, 0.0f, "0.050", "5.000", "0.05000" },
        { "d4", 0.0f, 1.0f, 0.123456f, "0.1235", "1.0000", "0.123500" },
        { "d2", -7.0f, 7.0f, 0.5f, "0.00", "7.00", "0.0000" },   // never "-0.00"
    };

    for (const auto& c : cases)
    {
        FloatParameter p (0, classTestNames, false, "", c.minimum, c.maximum, c.code, false);
        p.setValue (c.value);
        EXPECT_EQ (currentText (p), c.text) << c.code;
        EXPECT_EQ (widestText (p), c.widestText) << c.code;
        EXPECT_EQ (p.getValueString(), c.exchange) << c.code;
    }
}

TEST (FloatParameter, ReadsTypedAndStoredNumbers)
{
    FloatParameter p (0, classTestNames, true, "Semitones", -24.0f, 24.0f, "d1", false);

    // A digit loop that ran on into the "a" would add its character code less that of "0", 97 - 48
    // = 49. Reading must stop after the 1, which gives (1 + 24) / 48.
    struct Case { const char* text; float expected; };
    const Case cases[] = {
        { "12.5", (12.5f + 24.0f) / 48.0f },
        { "1a", 25.0f / 48.0f },          // the number, not 1 × 10 + 49
        { "12.5 semitones", (12.5f + 24.0f) / 48.0f },
        { "-30", 0.0f },                  // below the minimum
        { "99", 1.0f },                   // clamped to the maximum
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (p.getValueForTextString (c.text), c.expected) << c.text;

    // getValueForText is the framework's entry for hosts and must agree with the parameter's own
    // text reader.
    EXPECT_FLOAT_EQ (p.getValueForText ("12.5"), (12.5f + 24.0f) / 48.0f);
}

TEST (FloatParameter, MovingTheMinimumKeepsTheNormalisedValue)
{
    FloatParameter sep (3, classTestNames, true, "Semitones", -24.0f, 24.0f, "d1", false);
    sep.setValue (0.5f);
    EXPECT_FLOAT_EQ (sep.getPlainValue().f, 0.0f);

    sep.setMinimum (0.0f);   // on the message thread: applied at once
    EXPECT_FLOAT_EQ (sep.getValue(), 0.5f);
    // The normalised 0.5 stays put while the range under it changes, so the plain value moves from
    // 0 to the middle of 0..24, which is 12. Code that needs the plain value kept has to set it
    // again after setMinimum.
    EXPECT_FLOAT_EQ (sep.getPlainValue().f, 12.0f);
    EXPECT_EQ (sep.getNormalisableRange().start, 0.0f);
    EXPECT_EQ (sep.getNormalisableRange().end, 24.0f);
    EXPECT_FLOAT_EQ (sep.getNormalisableRange().interval, 0.001f);
    EXPECT_EQ (currentText (sep), "12.0");
}

TEST (VolumeParameter, BottomShowsMinusInfinityButPlaysMinus54dB)
{
    VolumeParameter volume (8, classTestNames, false);
    volume.setValue (0.0f);

    EXPECT_EQ (currentText (volume), "-oo");
    EXPECT_EQ (volume.getText (0.0f, 0), "-oo");
    // The exchange text carries the real number at the bottom, while the shown text replaces it
    // with "-oo".
    EXPECT_EQ (volume.getValueString(), "-54.000");
    // The bottom is a small gain and not silence: 10^(-54 / 20) = 10^-2.7 = 0.0019952623.
    EXPECT_NEAR (volume.getEngineValue().f, 0.0019952623f, 1.0e-9f);
    EXPECT_EQ (volume.getValueForTextString ("-oo"), 0.0f);

    volume.setValue (1.0f);
    EXPECT_EQ (currentText (volume), "0.0");
    EXPECT_FLOAT_EQ (volume.getEngineValue().f, 1.0f);
    // The scale is linear in decibels: -54 + 0.5 × 54 = -27.
    EXPECT_EQ (volume.getText (0.5f, 0), "-27.0");
    EXPECT_FLOAT_EQ (volume.getValueForTextString ("-27 dB"), 0.5f);
}

TEST (MixParameter, ShowsBothSidesPaddedToThreeCharacters)
{
    MixParameter mix (46, classTestNames, true, "");
    EXPECT_FLOAT_EQ (mix.getDefaultValue(), 0.5f);
    EXPECT_EQ (textAt (mix, 0.5f), " 50/ 50");
    EXPECT_EQ (textAt (mix, 0.0f), "100/  0");
    EXPECT_EQ (mix.getValueString(), "0");
    // The two sides add up to 100, so no value shows this text; it takes the widest form of each
    // side.
    EXPECT_EQ (widestText (mix), "100/100");

    LfoMixParameter quarters (0, classTestNames, "");
    // The shown sides snap to quarters: 30 is nearest to 25, hence 75/25, while the plain value
    // keeps the 30.
    EXPECT_EQ (textAt (quarters, 0.3f), " 75/ 25");
    EXPECT_EQ (quarters.getPlainValue().i, 30);   // the engine is not stepped
}

TEST (IntSwitchParameter, ShowsItsWordAtTheMinimum)
{
    IntSwitchParameter level (43, classTestNames, false, "%", 0, 100, "Off");
    EXPECT_EQ (textAt (level, 0.0f), "Off");
    EXPECT_EQ (textAt (level, 0.5f), "50");
    EXPECT_EQ (level.getValueForTextString ("Off"), 0.0f);
    EXPECT_FLOAT_EQ (level.getValueForTextString ("25"), 0.25f);
}

TEST (StringParameter, ChoicesAreTextsAndIndices)
{
    static const char* const choices[] = { "", "A", "B" };
    StringParameter p (0, classTestNames, false, "", choices, 3);

    EXPECT_EQ (widestText (p), "A");
    // A text that matches no choice gives 0.0, the position of the first entry, so a caller can't
    // tell an unknown text from the first choice by the result.
    EXPECT_EQ (p.getValueForTextString ("C"), 0.0f);
    EXPECT_EQ (p.getValueForTextString ("B"), 1.0f);
    EXPECT_EQ (p.getValueForTextString ("A "), 0.0f);   // whole text only
    EXPECT_EQ (p.getAllValueStrings(), juce::StringArray ({ "", "A", "B" }));

    // Three choices lie at 0, 0.5 and 1. 0.7 × 2 = 1.4 rounds to index 1; with the offset below,
    // (0.7 + 0.3) × 2 = 2 selects the last one for the engine, while the text stays at index 1.
    p.setValue (0.7f);
    EXPECT_EQ (currentText (p), "A");
    EXPECT_EQ (p.getEngineValue().i, 1);
    EXPECT_FLOAT_EQ (p.getSteppedValue(), 0.5f);
    p.setModulationOffset (0.3f);
    EXPECT_EQ (p.getEngineValue().i, 2);
    EXPECT_EQ (currentText (p), "A");

    BoolParameter on (84, classTestNames, 1);
    EXPECT_EQ (on.getDefaultValue(), 1.0f);
    EXPECT_EQ (on.getText (on.getDefaultValue(), 0), "On");
}

TEST (ZentrovaParameter, HostValuesAreClampedBeforeTheyReachAChoiceList)
{
    static const char* const choices[] = { "Off", "On" };
    StringParameter p (0, classTestNames, false, "", choices, 2);

    // Unclamped, 1.7 would round to index 2, one past the end of this two-entry list.
    p.setValue (1.7f);
    EXPECT_EQ (p.getValue(), 1.0f);
    EXPECT_EQ (currentText (p), "On");
    EXPECT_EQ (p.getText (3.0f, 0), "On");
    p.setValue (-0.5f);
    EXPECT_EQ (p.getValue(), 0.0f);
    // Comparisons with NaN are false, so a clamp made of plain less-than and greater-than tests
    // can let it through. Here it has to end up as 0.
    p.setValue (std::nanf (""));
    EXPECT_EQ (p.getValue(), 0.0f);
    // The internal setter is a second way in, and the engine index must stay inside the list on
    // that path too.
    p.setValueInternal (2.0f);
    EXPECT_EQ (p.getEngineValue().i, 1);
}

TEST (ZentrovaParameter, HostTextsFollowTheValueAsked)
{
    // An automation lane asks for texts of values other than the current one.
    IntParameter octave (16, classTestNames, true, "Octaves", -2, 2, false);
    FloatParameter drive (4, classTestNames, false, "%", 0.0f, 100.0f, "d0", false);
    drive.setValue (0.25f);

    EXPECT_EQ (octave.getText (1.0f, 0), "2");
    EXPECT_EQ (octave.getText (0.0f, 0), "-2");
    // A length of 0 means no limit, as the whole text comes back here.
    EXPECT_EQ (drive.getText (0.8f, 0), "80");
    EXPECT_EQ (drive.getText (0.8f, 1), "8");            // cut to the asked length
    EXPECT_EQ (drive.getCurrentValueAsText(), "25");      // the current value's text as before
    // Asking for the text of 0.8 must leave the stored value alone, or drawing an automation lane
    // would move the parameter.
    EXPECT_FLOAT_EQ (drive.getValue(), 0.25f);
    EXPECT_EQ (octave.getAllValueStrings().size(), 5);
}

TEST (ZentrovaParameter, LockStopsOnlyTheHostFacingSetter)
{
    FloatParameter p (0, classTestNames, false, "", 0.0f, 1.0f, "d2", false);
    p.setValue (0.25f);
    // The lock covers the three calls below: setValue, setValueNotifyingHost and resetToDefault.
    // setValueInternal and setValueFromMidi pass it, so code that uses those two must check the
    // flag itself if it is to respect the lock.
    p.locked = true;

    p.setValue (0.75f);
    p.setValueNotifyingHost (0.9f);
    p.resetToDefault();
    EXPECT_FLOAT_EQ (p.getValue(), 0.25f);

    p.setValueInternal (0.5f);
    EXPECT_FLOAT_EQ (p.getValue(), 0.5f);
    p.setValueFromMidi (127);
    EXPECT_FLOAT_EQ (p.getValue(), 1.0f);

    p.locked = false;
    p.setValue (0.1f);
    EXPECT_FLOAT_EQ (p.getValue(), 0.1f);
}

TEST (ZentrovaParameter, NamesAreCutToTheirBuffers)
{
    const ZentrovaParameter::NameInfo longNames { "LFO->Table 1 Position Source", "LFO Table 1 Pos Source",
                                                  "LFOToTable1Source" };
    static const char* const choices[] = { "LFO 1", "LFO 2" };
    StringParameter p (104, longNames, false, "", choices, 2);

    // At 64 bytes this is larger than the names, so the cuts come from the parameter's own limits:
    // 23 characters for the full name and 11 for the short name and the label. The 17-character
    // identifier comes back whole.
    char buffer[64];
    p.getDisplayName (buffer, sizeof buffer);
    EXPECT_STREQ (buffer, "LFO->Table 1 Position S");
    p.getShortName (buffer, sizeof buffer);
    EXPECT_STREQ (buffer, "LFO Table 1");
    EXPECT_EQ (p.getName (100), "LFO->Table 1 Position S");
    EXPECT_EQ (p.getParameterID(), "LFOToTable1Source");
    EXPECT_EQ (p.getIndex(), 104);

    p.setLabel ("abcdefghijklmnop");
    EXPECT_EQ (p.getLabel(), "abcdefghijk");
}

TEST (ZentrovaParameter, ARangeReaderKeepsAWholeRangeAcrossTwoSwaps)
{
    // Two swaps in a row write both copies; a reader that entered before the first must
    // still see the range it entered with, so the second write waits for it.
    struct Swappable : IntParameter
    {
        using IntParameter::IntParameter;
        void swapTo (float start, float end) { setRange (juce::NormalisableRange<float> (start, end, 1.0f)); }
    };
    Swappable p (0, classTestNames, false, "", 0, 10, false);

    // The handshake: 1 means the reader holds the range, 2 lets it go on while the writer starts
    // swapping. Without it the first swap could come before the reader has entered.
    std::atomic<int> step { 0 };
    float seenStart = 0.0f, seenEnd = 0.0f;
    std::thread reader ([&] {
        const ZentrovaParameter::ScopedRangeRead range (p);
        step = 1;
        while (step.load() != 2)
            std::this_thread::yield();
        // If the second swap didn't wait, this pause would give it time to overwrite the copy
        // before the two reads below. A slow writer can't make the test fail, since the reader
        // then still sees its old range.
        std::this_thread::sleep_for (std::chrono::milliseconds (50));   // the writer runs meanwhile
        seenStart = range->start;
        seenEnd = range->end;
    });

    while (step.load() != 1)
        std::this_thread::yield();
    step = 2;
    // Goes into the copy that is not being read, so it can finish while the reader is still
    // inside.
    p.swapTo (100.0f, 200.0f);
    p.swapTo (1000.0f, 2000.0f);   // the copy the reader is in: waits for it
    // seenStart and seenEnd are plain floats written by the other thread; they may be read only
    // after the join.
    reader.join();

    EXPECT_EQ (seenStart, 0.0f);
    EXPECT_EQ (seenEnd, 10.0f);
    EXPECT_EQ (p.getNormalisableRange().start, 1000.0f);
    EXPECT_EQ (p.getNormalisableRange().end, 2000.0f);
}
