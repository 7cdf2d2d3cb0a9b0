#pragma once

// Fixtures of the effects tests: the parameters the reverb and the chain read, and noise.

#include "effects/Effects.h"
#include "testkit/ParameterLayoutHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <random>
#include <vector>

namespace tessel::test
{
    // The instrument's real parameters: the reverb and the chain read theirs from it.
    using ReverbParameterHost = tessel::ParameterLayoutHost;

    // Stereo white noise in the engine-rate layout (interleaved), seeded.
    inline std::vector<float> stereoNoise (size_t frames, unsigned seed, float amplitude = 0.5f)
    {
        std::mt19937 generator (seed);
        std::uniform_real_distribution<float> dist (-amplitude, amplitude);
        std::vector<float> v (2 * frames);
        for (auto& x : v)
            x = dist (generator);
        return v;
    }

    inline bool allFinite (const float* p, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            if (! std::isfinite (p[i]))
                return false;
        return true;
    }
}
