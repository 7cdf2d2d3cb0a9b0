#pragma once

// Real-input FFT of a power-of-two size N, used by the wave mip-maps (sizes 256 up to
// 32768) and, through TableFFT, by the 256-sample table frames.
//
// Layout ("packed"): element k (0 <= k <= N/2) holds the real part of bin k, element
// N/2 + k (1 <= k < N/2) the imaginary part of bin k. Bins follow exp(-2 pi i k n / N).
// Neither direction normalises: inverse (forward (x)) == N * x.
//
// How: the N real samples are read as N/2 complex values (even samples real, odd samples
// imaginary), transformed by an iterative radix-2 complex FFT (decimation in frequency)
// on split real/imaginary arrays in N floats of scratch, then untangled into the real
// spectrum.
//
// Threads: the twiddle table and the bit-reversal table are written once at
// construction and only read afterwards, so any number of threads may run transforms
// at once as long as each passes its own scratch. Nothing allocates after construction.

#include <cstdint>
#include <memory>
#include <vector>

namespace tessel
{
// cos and sin of pi k / h for every power-of-two h up to a maximum, k < h; shared by all
// transforms up to twice that size.
class FFTTwiddles
{
public:
    explicit FFTTwiddles (int maxHalfSize);

    int getMaxHalfSize() const noexcept { return maxHalf; }
    const float* cosines (int h) const noexcept { return cosTable.data() + (h - 1); }
    const float* sines (int h) const noexcept { return sinTable.data() + (h - 1); }

private:
    int maxHalf;
    std::vector<float> cosTable, sinTable;
};

class RealFFT
{
public:
    // size: a power of two from 4 to 65536; twiddles must cover size / 2. scratch (N
    // floats) may be null when the caller passes its own to inverse().
    RealFFT (int size, const FFTTwiddles& twiddles, float* scratch = nullptr);

    int getSize() const noexcept { return n; }
    int getOrder() const noexcept { return order; }

    // input: N real samples; output: N floats, packed spectrum. Neither may be the
    // scratch; input may be output.
    void forward (const float* input, float* output) const noexcept { forward (input, output, sharedScratch); }
    void forward (const float* input, float* output, float* scratch) const noexcept;

    // input: packed spectrum; output: N real samples times N. Neither may be the
    // scratch; input may be output.
    void inverse (const float* input, float* output) const noexcept { inverse (input, output, sharedScratch); }
    void inverse (const float* input, float* output, float* scratch) const noexcept;

    // Multiplies N values by scale / N.
    void rescale (float* data, float scale) const noexcept;

private:
    void butterfliesInFrequency (float* re, float* im) const noexcept;

    int n, half, order;
    const FFTTwiddles& tw;
    float* sharedScratch;
    std::vector<std::uint16_t> bitReversed;   // half entries
};
}
