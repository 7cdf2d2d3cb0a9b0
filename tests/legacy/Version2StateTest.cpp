// The second version's parameter set: its identifiers and the conversion of stored texts
// into positions, and of positions back into old units.

#include "legacy/version2/ZentrovaState.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tessel::legacy::Version2;

namespace
{
    using Version2State = tessel::legacy::Version2::ZentrovaState;

    const Version2State& version2Set()
    {
        static const Version2State set;
        return set;
    }

    const OldParameter& old (const char* identifier)
    {
        const auto* p = version2Set().find (identifier);
        EXPECT_NE (p, nullptr) << identifier;
        return *p;
    }
}

TEST (Version2State, IndicesAndNames)
{
    const auto& set = version2Set();
    EXPECT_EQ (set.indexOf ("FilterType"), 0);
    EXPECT_EQ (set.indexOf ("DelayLevel"), 45);
    EXPECT_EQ (set.indexOf ("AuxModAmount"), 72);
    EXPECT_EQ (set.indexOf ("Controller2Dest"), 102);
    EXPECT_EQ (set.indexOf ("PanSpread"), 106);
    EXPECT_EQ (set.indexOf ("W1Fund"), 107);
    EXPECT_EQ (set.indexOf ("W1Hr24"), 130);
    EXPECT_EQ (set.indexOf ("W2Fund"), 131);
    EXPECT_EQ (set.indexOf ("W2Hr24"), 154);
    EXPECT_EQ (set.indexOf ("ReverbSize"), -1);   // only the current set has it

    for (int i = 0; i < Version2State::size(); ++i)
        EXPECT_EQ (set[i].getIndex(), i);

    EXPECT_EQ (set[154].getShortName(), "W2 Hr 24");
    EXPECT_EQ (set[154].getDisplayName(), "Wave 2 24th Harmonic");
    EXPECT_EQ (set[108].getDisplayName(), "Wave 1 2nd Harmonic");
    EXPECT_EQ (set[109].getDisplayName(), "Wave 1 3rd Harmonic");
    EXPECT_EQ (set[127].getDisplayName(), "Wave 1 21st Harmonic");
    EXPECT_EQ (set[128].getDisplayName(), "Wave 1 22nd Harmonic");
    EXPECT_EQ (set[111].getDisplayName(), "Wave 1 5th Harmonic");
    EXPECT_EQ (set[107].getShortName(), "W1 Fund");
    EXPECT_EQ (set[45].getShortName(), "Delay");
    EXPECT_EQ (set[97].getDisplayName(), "Cntrl 1 Amount");
}

TEST (Version2State, StoredTextsToPositions)
{
    struct Case
    {
        const char* identifier;
        const char* text;
        double expected;
        double tolerance;
    };

    const double exact = 0.0;
    const std::vector<Case> cases {
        // choices: index / (count - 1), exact match only
        { "LFO1Sync", "Midi-RT 3 br", 0.9, 1e-7 },
        { "LFO1Sync", "midi-rt 3 br", 0.0, exact },
        { "GlideSpread", "Wild", 1.0, exact },
        { "GlideSpread", "Medium", 0.0, exact },
        { "Osc2Waveform", "User Wave 2", 11.0 / 12.0, 1e-7 },
        // integers: leading integer, clamped
        { "Osc2Detune", "-50", 0.0, exact },
        { "Osc2Detune", "25 cents", 0.75, exact },
        { "Osc2Detune", "abc", 0.5, exact },
        { "Osc2Detune", "99999999999", 1.0, exact },
        { "W1Hr07", "128", 128.0 / 255.0, 1e-7 },
        { "OscMix", "75", 0.75, exact },
        { "LFOtoPitchSource", "25", 0.25, exact },
        // switch texts
        { "DelayLevel", "Off", 0.0, exact },
        { "DelayLevel", "75", 0.75, exact },
        { "DelayTempo", "Midi", 0.0, exact },
        { "DelayTempo", "120", (120.0 - 31.0) / 161.0, 1e-7 },
        // linear floats: a text that begins with a number is that number
        { "FilterSep", "12.5", (12.5 + 24.0) / 48.0, 1e-7 },
        { "FilterSep", "1a", 25.0 / 48.0, 1e-7 },
        { "FilterSep", "-30", 0.0, exact },
        { "Volume", "-oo", 0.0, exact },
        { "Volume", "-6.0", 48.0 / 54.0, 1e-6 },
        // logarithmic
        { "FilterFreq", "16000", 1.0, 1e-6 },
        { "FilterFreq", "8", 0.0, 1e-6 },
        { "FilterFreq", "160", 1.0 / 3.0, 1e-6 },
        // tempo-syncable: "f" free value, "i" synced count, anything else 0
        { "LFO1Rate", "12i", 11.0 / 63.0, 1e-7 },
        { "LFO1Rate", "12.00f", std::log10 (400.0) / 3.0, 1e-6 },
        { "LFO1Rate", "12.00", 0.0, exact },
        { "LFO1Rate", "99i", 1.0, exact },
        { "Tempo", "120.00f", 0.5204852, 1e-6 },
        { "Tempo", "4i", 3.0 / 63.0, 1e-7 },
        { "Tempo", "", 0.0, exact },
        // modal: a percentage whatever the mode
        { "Controller1Amount", "50", 0.75, exact },
        { "Controller1Amount", "-250", 0.0, exact },
        { "AuxModWheel", "0.500000", 0.5025, 1e-6 },
        // spline: the position whose curve value lies nearest
        { "LFOtoPitch", "9", 1.0, exact },
        { "LFOtoPitch", "-9", 0.0, exact },
        { "LFOtoPitch", "0", 0.5, exact },
        { "LFOtoFilter", "100", 1.0, 1e-5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.identifier) + " \"" + c.text + "\"");
        const float position = old (c.identifier).getValueForTextString (c.text);
        EXPECT_NEAR (position, c.expected, c.tolerance);
    }
}

