#include "tests/support/TestEnvironment.h"
#include "tests/support/VoiceEngineRig.h"
#include "processor/model/Numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using zen::test::VoiceEngineRig;

namespace
{
    // Magnitude of the signal's component at frequency f (engine rate r).
    double magnitudeAt (const std::vector<float>& x, double r, double f)
    {
        double re = 0.0, im = 0.0;
        const double w = 2.0 * 3.14159265358979323846 * f / r;
        for (size_t i = 0; i < x.size(); ++i)
        {
            re += x[i] * std::cos (w * static_cast<double> (i));
            im += x[i] * std::sin (w * static_cast<double> (i));
        }
        return std::sqrt (re * re + im * im);
    }

    // The strongest frequency between lo and hi, in steps of step Hz.
    double strongestFrequency (const std::vector<float>& x, double r, double lo, double hi, double step)
    {
        double best = lo, bestMagnitude = -1.0;
        for (double f = lo; f <= hi; f += step)
        {
            const double m = magnitudeAt (x, r, f);
            if (m > bestMagnitude)
                best = f, bestMagnitude = m;
        }
        return best;
    }

    int firstVoiceOf (const Voice& voice, int slot)
    {
        return voice.getNoteControl (slot).voiceList().items[0]->getIndex();
    }
}

TEST (VoiceEngine, Key69WithoutModulationPlays440Hz)
{
    VoiceEngineRig rig;
    rig.set ("Osc1Waveform", 0);   // a plain waveform of the mip-map path
    rig.render (256);
    rig.noteOn (69, 100);
    rig.render (256);

    const int slot = 0;
    const int v = firstVoiceOf (*rig.voice, slot);
    EXPECT_EQ (rig.voice->getNoteControl (slot).key, 69);
    EXPECT_EQ (rig.voice->getWiring (v).pitch1[0], 189 * 65536);

    rig.renderChannel (0.2, 256);   // past the attack
    const auto x = rig.renderChannel (0.5, 256);
    double energy = 0.0;
    for (float s : x)
        energy += s * s;
    ASSERT_GT (energy, 1e-3);
    EXPECT_NEAR (strongestFrequency (x, 96000.0, 400.0, 480.0, 0.5), 440.0, 1.0);
}


TEST (VoiceEngine, OneSampleBlocksRenderOneSubBlockAndCarryTheRest)
{
    VoiceEngineRig rig;
    rig.render (32);
    EXPECT_EQ (rig.voice->getSubBlockCount(), 1);
    EXPECT_EQ (rig.voice->getCarry(), 0);

    rig.render (1);
    EXPECT_EQ (rig.voice->getSubBlockCount(), 1);
    EXPECT_EQ (rig.voice->getCarry(), 62);
    for (int i = 0; i < 31; ++i)
    {
        rig.render (1);
        EXPECT_EQ (rig.voice->getSubBlockCount(), 0);
        EXPECT_EQ (rig.voice->getCarry(), 60 - 2 * i);
    }
    rig.render (1);
    EXPECT_EQ (rig.voice->getSubBlockCount(), 1);
    EXPECT_EQ (rig.voice->getCarry(), 62);
}

namespace
{
    // A short phrase rendered in blocks of n: notes start and stop at multiples of 512
    // samples, after four seconds in which the mip-maps finish their builds.
    std::vector<float> renderPhrase (int n)
    {
        tessel::Random15::seed (1);
        VoiceEngineRig rig (48000.0f, n);
        rig.set ("Function", 3);          // Poly 4
        rig.set ("UnisonMode", 3);        // three voices per note
        rig.set ("UnisonDetune", 20.0f);
        rig.set ("Osc1Waveform", 1);
        rig.set ("Osc2Waveform", 3);
        rig.set ("OscMix", 50);
        rig.set ("NoiseMix", 20);
        rig.set ("LFOtoPitch", 3.0f);
        rig.set ("EnvToFilter", 60.0f);

        auto renderSamples = [&] (int samples, std::vector<float>* keep)
        {
            for (int done = 0; done < samples; done += n)
            {
                const float* out = rig.render (n);
                if (keep != nullptr)
                    keep->insert (keep->end(), out, out + 4 * n);
            }
        };

        renderSamples (4 * 48000, nullptr);
        EXPECT_FALSE (rig.voice->getOscillators().getMipMap().isBuilding());
        std::vector<float> kept;
        rig.noteOn (60, 100);
        rig.noteOn (67, 80);
        renderSamples (4096, &kept);
        rig.set ("FilterFreq", 3000.0f);
        rig.noteOn (71, 127);
        renderSamples (4096, &kept);
        rig.noteOff (60);
        rig.noteOff (67);
        renderSamples (8192, &kept);
        return kept;
    }
}

TEST (VoiceEngine, OutputDoesNotDependOnTheBlockSize)
{
    const auto reference = renderPhrase (32);
    double energy = 0.0;
    for (float x : reference)
        energy += x * x;
    ASSERT_GT (energy, 1.0);

    for (int n : { 64, 128, 256, 512 })
    {
        const auto other = renderPhrase (n);
        ASSERT_EQ (other.size(), reference.size()) << n;
        size_t firstDifference = 0;
        while (firstDifference < reference.size() && other[firstDifference] == reference[firstDifference])
            ++firstDifference;
        EXPECT_EQ (firstDifference, reference.size()) << "block " << n;
    }
}
