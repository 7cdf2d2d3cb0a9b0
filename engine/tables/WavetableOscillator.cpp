#include "engine/tables/WavetableOscillator.h"

#include "engine/tables/WavetableReadersWide.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <emmintrin.h>

const float* WavetableOscillator::centRatios() noexcept
{
    struct Table
    {
        float values[numCentRatios];
        Table()
        {
            for (int c = 0; c < numCentRatios; ++c)
                values[c] = (float) std::pow (2.0, c / 1200.0);
        }
    };
    static const Table table;
    return table.values;
}

WavetableOscillator::WavetableOscillator() noexcept
{
    centRatios();   // filled here, never first on the audio thread
}

void WavetableOscillator::setSampleRate (float newRate) noexcept
{
    if (newRate == sampleRate)
        return;

    sampleRate = newRate;
    sampleCounter = counterReload = (int) (newRate / 10.0f);
    updateIncrement();
}

void WavetableOscillator::updateIncrement() noexcept
{
    if (sampleRate <= 0.0f)
    {
        increment = 0.0f;
        return;
    }

    increment = 256.0f / sampleRate * frequency;
    if (increment > 128.0f)
        increment = 128.0f;
}

void WavetableOscillator::setTable (const TableBase* newTable) noexcept
{
    if (newTable != table)
    {
        table = newTable;
        extractedFrame = -1;
    }
}

void WavetableOscillator::extractFrame() noexcept
{
    if (table == nullptr)
        return;

    // Clear the flag before reading, so a rebuild that lands after the read raises it
    // again and is picked up next time.
    const bool contentChanged = table->isReaderFlagSet (readerIndex) && table->takeReaderFlag (readerIndex);
    const int bins = table->getBinLimit (frequency);

    if (contentChanged || frame != extractedFrame || bins != extractedBins)
    {
        table->getFrame (frequency, frame, frameBuffer);
        extractedFrame = frame;
        extractedBins = bins;
    }
}

void WavetableOscillator::setFrequency (float newFrequency) noexcept
{
    if (newFrequency == frequency && (table == nullptr || ! table->isReaderFlagSet (readerIndex)))
        return;

    frequency = newFrequency;
    extractFrame();
    updateIncrement();
}

void WavetableOscillator::retune (float newFrequency) noexcept
{
    if (newFrequency != frequency)
    {
        frequency = newFrequency;
        updateIncrement();
    }
    extractFrame();
}

void WavetableOscillator::renderScalar (float* out, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        out[i] = renderSample();
}

namespace
{
// Four cubic reads, one per lane: lane l reads buffers[l] (a cycle of 256 samples with
// four guard samples after it) at position x[l], clamped to [-1, 1].
//
// renderSample takes the indices as (int) (x + k) & 255, k = 0..3, with x + k rounded to
// single precision. For 0 <= fraction < 0.999 and |x| < 256 those are the integer part
// plus k (the rounding of x + k reaches the next whole number only when the fraction
// lies within 2^-16 of 1), so one unaligned load per lane fetches y0..y3, the guard
// samples standing in for the wrap past 255. Any other lane (about one read in a
// thousand) sends the step through the indices exactly as renderSample takes them.
inline __m128 cubicReadFour (__m128 x, const float* const* buffers) noexcept
{
    const __m128i wrap = _mm_set1_epi32 (255);
    const __m128 one = _mm_set1_ps (1.0f), half = _mm_set1_ps (0.5f), minusOne = _mm_set1_ps (-1.0f);

    const __m128i whole = _mm_cvttps_epi32 (x);
    const __m128i first = _mm_and_si128 (whole, wrap);
    const __m128 fr = _mm_sub_ps (x, _mm_cvtepi32_ps (whole));
    const __m128 magnitude = _mm_and_ps (x, _mm_castsi128_ps (_mm_set1_epi32 (0x7FFFFFFF)));
    const __m128 regular = _mm_and_ps (_mm_and_ps (_mm_cmplt_ps (magnitude, _mm_set1_ps (256.0f)), _mm_cmpge_ps (fr, _mm_setzero_ps())),
                                       _mm_cmplt_ps (fr, _mm_set1_ps (0.999f)));

    alignas (16) std::int32_t lane[4][4];
    _mm_store_si128 (reinterpret_cast<__m128i*> (lane[0]), first);
    __m128 y0, y1, y2, y3;
    if (_mm_movemask_ps (regular) == 0xF)
    {
        y0 = _mm_loadu_ps (buffers[0] + lane[0][0]);
        y1 = _mm_loadu_ps (buffers[1] + lane[0][1]);
        y2 = _mm_loadu_ps (buffers[2] + lane[0][2]);
        y3 = _mm_loadu_ps (buffers[3] + lane[0][3]);
        _MM_TRANSPOSE4_PS (y0, y1, y2, y3);
    }
    else
    {
        for (int k = 1; k < 4; ++k)
            _mm_store_si128 (reinterpret_cast<__m128i*> (lane[k]),
                             _mm_and_si128 (_mm_cvttps_epi32 (_mm_add_ps (x, _mm_set1_ps ((float) k))), wrap));
        __m128 y[4];
        for (int k = 0; k < 4; ++k)
            y[k] = _mm_setr_ps (buffers[0][lane[k][0]], buffers[1][lane[k][1]], buffers[2][lane[k][2]], buffers[3][lane[k][3]]);
        y0 = y[0], y1 = y[1], y2 = y[2], y3 = y[3];
    }

    const __m128 c = _mm_mul_ps (half, _mm_sub_ps (y2, y0));
    const __m128 v = _mm_sub_ps (y1, y2);
    const __m128 w = _mm_add_ps (c, v);
    const __m128 a = _mm_add_ps (_mm_add_ps (w, v), _mm_mul_ps (half, _mm_sub_ps (y3, y1)));
    const __m128 b = _mm_add_ps (w, a);
    const __m128 value = _mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (_mm_sub_ps (_mm_mul_ps (a, fr), b), fr), c), fr), y1);

    // Operand order keeps a NaN, as the scalar comparison does.
    return _mm_max_ps (minusOne, _mm_min_ps (one, value));
}
}

