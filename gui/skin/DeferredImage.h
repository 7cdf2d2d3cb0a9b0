#pragma once

// A skin image handed out at once and decoded on a worker thread.
//
// Decoding the whole skin one image after another on the message thread made opening the
// editor wait for tens of millions of pixels. A deferred image knows its size and pixel
// format from the file's header, so widgets lay out and count frames straight away, while
// a small pool of worker threads decodes the pixels meanwhile. The first thing that reads
// or draws the pixels (the framework reaches every pixel through initialiseBitmapData or a
// graphics context) waits for that decode to finish, or does it itself when no worker has
// started on it yet, so nothing waits on an idle queue. The pixels are exactly what the
// file decodes to (SkinImageDecoder); a file that then fails to decode reads as
// transparent, which is why callers check the file before deferring it.
//
// Made on the message thread; the images may be used from any thread afterwards.

#include <juce_graphics/juce_graphics.h>

namespace tessel
{
    class DeferredImage
    {
    public:
        // Images smaller than this decode at once: handing them to a worker costs more.
        static constexpr juce::int64 minimumPixels = 64 * 1024;

        // An image over encoded PNG or JPEG bytes whose pixels a worker decodes, or the
        // null image when the header cannot be read.
        static juce::Image decodeInBackground (juce::MemoryBlock encoded);

        // Whether the image is a deferred one, and whether its pixels have been decoded
        // (false for an image of another kind).
        static bool isDeferred (const juce::Image& image);
        static bool isDecoded (const juce::Image& image);

        // The number of worker threads: one fewer than the cores this process may run on
        // (the thread that needs an image helps), at most maximumWorkers; none on one core.
        static constexpr int maximumWorkers = 5;
        static int numWorkers();
    };
}
