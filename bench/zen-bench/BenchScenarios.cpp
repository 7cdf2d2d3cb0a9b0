/*
 * Builds the one list that the option parser, the help text and the runner share; its order is the
 * order of the help and of the runs. The runner sets a patch's entries in list order, so an entry
 * appended later replaces an earlier one with the same identifier. The voice count is declared,
 * not measured: the per-voice figures are divided by it, so it has to agree with the keys and the
 * unison setting of the patch.
 */
#include "bench/zen-bench/BenchScenarios.h"

namespace tessel::bench
{
namespace
{
    // Keys 36, 39 and so on up to 36 + 3 * 15 = 81, all different. With the 8 unison voices of
    // fullPatch they make the 128 voices that the scenarios below declare.
    std::vector<int> sixteenKeys()
    {
        std::vector<int> keys;
        for (int k = 0; k < 16; ++k)
            keys.push_back (36 + 3 * k);
        return keys;
    }

    // 16 notes x 8 unison voices: both oscillators, pink noise, half ring, a dual filter
    // moved by its envelope and LFO 1, both LFOs, the modulation matrix (the wheel on
    // cutoff, the velocity on drive and table position) and glide.
    std::vector<std::pair<const char*, float>> fullPatch()
    {
        return {
            { "Function", 5 },            // Poly 16
            { "UnisonMode", 8 },          // Poly 8Vc
            { "UnisonDetune", 15.0f },
            { "UnisonSpread", 60 },
            { "Osc1Waveform", 1 },        // sawtooth
            { "Osc2Waveform", 2 },        // square
            { "Osc2Detune", 7 },
            { "OscMix", 50 },
            { "NoiseMix", 15 },
            { "NoiseType", 1 },           // pink
            { "RingModulation", 1 },      // half
            { "FilterType", 6 },          // LP // BP
            { "FilterFreq", 1200.0f },
            { "FilterQ", 40.0f },
            { "FilterSep", 6.0f },
            { "EnvToFilter", 50.0f },
            { "FilterAttack", 0.3f },
            { "FilterDecay", 1.0f },
            { "FilterSustain", 40.0f },
            { "LFOtoFilter", 30.0f },
            { "LFO1Rate", 3.0f },
            { "LFO2Rate", 0.7f },
            { "LFO2Waveform", 3 },
            { "LFOtoPitch", 0.3f },
            { "LFOtoPitchSource", 50 },
            { "ModWheelFilterFreqAmount", 0.5f },
            { "VelocityDriveAmount", 0.3f },
            { "ExpressionPitchAmount", 0.1f },
            { "GlideType", 0 },
            { "GlideTime", 0.2f },
            { "GlideSpread", 1 },
            { "PanMode", 4 },
            { "PanSpread", 50.0f },
            { "ChorusState", 0 },
            { "DelayState", 0 },
            { "ReverbState", 0 },
        };
    }
}

std::vector<Scenario> allScenarios()
{
    std::vector<Scenario> list;

    // The values follow the field order of Scenario. The two flags side by side are spikes and
    // then effectsOnly; swapped, they would still compile.
    list.push_back ({ "idle", 256, 0, { { "ChorusState", 0 }, { "DelayState", 0 }, { "ReverbState", 0 } }, {}, false, false,
                      "no voice sounding, effects off: the cost of an instance at rest" });

    list.push_back ({ "basic16", 256, 16,
                      { { "Function", 5 }, { "Osc1Waveform", 1 }, { "OscMix", 0 }, { "NoiseMix", 0 },
                        { "ChorusState", 0 }, { "DelayState", 0 }, { "ReverbState", 0 } },
                      sixteenKeys(), false, false, "16 notes of one sawtooth oscillator, nothing else" });

    list.push_back ({ "full128", 256, 128, fullPatch(), sixteenKeys(), false, false,
                      "16 notes x 8 unison voices of a full patch (every source, both filters and LFOs)" });

    auto wavetable = fullPatch();
    // fullPatch has already set both waveforms and LFOtoPitch; these later entries take over, so
    // LFOtoPitch ends at 0.5 instead of 0.3.
    wavetable.push_back ({ "Osc1Waveform", 10 });
    wavetable.push_back ({ "Osc2Waveform", 10 });
    wavetable.push_back ({ "LFOToTable1Position", 60.0f });
    wavetable.push_back ({ "LFOToTable2Position", -40.0f });
    wavetable.push_back ({ "LFOtoPitch", 0.5f });   // vibrato
    list.push_back ({ "wavetable128", 256, 128, wavetable, sixteenKeys(), false, false,
                      "full128 on wavetables, their positions moved by the LFOs, with vibrato" });

    // The runner counts its changes in whole blocks: at 48000 Hz a new waveform every 4800 / 64 =
    // 75 blocks and a patch load every 750, first at block 375. A block longer than a tenth of a
    // second would make the first interval zero, and the runner takes a remainder by it.
    list.push_back ({ "spikes64", 64, 128, fullPatch(), sixteenKeys(), true, false,
                      "full128 in 64-sample blocks with effects, waveform changes and patch loads" });

    // Patch and keys are those of full128, so the block size alone differs; 256 is left out
    // because full128 itself covers it.
    for (int block : { 1, 16, 32, 64, 128, 512, 2048 })
        list.push_back ({ "block-" + std::to_string (block), block, 128, fullPatch(), sixteenKeys(), false, false,
                          "full128 in blocks of " + std::to_string (block) + (block == 1 ? " sample" : " samples") });

    // The runner ignores patch and keys here and renders in its own fixed blocks of 256. The size
    // given must match, as the host samples are worked out from it when callgrind does the
    // counting.
    list.push_back ({ "effects", 256, 0, {}, {}, false, true, "the effects chain (chorus, echo, reverb) on noise, at 48 kHz only" });
    return list;
}
}