void WavetableOscillator::render (float* out, int numSamples) noexcept
{
    if (table == nullptr)
    {
        for (int i = 0; i < numSamples; ++i)
            out[i] = 0.0f;
        return;
    }

    // The four guard samples after the cycle (see cubicReadFour).
    for (int k = 0; k < 4; ++k)
        frameBuffer[256 + k] = frameBuffer[k];
    const float* const buffers[4] = { frameBuffer, frameBuffer, frameBuffer, frameBuffer };

    // The phase stays in a register: the output may alias nothing of ours, but the
    // compiler cannot know that.
    float position = phase;
    const float step = increment;

    int i = 0;
    for (; i + 4 <= numSamples; i += 4)
    {
        float p[4];
        for (auto& lanePosition : p)
        {
            lanePosition = position;
            position += step;
            if (position >= 256.0f)
                position -= 256.0f;
        }

        // Built from registers: a store and a wider reload would stall.
        _mm_storeu_ps (out + i, cubicReadFour (_mm_setr_ps (p[0], p[1], p[2], p[3]), buffers));
    }

    phase = position;
    for (; i < numSamples; ++i)
        out[i] = renderSample();
}

void WavetableOscillator::renderFour (WavetableOscillator* const* readers, float* const* outs, int numSamples) noexcept
{
    for (int l = 0; l < 4; ++l)
    {
        if (readers[l]->table == nullptr)
        {
            // Rare (no table attached): each reader on its own.
            for (int k = 0; k < 4; ++k)
                readers[k]->render (outs[k], numSamples);
            return;
        }
        for (int k = 0; k < 4; ++k)
            readers[l]->frameBuffer[256 + k] = readers[l]->frameBuffer[k];
    }

    const float* const buffers[4] = { readers[0]->frameBuffer, readers[1]->frameBuffer, readers[2]->frameBuffer, readers[3]->frameBuffer };
    const __m128 cycle = _mm_set1_ps (256.0f);

    // Lane l is reader l: its phase and increment.
    __m128 x = _mm_setr_ps (readers[0]->phase, readers[1]->phase, readers[2]->phase, readers[3]->phase);
    const __m128 step = _mm_setr_ps (readers[0]->increment, readers[1]->increment, readers[2]->increment, readers[3]->increment);

    for (int i = 0; i < numSamples; i += 4)
    {
        __m128 value[4];
        for (int n = 0; n < 4; ++n)
        {
            value[n] = cubicReadFour (x, buffers);

            // phase += increment; past the cycle's end, minus 256 (minus 0 is exact).
            x = _mm_add_ps (x, step);
            x = _mm_sub_ps (x, _mm_and_ps (_mm_cmpge_ps (x, cycle), cycle));
        }

        // Samples of one reader per row.
        _MM_TRANSPOSE4_PS (value[0], value[1], value[2], value[3]);
        for (int l = 0; l < 4; ++l)
            _mm_storeu_ps (outs[l] + i, value[l]);
    }

    alignas (16) float phases[4];
    _mm_store_ps (phases, x);
    for (int l = 0; l < 4; ++l)
        readers[l]->phase = phases[l];
}

bool WavetableOscillator::eightAtOnce() noexcept
{
    return tessel::WavetableReadersWide::available();
}

void WavetableOscillator::renderEight (WavetableOscillator* const* readers, float* const* outs, int numSamples) noexcept
{
    // The lanes address their frames from the lowest of them, in 32-bit offsets (the
    // bank's readers sit in one array).
    const float* base = readers[0]->frameBuffer;
    const float* top = base;
    bool attached = true;
    for (int l = 0; l < 8; ++l)
    {
        const auto& reader = *readers[l];
        base = std::min (base, static_cast<const float*> (reader.frameBuffer), std::less<>());
        top = std::max (top, static_cast<const float*> (reader.frameBuffer), std::less<>());
        attached = attached && reader.table != nullptr;
    }

    if (! attached || top - base > (1 << 30))
    {
        // Rare (no table attached, or readers far apart): in fours, which handle it.
        renderFour (readers, outs, numSamples);
        renderFour (readers + 4, outs + 4, numSamples);
        return;
    }

    alignas (32) std::uint32_t offsets[8];
    alignas (32) float phases[8], increments[8];
    for (int l = 0; l < 8; ++l)
    {
        auto& reader = *readers[l];
        for (int k = 0; k < 4; ++k)
            reader.frameBuffer[256 + k] = reader.frameBuffer[k];
        offsets[l] = (std::uint32_t) (reader.frameBuffer - base);
        phases[l] = reader.phase;
        increments[l] = reader.increment;
    }

    tessel::WavetableReadersWide::renderEight (base, offsets, phases, increments, outs, numSamples);
    for (int l = 0; l < 8; ++l)
        readers[l]->phase = phases[l];
}
