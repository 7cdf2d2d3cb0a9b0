#include "engine/tables/RealFFT.h"

#include <cassert>
#include <cmath>

namespace tessel
{
FFTTwiddles::FFTTwiddles (int maxHalfSize)
    : maxHalf (maxHalfSize),
      cosTable ((size_t) (2 * maxHalfSize - 1)),
      sinTable ((size_t) (2 * maxHalfSize - 1))
{
    for (int h = 1; h <= maxHalf; h <<= 1)
        for (int k = 0; k < h; ++k)
        {
            const double angle = M_PI * (double) k / (double) h;
            cosTable[(size_t) (h - 1 + k)] = (float) std::cos (angle);
            sinTable[(size_t) (h - 1 + k)] = (float) std::sin (angle);
        }
}

RealFFT::RealFFT (int size, const FFTTwiddles& twiddles, float* scratch)
    : n (size), half (size / 2), order (0), tw (twiddles), sharedScratch (scratch)
{
    assert (size >= 4 && size <= 65536 && (size & (size - 1)) == 0);
    assert (twiddles.getMaxHalfSize() >= half);

    while ((1 << order) < n)
        ++order;

    const int bits = order - 1;
    bitReversed.resize ((size_t) half);
    for (int i = 0; i < half; ++i)
    {
        int r = 0;
        for (int b = 0; b < bits; ++b)
            r |= ((i >> b) & 1) << (bits - 1 - b);
        bitReversed[(size_t) i] = (std::uint16_t) r;
    }
}

// Complex FFT of `half` points in place, decimation in frequency: natural order in,
// bit-reversed order out. Passing the imaginary array as `re` and the real array as `im`
// gives the unnormalised inverse.
void RealFFT::butterfliesInFrequency (float* re, float* im) const noexcept
{
    for (int h = half / 2; h >= 2; h >>= 1)
    {
        const float* wc = tw.cosines (h);
        const float* ws = tw.sines (h);

        for (int start = 0; start < half; start += 2 * h)
        {
            float* __restrict ar = re + start;
            float* __restrict ai = im + start;
            float* __restrict br = re + start + h;
            float* __restrict bi = im + start + h;

           #if defined (__clang__)
            #pragma clang loop vectorize (assume_safety)
           #else
            #pragma GCC ivdep
           #endif
            for (int k = 0; k < h; ++k)
            {
                // (a - b) * exp(-i pi k / h)
                const float dr = ar[k] - br[k];
                const float di = ai[k] - bi[k];
                ar[k] = ar[k] + br[k];
                ai[k] = ai[k] + bi[k];
                br[k] = dr * wc[k] + di * ws[k];
                bi[k] = di * wc[k] - dr * ws[k];
            }
        }
    }

    for (int b = 0; b < half; b += 2)
    {
        const float ar = re[b], ai = im[b], br = re[b + 1], bi = im[b + 1];
        re[b] = ar + br;
        im[b] = ai + bi;
        re[b + 1] = ar - br;
        im[b + 1] = ai - bi;
    }
}

void RealFFT::forward (const float* input, float* output, float* scratch) const noexcept
{
    assert (scratch != nullptr);

    // Even samples real, odd samples imaginary, in natural order; a decimation-in-
    // frequency network leaves Z in bit-reversed order, read back pair by pair.
    float* re = scratch;
    float* im = scratch + half;
    for (int i = 0; i < half; ++i)
    {
        re[i] = input[2 * i];
        im[i] = input[2 * i + 1];
    }

    butterfliesInFrequency (re, im);

    // Untangle Z (the transform of even + i odd) into the real spectrum, bins k and
    // half - k at a time: real parts at k, imaginary parts at half + k.
    {
        const int r = bitReversed[0];
        output[0] = re[r] + im[r];
        output[half] = re[r] - im[r];
    }

    const float* wc = tw.cosines (half);
    const float* ws = tw.sines (half);

    for (int k = 1; k <= half / 2; ++k)
    {
        const int m = half - k;
        const int rk = bitReversed[(size_t) k], rm = bitReversed[(size_t) m];
        const float ar = re[rk], ai = im[rk], br = re[rm], bi = im[rm];

        const float er = 0.5f * (ar + br);
        const float ei = 0.5f * (ai - bi);
        const float orr = 0.5f * (ai + bi);
        const float oi = 0.5f * (br - ar);

        // W^k * O with W^k = exp(-i pi k / half)
        const float c = wc[k], s = ws[k];
        const float wr = c * orr + s * oi;
        const float wi = c * oi - s * orr;

        output[k] = er + wr;
        output[half + k] = ei + wi;
        output[m] = er - wr;
        output[half + m] = wi - ei;
    }
}

void RealFFT::inverse (const float* input, float* output, float* scratch) const noexcept
{
    assert (scratch != nullptr);

    // Z in natural order (sequential writes), a decimation-in-frequency network, then
    // the bit-reversed result read out into the interleaved samples.
    float* re = scratch;
    float* im = scratch + half;

    {
        const float x0 = input[0], xh = input[half];
        re[0] = x0 + xh;
        im[0] = x0 - xh;
    }

    const float* wc = tw.cosines (half);
    const float* ws = tw.sines (half);

    for (int k = 1; k <= half / 2; ++k)
    {
        const int m = half - k;
        const float ar = input[k], ai = input[half + k];
        const float br = input[m], bi = input[half + m];

        const float er = ar + br;
        const float ei = ai - bi;
        const float dr = ar - br;
        const float di = ai + bi;

        // O = D * exp(+i pi k / half)
        const float c = wc[k], s = ws[k];
        const float orr = dr * c - di * s;
        const float oi = dr * s + di * c;

        re[m] = er + oi;
        im[m] = orr - ei;
        re[k] = er - oi;
        im[k] = ei + orr;
    }

    butterfliesInFrequency (im, re);

    for (int i = 0; i < half; ++i)
    {
        const int r = bitReversed[(size_t) i];
        output[2 * i] = re[r];
        output[2 * i + 1] = im[r];
    }
}

void RealFFT::rescale (float* data, float scale) const noexcept
{
    const float factor = scale / (float) n;
    for (int i = 0; i < n; ++i)
        data[i] *= factor;
}
}
