#pragma once

// Decodes the skin's PNG and JPEG files into software images.
//
// The framework's own readers let the codec libraries run on after an error (their error
// handlers return instead of leaving the decode), so a cut or damaged file can crash the
// program. These decoders drive the same system libraries with a proper way out: any error,
// a file that ends early or a chunk whose checksum does not match gives the null image,
// which the widgets treat as a missing image. A sound file decodes to exactly the pixels
// and format the framework's readers give (tested over the whole skin).
//
// They are also quicker: rows go straight into the image in its own pixel layout, without
// a second full-size buffer and without converting pixel by pixel where no conversion is
// needed; PNGs in the plain layouts the skin is written in take a quicker path still
// (PlainPngDecoder.h). Safe to call from any thread: each call owns everything it touches.

#include <juce_graphics/juce_graphics.h>

namespace tessel::skin
{
    // PNG or JPEG bytes, recognised by their signature; the null image for anything else.
    juce::Image decodeImage (const void* data, size_t size);

    // Whether the bytes hold a whole PNG or JPEG file, checked without decoding: a PNG's
    // chunks all lie inside the data with matching checksums, from IHDR to IEND; a JPEG's
    // header segments lie inside the data and it ends with its end marker. A file cut short
    // or damaged on disk fails; compressed data that is wrong but carries a matching
    // checksum can only be caught by decoding.
    bool isIntact (const void* data, size_t size);

    // Width, height and format from a PNG's or JPEG's header alone, without decoding.
    struct ImageHeader
    {
        int width = 0, height = 0;
        juce::Image::PixelFormat format = juce::Image::UnknownFormat;
    };
    std::optional<ImageHeader> readImageHeader (const void* data, size_t size);
}
