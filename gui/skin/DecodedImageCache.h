#pragma once

// The decoded images the interface draws (the skin archive's entries, the embedded logos):
// one copy of each, shared by every control and every editor that shows it.
//
// The framework's own image cache did this before. It lets unused images go on a timer of
// its own, which runs until seconds after the last image was dropped; a plug-in's framework
// is shut down when the host releases the last instance, on the host's thread and after the
// framework's own message thread has stopped, so a host that released the instance soon
// after closing its editor destroyed that timer while it ran, off the message thread. This
// cache has no timer: what it keeps stays while an editor is open, and the images nothing
// else holds go when the last editor closes (gui/widgets/EditorsOpen.h). An editor opened
// after that decodes them again from the copies already extracted. What is left when the
// framework shuts down goes with its other shared objects.
//
// Message thread only.

#include <juce_graphics/juce_graphics.h>

namespace tessel
{
class DecodedImageCache
{
public:
    // The image kept under the key, or the null image.
    static juce::Image find (juce::int64 key);
    // Keeps a valid image under the key, in place of what was kept there.
    static void add (const juce::Image& image, juce::int64 key);
    // The image that encoded bytes in memory (PNG, JPEG, GIF; the embedded resources) hold,
    // decoded on the first request and kept under the bytes' address; the null image when
    // they hold none.
    static juce::Image fromMemory (const void* data, int size);

    // Lets go of every image that nothing outside the cache holds.
    static void releaseUnused();
    // The number of images kept.
    static int size();
};
}