TEST (Version2State, LogarithmicCurveWithLinearBlend)
{
    // 0.001..15 s with a blend of 0.002 and four decimals: 1 s sits near 0.7163 and reads
    // back as 1.0000.
    const auto& attack = old ("AmpAttack");
    const float position = attack.getValueForTextString ("1");
    EXPECT_NEAR (position, 0.7163, 1e-3);
    EXPECT_FLOAT_EQ (attack.convertToPlain (position), 1.0f);
    EXPECT_FLOAT_EQ (attack.convertToPlain (0.0f), 0.001f);
    EXPECT_FLOAT_EQ (attack.convertToPlain (1.0f), 15.0f);

    // The halving search ends within a fraction of a percent of every stored time (it
    // cannot turn back once its step points the wrong way, so it is not always exact).
    for (const char* text : { "0.002", "0.0123", "0.5", "2.25", "10", "14.9" })
    {
        SCOPED_TRACE (text);
        const double stored = std::atof (text);
        EXPECT_NEAR (attack.convertToPlain (attack.getValueForTextString (text)), stored, stored * 0.001);
    }
}

TEST (Version2State, PositionsBackToOldUnits)
{
    // Logarithmic curve without blend: 506 Hz in the middle of 16..16000 Hz.
    EXPECT_FLOAT_EQ (old ("FilterFreq").convertToPlain (0.5f), 506.0f);
    EXPECT_FLOAT_EQ (old ("FilterFreq").rangeValueAt (0.5f), 8008.0f);

    // The tempo's curve value at 120 bpm's position is 120 again.
    const auto& tempo = old ("Tempo");
    EXPECT_FLOAT_EQ (tempo.convertToPlain (tempo.getValueForTextString ("120.00f")), 120.0f);

    // The spline gives the second point at 0, 0 in the middle, the second-to-last at 1.
    const auto& pitch = old ("LFOtoPitch");
    EXPECT_FLOAT_EQ (pitch.convertToPlain (0.0f), -7.0f);
    EXPECT_FLOAT_EQ (pitch.convertToPlain (0.5f), 0.0f);
    EXPECT_FLOAT_EQ (pitch.convertToPlain (1.0f), 7.0f);

    // Integer ranges snap to whole units; the switch position of the delay tempo is 31.
    EXPECT_EQ (old ("DelayTempo").rangeValueAt (0.0f), 31.0f);
    EXPECT_EQ (old ("DelayUnits").rangeValueAt (0.5f), 18.0f);
    EXPECT_EQ (old ("DelayLengthLeft").rangeValueAt (3.0f / 31.0f), 4.0f);
    EXPECT_EQ (old ("LFO1Sync").rangeValueAt (0.8f), 8.0f);
    EXPECT_EQ (old ("Osc2Transpose").rangeValueAt (-1.0f), -7.0f);
    EXPECT_EQ (old ("Osc2Transpose").rangeValueAt (std::nanf ("")), -7.0f);
}

TEST (Version2State, ModesAndSyncCounts)
{
    Version2State set;
    auto& aux = *set.find ("AuxModAmount");
    EXPECT_EQ (aux.getUnit(), "semitones");
    EXPECT_FLOAT_EQ (aux.rangeValueAt (1.0f), 7.0f);

    aux.setMode (5);   // "Filter Sep"
    EXPECT_EQ (aux.getUnit(), "semitones");
    EXPECT_FLOAT_EQ (aux.rangeValueAt (0.0f), -24.0f);
    EXPECT_FLOAT_EQ (aux.convertToPlain (0.75f), 12.0f);

    aux.setMode (7);   // "Osc Mix"
    EXPECT_EQ (aux.getUnit(), "%");
    EXPECT_FLOAT_EQ (aux.rangeValueAt (0.25f), -50.0f);

    aux.setMode (99);  // clamped to the last mode
    EXPECT_EQ (aux.getMode(), 8);
    EXPECT_EQ (aux.getValueForTextString ("50"), 0.75f);   // the text reading ignores the mode

    auto& controller = *set.find ("Controller2Amount");
    controller.setMode (12);
    EXPECT_EQ (controller.getUnit(), "Q");
    EXPECT_FLOAT_EQ (controller.rangeValueAt (1.0f), 1.0f);

    auto& rate = *set.find ("LFO2Rate");
    rate.setValue (rate.getValueForTextString ("12i"));
    EXPECT_EQ (rate.getSyncValue(), 12);
    rate.setValue (1.0f);
    EXPECT_EQ (rate.getSyncValue(), 64);
    rate.setSyncMode (true);
    EXPECT_EQ (rate.getUnit(), "Cycles/Bar");
    rate.setSyncMode (false);
    EXPECT_EQ (rate.getUnit(), "Hz");
}
