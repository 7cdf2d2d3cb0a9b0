#include "engine/filter/DualFilter.h"

#include <cstring>

using namespace tessel::filterkernel;

DualFilterStandard::DualFilterStandard() noexcept
{
    setType (0, 0);
    setType (1, 0);
}

void DualFilterStandard::setType (int voice, int /*type*/) noexcept
{
    // At rest the integrators sit on the bias, so every output is exactly zero. Both
    // stages start there whatever the type: starting the series types' second stage
    // from twice the bias would thump on a voice's first note (and ring for seconds
    // at full resonance).
    Stage& s0 = stage (voice, 0);
    Stage& s1 = stage (voice, 1);
    s0 = Stage {};
    s1 = Stage {};
    s0.B = s0.A = lowPassBias;
    s1.B = s1.A = lowPassBias;
}

void DualFilterStandard::resetVoices (int type) noexcept
{
    setType (0, type);
    setType (1, type);
}

void DualFilterStandard::stepStage (float x, int voice, int index) noexcept
{
    step (x, stage (voice, index));
}

void DualFilterStandard::restartRamps (int voice, std::uint32_t firstWord, int head) noexcept
{
    const float headScale = static_cast<float> (subBlockLength - head);
    for (int index = 0; index < 2; ++index)
    {
        Stage& s = stage (voice, index);
        s.dF = cutoffTarget (coefficients, firstWord, index) * perSubBlockSample;
        s.dG = dampingTarget (firstWord, index) * perSubBlockSample;
        s.F = s.dF * headScale;
        s.G = s.dG * headScale;
    }
}

void DualFilterStandard::process (const tessel::FilterVoiceStream* streams, const std::uint32_t* const* control, int active,
                                  int offset, int head, int length, int type) noexcept
{
    for (int voice = 0; voice < 2; ++voice)
    {
        if ((active & (1 << voice)) == 0)
            continue;

        const float* in = streams[voice].input - offset;
        float* out = streams[voice].output - offset;

        if (! isFilterType (type))
        {
            std::memmove (out, in, sizeof (float) * static_cast<size_t> (head + length));
            continue;
        }

        if (head > 0 && (activity & (1 << voice)) != 0)
            restartRamps (voice, control[voice][0], head);

        runSegmentOfType<float> (type, &in, &out, &control[voice], coefficients, head, length,
                                 stage (voice, 0), stage (voice, 1));
    }
}
