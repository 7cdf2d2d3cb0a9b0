#pragma once

// The browser's five icons as images, drawn from the patch storage's documents
// (patches/manager/BrowserIconDocuments.h) the first time each is asked for, so nothing
// is rasterised before the interface needs it. Each drawing fills the centred square half
// as wide as its image, on a transparent square ARGB image.
//
// Message thread only.

#include "patches/manager/BrowserIconDocuments.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace tessel::upb
{
class BrowserIcons
{
public:
    // The icon at index 0..4 (see BrowserIconDocuments.h); any other index gives the first.
    const juce::Image& get (int index);

    // Draws one document into a new image of its side.
    static juce::Image draw (const BrowserIconDocument& document);

private:
    std::array<juce::Image, numBrowserIcons> images;
};
}
