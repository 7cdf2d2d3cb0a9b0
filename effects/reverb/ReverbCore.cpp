#include "effects/reverb/ReverbCore.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float twoPi = 6.2831855f;
}

// ---------------------------------------------------------------------------------------

void ReverbDelayLine::setSampleRate (float newRate)
{
    rate = newRate;
    maxDelay = static_cast<int> (capacitySeconds * newRate);
    buffer.assign (static_cast<size_t> (maxDelay + 2), 0.0f);
    size = maxDelay + 2;
    writeIndex = 0;
    lastOutput = 0.0f;
}

void ReverbDelayLine::reset() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    writeIndex = 0;
    lastOutput = 0.0f;
}

float ReverbDelayLine::process (float input, float delaySeconds) noexcept
{
    float* const b = buffer.data();
    b[writeIndex] = input;

    const float d = std::clamp (delaySeconds * rate, 0.0f, static_cast<float> (maxDelay));
    float r = static_cast<float> (writeIndex) - d;
    if (r < 0.0f)
        r += static_cast<float> (size);
    int i = static_cast<int> (r);
    const float t = r - static_cast<float> (i);
    if (i >= size)
        i -= size;

    const int i0 = i == 0 ? size - 1 : i - 1;
    const int i2 = i + 1 >= size ? i + 1 - size : i + 1;
    const int i3 = i + 2 >= size ? i + 2 - size : i + 2;
    const float y0 = b[i0], y1 = b[i], y2 = b[i2], y3 = b[i3];

    const float c1 = (y2 - y0) * 0.5f;
    const float c3 = (y3 - y0) * 0.5f + (y1 - y2) * 1.5f;
    const float c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
    const float out = ((c3 * t + c2) * t + c1) * t + y1;

    lastOutput = out;
    writeIndex = writeIndex + 1 == size ? 0 : writeIndex + 1;
    return out;
}

// ---------------------------------------------------------------------------------------

void ReverbPreDelay::setSampleRate (float newRate)
{
    rate = newRate;
    maxDelay = static_cast<int> (newRate);
    size = maxDelay + 1;
    buffer.assign (static_cast<size_t> (size), 0.0f);
    writeIndex = 0;
}

void ReverbPreDelay::reset() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    writeIndex = 0;
}

void ReverbPreDelay::process (const float* input, float* output, int n, float delaySeconds) noexcept
{
    delay = std::clamp (static_cast<int> (delaySeconds * rate), 0, maxDelay);
    float* const b = buffer.data();
    for (int i = 0; i < n; ++i)
    {
        b[writeIndex] = input[i];
        int r = writeIndex - delay;
        if (r < 0)
            r += size;
        output[i] = b[r];
        writeIndex = writeIndex + 1 == size ? 0 : writeIndex + 1;
    }
}

// ---------------------------------------------------------------------------------------

void ReverbNetwork::setSampleRate (float rate)
{
    for (auto& line : lines)
        line.setSampleRate (rate);
    twoPiOverRate = static_cast<float> (2.0 * 3.141592653589793 / static_cast<double> (rate));
    sizeScale = std::min (1.0f, lines[0].capacitySeconds * 0.1f / 0.031f);
    reset();
}

void ReverbNetwork::reset() noexcept
{
    for (auto& line : lines)
        line.reset();
    previous.fill (0.0f);
    lowpassState = 0.0f;
    highpassState = 0.0f;
}

std::array<float, ReverbNetwork::numLines> ReverbNetwork::lineDelays (float size, float offset) const noexcept
{
    const float e = sizeScale * 9.0f * size + 1.0f;
    std::array<float, numLines> d {};
    for (size_t k = 0; k < numLines; ++k)
    {
        const float base = e * lineFactors[k];
        d[k] = (k % 2 == 0) ? base + offset : base - offset;
    }
    return d;
}

