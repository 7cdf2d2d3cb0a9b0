#pragma once

// The frequency of a steady periodic signal to a small fraction of a cent: the rising zero
// crossings, each placed between its two samples by linear interpolation, and a least-
// squares line through their times (the slope is the period). Needs one crossing a cycle
// (a sine, triangle or filtered wave) and a stretch of many cycles.

#include <cmath>
#include <vector>

namespace tessel::test
{
inline double zeroCrossingFrequency (const float* x, int n, double rate)
{
    std::vector<double> times;
    for (int i = 1; i < n; ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
            times.push_back (i - 1 + static_cast<double> (x[i - 1]) / (static_cast<double> (x[i - 1]) - x[i]));

    const auto count = static_cast<double> (times.size());
    if (times.size() < 3)
        return 0.0;

    double meanIndex = (count - 1.0) / 2.0, meanTime = 0.0;
    for (double t : times)
        meanTime += t / count;
    double covariance = 0.0, variance = 0.0;
    for (size_t k = 0; k < times.size(); ++k)
    {
        covariance += (static_cast<double> (k) - meanIndex) * (times[k] - meanTime);
        variance += (static_cast<double> (k) - meanIndex) * (static_cast<double> (k) - meanIndex);
    }
    return rate / (covariance / variance);
}

inline double centsBetween (double frequency, double reference)
{
    return 1200.0 * std::log2 (frequency / reference);
}
}
