/*
 * Converts between the transform's packed layout and the interleaved bins used by the tables. Both
 * directions go through stack buffers and share one lazily built transform.
 */
#include "engine/tables/TableFFT.h"

#include "engine/tables/RealFFT.h"

namespace tessel::TableFFT
{
namespace
{
    const RealFFT& transform()
    {
        // Declared first because the transform is constructed from it.
        static const FFTTwiddles twiddles (size / 2);
        static const RealFFT fft (size, twiddles);
        return fft;
    }
}

void forward (float* data) noexcept
{
    alignas (16) float packed[size];
    alignas (16) float scratch[size];

    transform().forward (data, packed, scratch);

    data[0] = packed[0];
    data[1] = 0.0f;
    // Packed order is real parts at 0..128, then imaginary parts from 129: bin 3 sits at 3 and
    // 131.
    for (int k = 1; k < size / 2; ++k)
    {
        data[2 * k] = packed[k];
        data[2 * k + 1] = packed[size / 2 + k];
    }
    data[size] = packed[size / 2];
    data[size + 1] = 0.0f;
}

void inverse (float* data) noexcept
{
    alignas (16) float packed[size];
    alignas (16) float scratch[size];

    packed[0] = data[0];
    for (int k = 1; k < size / 2; ++k)
    {
        packed[k] = data[2 * k];
        packed[size / 2 + k] = data[2 * k + 1];
    }
    packed[size / 2] = data[size];

    transform().inverse (packed, packed, scratch);

    constexpr float scale = 1.0f / (float) size;
    for (int i = 0; i < size; ++i)
        data[i] = packed[i] * scale;
}
}
