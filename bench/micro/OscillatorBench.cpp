// Oscillator bank at 48 kHz (engine rate 96 kHz): 128 voices, both oscillators in one
// mode, blocks of 8 sub-blocks (256 host samples). Reports ns per voice per engine
// sample. Also one step of the wave mip-map build, per step, to find the worst.

#include "engine/oscillators/Oscillators.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
constexpr int oscillatorSubBlocks = 8;

struct BankRig
{
    // The bank is built from the tables and is given a pointer to the settings. Both are declared
    // before it, so they exist first and are destroyed after it.
    tessel::TableSet tables;
    OscillatorSettings settings;
    std::unique_ptr<zen3::Oscillators> bank = std::make_unique<zen3::Oscillators> (tables);
    VoiceWiring wiring[128];
    // One bit per voice: two words of 64 bits, all set, make all 128 voices active.
    std::uint64_t active[2] { ~std::uint64_t (0), ~std::uint64_t (0) };

    BankRig (int waveform)
    {
        bank->setSettings (&settings);
        settings.allocateSegments (oscillatorSubBlocks);
        settings.setSampleRate (48000.0f);
        tables.setSampleRate (48000.0f);
        bank->allocate (oscillatorSubBlocks);
        // Connected once: setPitches later rewrites these same arrays in place, so the rig must
        // keep them where they are.
        bank->connectOutputs (wiring);

        settings.setWaveType (OscillatorSettings::noiseKind, 2, 0);   // no noise
        settings.setWaveType (OscillatorSettings::osc1Kind, waveform, 0);
        settings.setWaveType (OscillatorSettings::osc2Kind, waveform, 0);
        for (int v = 0; v < 128; ++v)
            for (int s = 0; s < oscillatorSubBlocks; ++s)
            {
                // A different width per voice, from 300 for voice 0 to 681 for voice 127.
                wiring[v].pulseWidth1[s] = wiring[v].pulseWidth2[s] = (std::int16_t) (300 + 3 * v);
                wiring[v].position1[s] = wiring[v].position2[s] = 0;
            }
        bank->setTablePosition (0, 60);
        bank->setTablePosition (1, 180);
        // Steady pitches must be in place before the 100 untimed blocks, which also give the
        // mip-map 100 build steps ahead of the measurement.
        setPitches (0, false);
        for (int b = 0; b < 100; ++b)
            renderBlock();
    }

    // Keys spread over six octaves; vibrato of +-20 cents at about 5.5 Hz, per voice
    // phase, changing every sub-block.
    void setPitches (int block, bool vibrato)
    {
        for (int v = 0; v < 128; ++v)
        {
            // Voice 0 gets key 24 and voice 127 key 95 (127 * 72 / 128 rounds down to 71).
            const int key = 24 + (v * 72) / 128;
            for (int s = 0; s < oscillatorSubBlocks; ++s)
            {
                // Pitch is in semitones with 16 fractional bits, so 65536 is one semitone and 0.2
                // * 65536 is 20 cents.
                int pitch = (key + 120) << 16;
                if (vibrato)
                    pitch += (int) (0.2 * 65536.0 * std::sin (0.0117 * ((block * oscillatorSubBlocks + s) + v * 13)));
                wiring[v].pitch1[s] = pitch;
                // The second oscillator sits 7 semitones and about 5 cents higher (655 is roughly
                // a hundredth of 65536).
                wiring[v].pitch2[s] = pitch + 7 * 65536 + 655 * 5;
            }
        }
    }

    void renderBlock()
    {
        settings.closeSegment (oscillatorSubBlocks);
        bank->renderSegments (active);
        settings.clearSegments();
        // One build step per block, so its cost is part of every timed block.
        bank->getMipMap().runBuildStep();
    }
};

void BM_OscillatorBank (benchmark::State& state)
{
    const int waveform = (int) state.range (0);
    const bool vibrato = state.range (1) != 0;
    BankRig rig (waveform);

    int block = 0;
    for (auto _ : state)
    {
        // Timed with the render: with vibrato this includes 1,024 sine calls per block.
        rig.setPitches (block++, vibrato);
        rig.renderBlock();
        benchmark::ClobberMemory();
    }

    // One voice here is both its oscillators.
    state.counters["ns_per_voice_sample"] = benchmark::Counter (128.0 * oscillatorSubBlocks * 64,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel (std::string (waveform == 1 ? "saw" : waveform == 3 ? "pulse" : "wavetable")
                    + (vibrato ? " vibrato" : " steady"));
}

BENCHMARK (BM_OscillatorBank)
    ->ArgsProduct ({ { 1, 3, 10 }, { 0, 1 } })
    ->ArgNames ({ "waveform", "vibrato" })
    ->Unit (benchmark::kMicrosecond);

void BM_MipMapBuildStep (benchmark::State& state)
{
    const auto rate = (float) state.range (0);
    const int step = (int) state.range (1);

    WaveMipMap mipMap;
    mipMap.setSampleRate (rate);
    mipMap.setWaveform (0, 1, true);
    // The registered steps 0 to 13 are the same for both rates, so a rate with fewer steps skips
    // the surplus ones.
    if (step >= mipMap.getTotalSteps())
    {
        state.SkipWithError ("no such step at this rate");
        return;
    }

    for (int warm = 0; warm <= step; ++warm)   // the work arrays hold what the step needs
    {
        int p = warm;
        mipMap.buildStep (0, p);
    }

    for (auto _ : state)
    {
        // A fresh copy each time keeps every iteration on the same step, even if the call changes
        // its argument.
        int p = step;
        mipMap.buildStep (0, p);
        benchmark::ClobberMemory();
    }
}

BENCHMARK (BM_MipMapBuildStep)
    ->ArgsProduct ({ { 48000, 96000 }, benchmark::CreateDenseRange (0, 13, 1) })
    ->ArgNames ({ "rate", "step" })
    ->Unit (benchmark::kMicrosecond);
}
