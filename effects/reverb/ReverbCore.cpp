#include "effects/reverb/ReverbCore.h"

#include <algorithm>
#include <cmath>

#include <emmintrin.h>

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
    resetState();
}

void ReverbDelayLine::resetState() noexcept
{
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

std::size_t ReverbDelayLine::reach (float delaySeconds) const noexcept
{
    const float samples = std::ceil (delaySeconds * rate);
    return static_cast<std::size_t> (std::clamp (samples, 0.0f, static_cast<float> (maxDelay))) + 3;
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
    resetState();
}

int ReverbPreDelay::delaySamples (float delaySeconds) const noexcept
{
    return std::clamp (static_cast<int> (delaySeconds * rate), 0, maxDelay);
}

void ReverbPreDelay::process (const float* input, float* output, int n, float delaySeconds) noexcept
{
    delay = delaySamples (delaySeconds);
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
    highpassHz = lowpassHz = -1.0f;   // the tone coefficients depend on the rate: worked out again
    sizeScale = std::min (1.0f, lines[0].capacitySeconds * 0.1f / 0.031f);
    reset();
}

void ReverbNetwork::reset() noexcept
{
    for (auto& line : lines)
        line.reset();
    resetState();
}

void ReverbNetwork::resetState() noexcept
{
    for (auto& line : lines)
        line.resetState();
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

std::array<std::size_t, ReverbNetwork::numLines> ReverbNetwork::lineReach (float size, float offset, float depth) const noexcept
{
    const auto delays = lineDelays (size, offset);
    std::array<std::size_t, numLines> reach {};
    for (size_t k = 0; k < numLines; ++k)
        reach[k] = lines[k].reach (delays[k] + depth);
    return reach;
}

void ReverbNetwork::updateTone (float damping) noexcept
{
    const float d = std::clamp (damping, -1.0f, 1.0f);
    const float up = std::max (d, 0.0f);
    const float down = std::min (d + 1.0f, 1.0f);
    const float fH = 20.0f + 1980.0f * (up * up);
    const float fL = 20.0f + 19980.0f * (down * down);

    // The coefficients only change with the damping.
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
}

inline float ReverbNetwork::tone (float o) noexcept
{
    highpassState = highpassState + (o - highpassState) * highpassCoef;
    lowpassState = lowpassState + ((o - highpassState) - lowpassState) * lowpassCoef;
    return lowpassState;
}

namespace
{
    // The Hadamard mix H y (row k, column j negative when k & j has an odd number of
    // bits), as three butterfly stages: pairs 1 apart, then 2, then 4.
    inline void hadamard (const std::array<float, ReverbNetwork::numLines>& y, std::array<float, ReverbNetwork::numLines>& out) noexcept
    {
        out = y;
        for (size_t h = 1; h < ReverbNetwork::numLines; h *= 2)
            for (size_t i = 0; i < ReverbNetwork::numLines; i += 2 * h)
                for (size_t j = i; j < i + h; ++j)
                {
                    const float a = out[j], b = out[j + h];
                    out[j] = a + b;
                    out[j + h] = a - b;
                }
    }
}

void ReverbNetwork::processReference (float* x, int n, float size, const float* g, const float* m, float damping, float offset) noexcept
{
    updateTone (damping);
    const auto delays = lineDelays (size, offset);

    for (int i = 0; i < n; ++i)
    {
        const float gi = g[i];
        const float xi = x[i];
        hadamard (previous, inputs);
        for (size_t k = 0; k < numLines; ++k)
            inputs[k] = inputs[k] * gi + xi;

        const float mi = m[i];
        for (size_t k = 0; k < numLines; ++k)
        {
            const float delay = (k % 2 == 0) ? delays[k] + mi : delays[k] - mi;
            outputs[k] = lines[k].process (inputs[k], delay);
        }

        outputs[0] = tone (outputs[0]);
        previous = outputs;
        x[i] = outputs[0] * outputGain;
    }
}

void ReverbNetwork::process (float* x, int n, float size, const float* g, const float* m, float damping, float offset) noexcept
{
    updateTone (damping);
    if (n <= 0)
        return;
    const auto delays = lineDelays (size, offset);

    // Every line has the same rate, size and write index: they are set, reset and
    // advanced together.
    const int bufferSize = lines[0].size;
    int w = lines[0].writeIndex;
    float* buffers[numLines];
    for (size_t k = 0; k < numLines; ++k)
        buffers[k] = lines[k].buffer.data();

    const __m128 zero = _mm_setzero_ps();
    const __m128 half = _mm_set1_ps (0.5f);
    const __m128 oneAndHalf = _mm_set1_ps (1.5f);
    const __m128 two = _mm_set1_ps (2.0f);
    const __m128 twoAndHalf = _mm_set1_ps (2.5f);
    const __m128 rate = _mm_set1_ps (lines[0].rate);
    const __m128 maxDelay = _mm_set1_ps (static_cast<float> (lines[0].maxDelay));
    const __m128 sizeF = _mm_set1_ps (static_cast<float> (bufferSize));
    const __m128i sizeI = _mm_set1_epi32 (bufferSize);
    const __m128i lastInside = _mm_set1_epi32 (bufferSize - 2);   // index + 2 still inside
    const __m128 modSign = _mm_setr_ps (1.0f, -1.0f, 1.0f, -1.0f);   // even lines add, odd subtract
    const __m128 base[2] = { _mm_loadu_ps (delays.data()), _mm_loadu_ps (delays.data() + 4) };

    const __m128 alternate = _mm_setr_ps (1.0f, -1.0f, 1.0f, -1.0f);
    const __m128 pairwise = _mm_setr_ps (1.0f, 1.0f, -1.0f, -1.0f);

    // Butterflies 1 and 2 apart inside a vector of four: lo + hi x sign gives a + b and
    // a + (-b), exactly a - b, as the scalar stages do.
    auto butterflies = [&] (__m128 v)
    {
        v = _mm_add_ps (_mm_shuffle_ps (v, v, _MM_SHUFFLE (2, 2, 0, 0)),
                        _mm_mul_ps (_mm_shuffle_ps (v, v, _MM_SHUFFLE (3, 3, 1, 1)), alternate));
        return _mm_add_ps (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 0, 1, 0)),
                           _mm_mul_ps (_mm_shuffle_ps (v, v, _MM_SHUFFLE (3, 2, 3, 2)), pairwise));
    };

    __m128 prev[2] = { _mm_loadu_ps (previous.data()), _mm_loadu_ps (previous.data() + 4) };
    alignas (16) float in[numLines];
    alignas (16) int index[numLines];
    float lastLineZero = 0.0f;

    for (int i = 0; i < n; ++i)
    {
        // Line inputs: the Hadamard mix of the previous outputs, times the gain, plus the input.
        const __m128 low = butterflies (prev[0]);
        const __m128 high = butterflies (prev[1]);
        const __m128 acc[2] = { _mm_add_ps (low, high), _mm_sub_ps (low, high) };
        const __m128 gi = _mm_set1_ps (g[i]);
        const __m128 xi = _mm_set1_ps (x[i]);
        _mm_store_ps (in, _mm_add_ps (_mm_mul_ps (acc[0], gi), xi));
        _mm_store_ps (in + 4, _mm_add_ps (_mm_mul_ps (acc[1], gi), xi));
        for (size_t k = 0; k < numLines; ++k)
            buffers[k][w] = in[k];

        // Read positions.
        const __m128 mi = _mm_mul_ps (modSign, _mm_set1_ps (m[i]));
        const __m128 writeF = _mm_set1_ps (static_cast<float> (w));
        __m128 t[2];
        int inside = 0xFFFF;
        for (int h = 0; h < 2; ++h)
        {
            const __m128 d = _mm_min_ps (_mm_max_ps (_mm_mul_ps (_mm_add_ps (base[h], mi), rate), zero), maxDelay);
            __m128 r = _mm_sub_ps (writeF, d);
            r = _mm_add_ps (r, _mm_and_ps (_mm_cmplt_ps (r, zero), sizeF));
            __m128i iv = _mm_cvttps_epi32 (r);
            t[h] = _mm_sub_ps (r, _mm_cvtepi32_ps (iv));
            // i >= size only when rounding put r on the size itself
            iv = _mm_sub_epi32 (iv, _mm_and_si128 (_mm_cmpgt_epi32 (iv, _mm_sub_epi32 (sizeI, _mm_set1_epi32 (1))), sizeI));
            _mm_store_si128 (reinterpret_cast<__m128i*> (index + 4 * h), iv);
            // Positions whose four neighbours lie inside the buffer need no wrapping.
            inside &= _mm_movemask_epi8 (_mm_and_si128 (_mm_cmpgt_epi32 (iv, _mm_setzero_si128()),
                                                        _mm_cmplt_epi32 (iv, lastInside)));
        }

        // Gather the four neighbours of every read position straight into registers
        // (going through memory would stall on store forwarding).
        const bool noWrap = inside == 0xFFFF;
        auto at = [&] (size_t k, int offsetFromIndex)
        {
            int c = index[k] + offsetFromIndex;
            if (! noWrap)
                c = c < 0 ? c + bufferSize : (c >= bufferSize ? c - bufferSize : c);
            return buffers[k][c];
        };
        __m128 y[2];
        for (int h = 0; h < 2; ++h)
        {
            const size_t k = static_cast<size_t> (4 * h);
            const __m128 a0 = _mm_setr_ps (at (k, -1), at (k + 1, -1), at (k + 2, -1), at (k + 3, -1));
            const __m128 a1 = _mm_setr_ps (at (k, 0), at (k + 1, 0), at (k + 2, 0), at (k + 3, 0));
            const __m128 a2 = _mm_setr_ps (at (k, 1), at (k + 1, 1), at (k + 2, 1), at (k + 3, 1));
            const __m128 a3 = _mm_setr_ps (at (k, 2), at (k + 1, 2), at (k + 2, 2), at (k + 3, 2));
            const __m128 c1 = _mm_mul_ps (_mm_sub_ps (a2, a0), half);
            const __m128 c3 = _mm_add_ps (_mm_mul_ps (_mm_sub_ps (a3, a0), half), _mm_mul_ps (_mm_sub_ps (a1, a2), oneAndHalf));
            const __m128 c2 = _mm_sub_ps (_mm_add_ps (_mm_sub_ps (a0, _mm_mul_ps (twoAndHalf, a1)), _mm_mul_ps (two, a2)),
                                          _mm_mul_ps (half, a3));
            const __m128 tt = t[h];
            y[h] = _mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (c3, tt), c2), tt), c1), tt), a1);
        }

        lastLineZero = _mm_cvtss_f32 (y[0]);
        const float filtered = tone (lastLineZero);
        prev[0] = _mm_move_ss (y[0], _mm_set_ss (filtered));
        prev[1] = y[1];
        x[i] = filtered * outputGain;
        w = w + 1 == bufferSize ? 0 : w + 1;
    }

    alignas (16) float out[numLines];
    _mm_store_ps (out, prev[0]);
    _mm_store_ps (out + 4, prev[1]);
    for (size_t k = 0; k < numLines; ++k)
    {
        lines[k].writeIndex = w;
        lines[k].lastOutput = k == 0 ? lastLineZero : out[k];
        inputs[k] = in[k];
        outputs[k] = out[k];
        previous[k] = out[k];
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
    clearing = false;
}

