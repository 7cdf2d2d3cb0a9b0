#include "tests/support/TestEnvironment.h"
#include "tests/support/VoiceEngineRig.h"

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

