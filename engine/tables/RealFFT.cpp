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

// Forward complex FFT of `half` points in place, input in bit-reversed order. Passing the
// imaginary array as `re` and the real array as `im` gives the unnormalised inverse.
void RealFFT::butterflies (float* re, float* im) const noexcept
{
    for (int b = 0; b < half; b += 2)
    {
        const float ar = re[b], ai = im[b], br = re[b + 1], bi = im[b + 1];
        re[b] = ar + br;
        im[b] = ai + bi;
        re[b + 1] = ar - br;
        im[b + 1] = ai - bi;
    }

    for (int h = 2; h < half; h <<= 1)
    {
        const float* wc = tw.cosines (h);
        const float* ws = tw.sines (h);

        for (int start = 0; start < half; start += 2 * h)
        {
            float* __restrict ar = re + start;
            float* __restrict ai = im + start;
            float* __restrict br = re + start + h;
            float* __restrict bi = im + start + h;

            for (int k = 0; k < h; ++k)
            {
                // b * exp(-i pi k / h)
                const float tr = br[k] * wc[k] + bi[k] * ws[k];
                const float ti = bi[k] * wc[k] - br[k] * ws[k];
                br[k] = ar[k] - tr;
                bi[k] = ai[k] - ti;
                ar[k] = ar[k] + tr;
                ai[k] = ai[k] + ti;
            }
        }
    }
}

void RealFFT::forward (const float* input, float* output) const noexcept
{
    float* re = output;
    float* im = output + half;

    for (int i = 0; i < half; ++i)
    {
        const int r = bitReversed[(size_t) i];
        re[r] = input[2 * i];
        im[r] = input[2 * i + 1];
    }

    butterflies (re, im);

    // Untangle Z (the transform of even + i odd) into the real spectrum, pairs k and
    // half - k at a time, in place: the split arrays already sit where the packed layout
    // wants bin k's real part (element k) and imaginary part (element half + k).
    const float z0r = re[0], z0i = im[0];
    output[0] = z0r + z0i;
    output[half] = z0r - z0i;

    const float* wc = tw.cosines (half);
    const float* ws = tw.sines (half);

    for (int k = 1; k <= half / 2; ++k)
    {
        const int m = half - k;
        const float ar = re[k], ai = im[k], br = re[m], bi = im[m];

        const float er = 0.5f * (ar + br);
        const float ei = 0.5f * (ai - bi);
        const float orr = 0.5f * (ai + bi);
        const float oi = 0.5f * (br - ar);

        // W^k * O with W^k = exp(-i pi k / half)
        const float c = wc[k], s = ws[k];
        const float wr = c * orr + s * oi;
        const float wi = c * oi - s * orr;

        re[k] = er + wr;
        im[k] = ei + wi;
        re[m] = er - wr;
        im[m] = wi - ei;
    }
}

void RealFFT::inverse (const float* input, float* output, float* scratch) const noexcept
{
    assert (scratch != nullptr);

    float* re = scratch;
    float* im = scratch + half;

    {
        const float x0 = input[0], xh = input[half];
        const int r = bitReversed[0];
        re[r] = x0 + xh;
        im[r] = x0 - xh;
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

        const int rk = bitReversed[(size_t) k];
        const int rm = bitReversed[(size_t) m];
        re[rm] = er + oi;
        im[rm] = orr - ei;
        re[rk] = er - oi;
        im[rk] = ei + orr;
    }

    butterflies (im, re);

    for (int i = 0; i < half; ++i)
    {
        output[2 * i] = re[i];
        output[2 * i + 1] = im[i];
    }
}

void RealFFT::rescale (float* data, float scale) const noexcept
{
    const float factor = scale / (float) n;
    for (int i = 0; i < n; ++i)
        data[i] *= factor;
}
}
