/*
 * Halves the sample rate by running alternate engine samples through two all-pass chains and
 * summing them. process cuts the input wherever room runs out, runs the kernel for the current
 * layout and output mode on each piece, and flushes the states in between. The states and room
 * carry over between calls, so how a signal is split into calls does not change where the flushes
 * fall.
 */
#include "effects/decimator/CHalfBandFilterStandard.h"

// Coefficients stand in chain order, first section first. Each must stay below 1 in magnitude,
// because a section feeds back -c times its last output.
const std::array<float, CHalfBandFilterStandard::numSections> CHalfBandFilterStandard::coefficientsA {
    0.036681503f, 0.27463177f, 0.561099f, 0.76974183f, 0.8922608f, 0.96209455f
};

const std::array<float, CHalfBandFilterStandard::numSections> CHalfBandFilterStandard::coefficientsB {
    0.13654763f, 0.42313862f, 0.67754006f, 0.83988965f, 0.931542f, 0.9878164f
};

namespace
{
    // One sample through a chain of all-pass sections; s holds the stream's last input
    // and last section outputs.
    inline float runChain (const std::array<float, CHalfBandFilterStandard::numSections>& c,
                           std::array<float, CHalfBandFilterStandard::numSections + 1>& s,
                           float x) noexcept
    {
        // One section's last output is also the next section's last input, so seven values serve
        // six sections. Each is read before it is overwritten.
        float previousInput = s[0];
        s[0] = x;
        for (int k = 0; k < CHalfBandFilterStandard::numSections; ++k)
        {
            const float y = c[static_cast<size_t> (k)] * (x - s[static_cast<size_t> (k + 1)]) + previousInput;
            previousInput = s[static_cast<size_t> (k + 1)];
            s[static_cast<size_t> (k + 1)] = y;
            x = y;
        }
        return x;
    }

    inline float flush (float x) noexcept
    {
        return (x + 1e-16f) - 1e-16f;
    }
}

CHalfBandFilterStandard::CHalfBandFilterStandard() = default;

void CHalfBandFilterStandard::setStereo()
{
    if (stereo)
        return;
    stereo = true;
    // The filter states are kept; only the flush countdown restarts, at the length for the new
    // layout.
    roomAfterMove = room = stereoRoom;
}

void CHalfBandFilterStandard::setMono()
{
    if (! stereo)
        return;
    stereo = false;
    roomAfterMove = room = monoRoom;
}

void CHalfBandFilterStandard::reset()
{
    room = roomAfterMove;
    for (auto* s : { &streamA[0], &streamA[1], &streamB[0], &streamB[1] })
        s->fill (0.0f);
}

void CHalfBandFilterStandard::setGain (float value)
{
    // At 0 Hz each all-pass has gain 1, so A + B doubles the signal and a value of 1 gives unity.
    gain = value * 0.5f;
}

void CHalfBandFilterStandard::moveWindow() noexcept
{
    // Nothing moves: the states are rounded in place.
    for (auto* s : { &streamA[0], &streamA[1], &streamB[0], &streamB[1] })
        for (auto& v : *s)
            v = flush (v);
}

template <bool Stereo, bool Replace>
void CHalfBandFilterStandard::kernel (const float*& input, float*& outLeft, float*& outRight, int numSamples) noexcept
{
    // numSamples counts engine frames per channel and is even, since both room lengths and 2 *
    // numOutputFrames are. An odd count would swap the samples of the two chains.
    const int pairs = numSamples / 2;
    const float g = gain;

    for (int m = 0; m < pairs; ++m)
    {
        if constexpr (Stereo)
        {
            const float b0 = runChain (coefficientsB, streamB[0], input[0]);
            const float b1 = runChain (coefficientsB, streamB[1], input[1]);
            const float a0 = runChain (coefficientsA, streamA[0], input[2]);
            const float a1 = runChain (coefficientsA, streamA[1], input[3]);
            input += 4;

            if constexpr (Replace)
            {
                outLeft[m] = (a0 + b0) * g;
                outRight[m] = (a1 + b1) * g;
            }
            else
            {
                // The products are added one at a time, so the last bits can differ from (a + b) *
                // g.
                outLeft[m] = outLeft[m] + a0 * g + b0 * g;
                outRight[m] = outRight[m] + a1 * g + b1 * g;
            }
        }
        else
        {
            const float b = runChain (coefficientsB, streamB[0], input[0]);
            const float a = runChain (coefficientsA, streamA[0], input[1]);
            input += 2;

            if constexpr (Replace)
            {
                const float y = (a + b) * g;
                outLeft[m] = y;
                outRight[m] = y;
            }
            else
            {
                const float pa = a * g;
                const float pb = b * g;
                outLeft[m] = outLeft[m] + pa + pb;
                outRight[m] = outRight[m] + pa + pb;
            }
        }
    }

    outLeft += pairs;
    outRight += pairs;
    room -= numSamples;
}

void CHalfBandFilterStandard::process (const float* input, float* outLeft, float* outRight, int numOutputFrames, bool replace)
{
    auto run = [this, &input, &outLeft, &outRight, replace] (int numSamples)
    {
        if (stereo)
            replace ? kernel<true, true> (input, outLeft, outRight, numSamples)
                    : kernel<true, false> (input, outLeft, outRight, numSamples);
        else
            replace ? kernel<false, true> (input, outLeft, outRight, numSamples)
                    : kernel<false, false> (input, outLeft, outRight, numSamples);
    };

    int n = 2 * numOutputFrames;
    if (n < room)
    {
        run (n);
        return;
    }

    // Equality counts as full, so room is never left at 0, which would stall this loop. With a
    // fresh stereo room of 108, 128 output frames run as 108, 108 and 40, leaving 68.
    while (n >= room)
    {
        const int chunk = room;
        run (chunk);
        moveWindow();
        n -= chunk;
        room = roomAfterMove;
    }

    if (n > 0)
        run (n);
}