float* ReverbCore::storeData (int i) noexcept
{
    if (i < ReverbNetwork::numLines)
        return left.line (i).data();
    if (i < 2 * ReverbNetwork::numLines)
        return right.line (i - ReverbNetwork::numLines).data();
    return i == numStores - 2 ? preDelayLeft.data() : preDelayRight.data();
}

std::size_t ReverbCore::storeLength (int i) noexcept
{
    if (i < ReverbNetwork::numLines)
        return left.line (i).length();
    if (i < 2 * ReverbNetwork::numLines)
        return right.line (i - ReverbNetwork::numLines).length();
    return i == numStores - 2 ? preDelayLeft.length() : preDelayRight.length();
}

void ReverbCore::beginClear() noexcept
{
    left.resetState();
    right.resetState();
    preDelayLeft.resetState();
    preDelayRight.resetState();
    for (int i = 0; i < numStores; ++i)
    {
        cleanLow[static_cast<size_t> (i)] = 0;
        cleanHigh[static_cast<size_t> (i)] = storeLength (i);
    }
    written = 0;
    clearing = true;
}

void ReverbCore::zeroStore (int i, std::size_t from, std::size_t to) noexcept
{
    if (from < to)
        std::fill (storeData (i) + from, storeData (i) + to, 0.0f);
}

