#pragma once

// A large skin image that decodes on its first use rather than when it is asked for.
//
// The table editor's 256-frame strips hold more pixels than the rest of the skin together;
// decoding them when the editor builds its widgets made the skin's first load several times
// slower than the front panel needs. A deferred image knows its size and pixel format from
// the PNG header, so widgets can lay out and count frames at once; the pixels are decoded
// the first time anything reads or draws them (the framework reaches every pixel through
// initialiseBitmapData or a graphics context), and stay decoded while the image lives.
// An image that then fails to decode reads as transparent.
//
// Message thread only, like the image source that makes them.

#include <juce_graphics/juce_graphics.h>

namespace tessel
{
    class DeferredImage
    {
    public:
        // Images of at least this many pixels are deferred.
        static constexpr juce::int64 minimumPixels = 4 * 1024 * 1024;

        // An image over the PNG file whose pixels are decoded on first use, or the null
        // image when the file is not a PNG this can describe without decoding (then load
        // it as usual).
        static juce::Image fromPngFile (const juce::File& file);

        // Whether the image is a deferred one, and whether its pixels have been decoded
        // (false for an image of another kind).
        static bool isDeferred (const juce::Image& image);
        static bool isDecoded (const juce::Image& image);
    };
}
