/*
 * Checks two Fourier transforms by round trips on seeded noise and against signals whose spectra
 * can be worked out by hand. RealFFT borrows its twiddles and a scratch buffer from the caller,
 * runs out of place or in place, and scales a round trip by the size. TableFFT works in place on a
 * 512-float block around a 256-sample cycle, and its round trip has unit gain.
 */
#include "engine/tables/RealFFT.h"
#include "engine/tables/TableFFT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
std::vector<float> randomSignal (int size, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-1.0f, 1.0f);
    std::vector<float> signal ((size_t) size);
    for (auto& x : signal)
        x = distribution (generator);
    return signal;
}
}

TEST (RealFFT, ForwardThenInverseIsSizeTimesTheInput)
{
    for (int size : { 256, 512, 4096, 32768 })
    {
        SCOPED_TRACE (size);
        tessel::FFTTwiddles twiddles (size / 2);
        std::vector<float> scratch ((size_t) size);
        tessel::RealFFT fft (size, twiddles, scratch.data());

        const auto input = randomSignal (size, (unsigned) size);
        std::vector<float> spectrum ((size_t) size), output ((size_t) size);
        fft.forward (input.data(), spectrum.data());
        fft.inverse (spectrum.data(), output.data());
        // The tolerance grows with the size because the output does: at 256 points each sample is
        // scaled by 256 and may be off by 0.00256.
        for (int i = 0; i < size; ++i)
            ASSERT_NEAR (output[(size_t) i], (float) size * input[(size_t) i], 1.0e-5 * size) << i;

        // In place, both ways.
        fft.forward (output.data(), output.data());
        // The output already carries one factor of size, so this second round trip makes it size
        // squared, 65536 at 256 points.
        fft.inverse (output.data(), output.data());
        for (int i = 0; i < size; ++i)
            ASSERT_NEAR (output[(size_t) i], (float) size * (float) size * input[(size_t) i], 1.0e-5 * size * size) << i;
    }
}

TEST (RealFFT, PackedLayoutAndSign)
{
    // Real part of bin k at k, imaginary part at N/2 + k; bins follow exp(-i...), so a
    // sine at bin 3 has imaginary part -N/2 there.
    constexpr int size = 512;
    tessel::FFTTwiddles twiddles (size / 2);
    std::vector<float> scratch ((size_t) size);
    tessel::RealFFT fft (size, twiddles, scratch.data());

    std::vector<float> input ((size_t) size), spectrum ((size_t) size);
    // At N = 512 the constant 0.25 gives 128 in bin 0, the cosine 256 in bin 3, the doubled sine
    // -512 in bin 5 and the alternating term 256 in bin 256.
    for (int n = 0; n < size; ++n)
        input[(size_t) n] = (float) (std::cos (2.0 * M_PI * 3 * n / size) + 2.0 * std::sin (2.0 * M_PI * 5 * n / size) + 0.25
                                     + 0.5 * std::cos (M_PI * n));

    fft.forward (input.data(), spectrum.data());

    for (int k = 0; k <= size / 2; ++k)
    {
        const float expectedReal = k == 0 ? 0.25f * size : (k == 3 ? 0.5f * size : (k == size / 2 ? 0.5f * size : 0.0f));
        EXPECT_NEAR (spectrum[(size_t) k], expectedReal, 2.0e-3) << "real " << k;
    }
    // Slot N/2 holds the real part of bin N/2, so the imaginary parts start at k = 1.
    for (int k = 1; k < size / 2; ++k)
        EXPECT_NEAR (spectrum[(size_t) (size / 2 + k)], k == 5 ? -1.0f * size : 0.0f, 2.0e-3) << "imaginary " << k;
}

TEST (TableFFT, InterleavedBinsAndUnitRoundTrip)
{
    auto block = randomSignal (512, 7);
    // The transform overwrites the block, so the cycle is kept for the comparison.
    const std::vector<float> cycle (block.begin(), block.begin() + 256);

    // A sine of one cycle: bin 1 is (0, -128).
    std::vector<float> sine (512, 0.0f);
    for (int i = 0; i < 256; ++i)
        sine[(size_t) i] = (float) std::sin (2.0 * M_PI * i / 256.0);
    tessel::TableFFT::forward (sine.data());
    EXPECT_NEAR (sine[2], 0.0f, 1.0e-4);
    EXPECT_NEAR (sine[3], -128.0f, 1.0e-4);
    EXPECT_EQ (sine[1], 0.0f);     // bin 0 and bin 128 carry no imaginary part
    EXPECT_EQ (sine[257], 0.0f);
    for (int f = 258; f < 512; ++f)
        ASSERT_EQ (sine[(size_t) f], 0.0f) << "the forward transform writes bins 0..128 only";

    tessel::TableFFT::forward (block.data());
    // Float 300 lies past the 258 floats of bins 0..128, so it still holds noise and would show a
    // stray write by the inverse.
    const float beyond = block[300];
    tessel::TableFFT::inverse (block.data());
    for (int i = 0; i < 256; ++i)
        ASSERT_NEAR (block[(size_t) i], cycle[(size_t) i], 1.0e-5) << i;
    EXPECT_EQ (block[300], beyond) << "the inverse writes samples 0..255 only";
}