void ReverbCore::clearForBlock (int n, float predelay, float size, float modDepth) noexcept
{
    // How far behind the write position each store reads in this block, as the stores
    // themselves work it out.
    const float depth = std::abs (modDepth * 0.001f);
    const auto leftReach = left.lineReach (size, -ReverbNetwork::channelOffset, depth);
    const auto rightReach = right.lineReach (size, ReverbNetwork::channelOffset, depth);
    std::array<std::size_t, numStores> reach {};
    std::copy (leftReach.begin(), leftReach.end(), reach.begin());
    std::copy (rightReach.begin(), rightReach.end(), reach.begin() + ReverbNetwork::numLines);
    reach[numStores - 2] = preDelayLeft.reach (predelay);
    reach[numStores - 1] = preDelayRight.reach (predelay);

    const auto block = static_cast<std::size_t> (n);
    bool done = true;
    for (int i = 0; i < numStores; ++i)
    {
        const auto s = static_cast<size_t> (i);
        const std::size_t length = storeLength (i);

        // Ahead: the block's writes, and the two samples past them that a line's
        // neighbours reach at the shortest delay.
        const std::size_t ahead = std::min (length, written + block + 2);
        if (cleanLow[s] < ahead)
        {
            zeroStore (i, cleanLow[s], std::min (ahead, cleanHigh[s]));
            cleanLow[s] = ahead;
        }

        // Behind: reads from before the reset wrap round to the store's end; below them,
        // a share of what is left.
        if (cleanHigh[s] > cleanLow[s])
        {
            std::size_t from = cleanHigh[s];
            if (reach[s] > written)
                from = std::max (cleanLow[s], std::min (from, length - std::min (length, reach[s] - written)));
            from -= std::min (from - cleanLow[s], clearSharePerFrame * block);
            zeroStore (i, from, cleanHigh[s]);
            cleanHigh[s] = from;
        }
        done = done && cleanHigh[s] <= cleanLow[s];
    }

    written += block;
    clearing = ! done;
}

void ReverbCore::process (const float* inLeft, const float* inRight, float predelay, float size, float decay,
                          float modFreq, float modDepth, float damping, float* wetLeft, float* wetRight, int n) noexcept
{
    // Blocks beyond the prepared arrays are not processed.
    if (n > maxBlock || n > static_cast<int> (gains.size()))
        return;

    if (clearing)
        clearForBlock (n, predelay, size, modDepth);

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

    left.process (wetLeft, n, size, gains.data(), modulation.data(), damping, -ReverbNetwork::channelOffset);
    right.process (wetRight, n, size, gains.data(), modulation.data(), damping, ReverbNetwork::channelOffset);
}
