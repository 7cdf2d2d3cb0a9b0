#pragma once

// Spectral checks for rendered audio: the strongest peaks of a signal's magnitude
// spectrum (Hann window, one FFT of the largest power of two that fits, peaks refined by
// a parabola through the three bins around each).

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace tessel::test
{
inline std::vector<double> strongestPeaks (const float* x, int n, double rate, double maxHz, int count)
{
    int order = 0;
    while ((2 << order) <= n && order < 20)
        ++order;
    const int size = 1 << order;

    std::vector<float> data (static_cast<size_t> (2 * size), 0.0f);
    for (int i = 0; i < size; ++i)
        data[(size_t) i] = x[i] * static_cast<float> (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / (size - 1)));
    juce::dsp::FFT fft (order);
    fft.performFrequencyOnlyForwardTransform (data.data());

    const double binHz = rate / size;
    const int lastBin = std::min (size / 2 - 2, static_cast<int> (maxHz / binHz));
    std::vector<std::pair<float, double>> peaks;   // magnitude, frequency
    for (int k = 2; k <= lastBin; ++k)
    {
        const float a = data[(size_t) k - 1], b = data[(size_t) k], c = data[(size_t) k + 1];
        if (b > a && b >= c)
        {
            const double denominator = static_cast<double> (a) - 2.0 * b + c;
            const double shift = denominator != 0.0 ? 0.5 * (static_cast<double> (a) - c) / denominator : 0.0;
            peaks.push_back ({ b, (k + shift) * binHz });
        }
    }
    std::sort (peaks.begin(), peaks.end(), [] (const auto& p, const auto& q) { return p.first > q.first; });

    std::vector<double> frequencies;
    for (int i = 0; i < count && i < static_cast<int> (peaks.size()); ++i)
        frequencies.push_back (peaks[(size_t) i].second);
    std::sort (frequencies.begin(), frequencies.end());
    return frequencies;
}
}
