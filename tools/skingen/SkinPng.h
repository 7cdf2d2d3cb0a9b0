#pragma once

// Writes the skin's PNG files the way they decode fastest, still plain PNG that any reader
// takes: 8 bits per sample, not interlaced, RGBA or RGB exactly as the framework's writer
// stores an image (the same unpremultiplied samples, so every reader decodes the same
// pixels), each row with the cheapest of the three filters that unfilter fastest (None,
// Sub or Up, judged by the usual smallest sum of magnitudes; Average and Paeth cost a
// decoder several times more per byte), and the pixel data deflated in one piece at
// libdeflate's strongest level into a single IDAT chunk.

#include <juce_graphics/juce_graphics.h>

namespace tessel::skin
{
    // The PNG file's bytes; an empty block when the image is not RGB or ARGB.
    juce::MemoryBlock encodePng (const juce::Image& image);
}