void ReverbNetwork::process (float* x, int n, float size, const float* g, const float* m, float damping, float offset) noexcept
{
    const float d = std::clamp (damping, -1.0f, 1.0f);
    const float up = std::max (d, 0.0f);
    const float down = std::min (d + 1.0f, 1.0f);
    const float fH = 20.0f + 1980.0f * (up * up);
    const float fL = 20.0f + 19980.0f * (down * down);

    // The tone coefficients only change with the damping.
    if (fH != highpassHz)
    {
        highpassHz = fH;
        highpassCoef = 1.0f - std::exp (-fH * twoPiOverRate);
    }
    if (fL != lowpassHz)
    {
        lowpassHz = fL;
        lowpassCoef = 1.0f - std::exp (-fL * twoPiOverRate);
    }

    const auto delays = lineDelays (size, offset);

    // Hadamard signs: row k, column j is negative when k & j has an odd number of bits.
    static constexpr float sign[numLines][numLines] = {
        { 1, 1, 1, 1, 1, 1, 1, 1 },         { 1, -1, 1, -1, 1, -1, 1, -1 },
        { 1, 1, -1, -1, 1, 1, -1, -1 },     { 1, -1, -1, 1, 1, -1, -1, 1 },
        { 1, 1, 1, 1, -1, -1, -1, -1 },     { 1, -1, 1, -1, -1, 1, -1, 1 },
        { 1, 1, -1, -1, -1, -1, 1, 1 },     { 1, -1, -1, 1, -1, 1, 1, -1 },
    };

    for (int i = 0; i < n; ++i)
    {
        const float gi = g[i];
        const float xi = x[i];
        for (int k = 0; k < numLines; ++k)
        {
            float sum = 0.0f;
            for (int j = 0; j < numLines; ++j)
                sum += sign[k][j] * previous[static_cast<size_t> (j)];
            inputs[static_cast<size_t> (k)] = sum * gi + xi;
        }

        const float mi = m[i];
        for (size_t k = 0; k < numLines; ++k)
        {
            const float delay = (k % 2 == 0) ? delays[k] + mi : delays[k] - mi;
            outputs[k] = lines[k].process (inputs[k], delay);
        }

        const float o = outputs[0];
        highpassState = highpassState + (o - highpassState) * highpassCoef;
        lowpassState = lowpassState + ((o - highpassState) - lowpassState) * lowpassCoef;
        outputs[0] = lowpassState;

        previous = outputs;
        x[i] = lowpassState * outputGain;
    }
}

// ---------------------------------------------------------------------------------------

ReverbCore::ReverbCore()
{
    for (int i = 0; i < sineTableSize; ++i)
        sineTable[static_cast<size_t> (i)] = std::sin (static_cast<float> (i) * twoPi * (1.0f / static_cast<float> (sineTableSize)));
}

void ReverbCore::setSampleRate (float rate)
{
    left.setSampleRate (rate);
    right.setSampleRate (rate);
    preDelayLeft.setSampleRate (rate);
    preDelayRight.setSampleRate (rate);
    phaseStep = 1.0f / rate;
}

void ReverbCore::prepare (int maxSamples)
{
    maxBlock = maxSamples;
    gains.assign (static_cast<size_t> (maxSamples), 0.0f);
    modulation.assign (static_cast<size_t> (maxSamples), 0.0f);
}

void ReverbCore::reset() noexcept
{
    left.reset();
    right.reset();
    preDelayLeft.reset();
    preDelayRight.reset();
}

void ReverbCore::process (const float* inLeft, const float* inRight, float predelay, float size, float decay,
                          float modFreq, float modDepth, float damping, float* wetLeft, float* wetRight, int n) noexcept
{
    // Blocks beyond the prepared arrays are not processed.
    if (n > maxBlock || n > static_cast<int> (gains.size()))
        return;

    preDelayLeft.process (inLeft, wetLeft, n, predelay);
    preDelayRight.process (inRight, wetRight, n, predelay);

    const float remain = 1.0f - decay;
    const float gain = (1.0f - remain * remain * remain) * 0.35f;
    std::fill (gains.begin(), gains.begin() + n, gain);

    const float depth = modDepth * 0.001f;
    const float step = modFreq * phaseStep;
    for (int i = 0; i < n; ++i)
    {
        const float position = static_cast<float> (phase * twoPi) * static_cast<float> (sineTableSize) / twoPi;
        const int index = static_cast<int> (position);
        const float a = sineTable[static_cast<size_t> (index & (sineTableSize - 1))];
        const float b = sineTable[static_cast<size_t> ((index + 1) & (sineTableSize - 1))];
        modulation[static_cast<size_t> (i)] = a + (b - a) * (position - static_cast<float> (index));

        phase = phase + step;
        if (phase >= 1.0f)
            phase -= 1.0f;
        else if (phase < 0.0f)
            phase += 1.0f;
    }
    for (int i = 0; i < n; ++i)
        modulation[static_cast<size_t> (i)] *= depth;

    left.process (wetLeft, n, size, gains.data(), modulation.data(), damping, -0.0005f);
    right.process (wetRight, n, size, gains.data(), modulation.data(), damping, 0.0005f);
}
