#pragma once

// The quick way through the PNGs the skin is made of: 8 bits per sample, not interlaced,
// grey or RGB with or without alpha, no palette and no transparency chunk.
//
// The checked pixel data of all IDAT chunks is inflated in one call (libdeflate) into the
// filtered rows, whose size the header gives; the rows are then unfiltered and converted
// to the framework's pixel layout (premultiplied where there is alpha) in one pass. A large
// image is inflated into its own fresh memory, laid out so that each converted row only
// overwrites filtered rows already used: the kernel supplies every page once, and no second
// image-sized buffer is made.
//
// Anything else, and any file this path cannot decode whole (damaged data, a wrong amount
// of it, an unknown filter), is left to the general decoder, which decides exactly as it
// always has; the pixels this path gives are the ones the general decoder gives.

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace tessel::skin
{
    // The decoded image, or nothing when the general decoder is to take the file.
    std::optional<juce::Image> decodePlainPng (const juce::uint8* bytes, size_t size);

    // The CRC-32 that PNG chunks carry.
    juce::uint32 crc32Of (const void* data, size_t size);

    // Whether the skin's decoders take an image of this size: larger than any skin image,
    // and a damaged header cannot ask for gigabytes.
    bool isUsableImageSize (juce::uint32 width, juce::uint32 height);
}
