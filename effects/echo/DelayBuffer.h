#pragma once

// One segment of an echo line: the samples (shared ownership), the position of its first
// sample in the line and its length. A line is its segments end to end.

#include <memory>

struct DelayBuffer
{
    std::shared_ptr<float[]> samples;
    int start = 0;
    int length = 0;
};
