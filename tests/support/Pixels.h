#pragma once

// Pixel probes for interface tests: paint into a software image and read colours back.
// Probe rims, fills and alphas; never text pixels (they depend on the font rasteriser).

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>

#include <functional>
#include <ostream>

namespace tessel::test
{
// A transparent ARGB image of the size, drawn into by the function with the software renderer.
inline juce::Image drawInto (int width, int height, const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    draw (g);
    return image;
}

// The component and its children as they would appear on screen, over transparency.
inline juce::Image paintComponent (juce::Component& component)
{
    return drawInto (component.getWidth(), component.getHeight(),
                     [&] (juce::Graphics& g) { component.paintEntireComponent (g, true); });
}

// The unpremultiplied colour at the pixel, as 0xAARRGGBB.
inline juce::uint32 argbAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getARGB();
}

// Prints a colour as hex in test failures.
struct Argb
{
    juce::uint32 value;
    bool operator== (const Argb& other) const { return value == other.value; }
    bool operator!= (const Argb& other) const { return value != other.value; }
};
inline std::ostream& operator<< (std::ostream& out, const Argb& c)
{
    return out << "0x" << juce::String::toHexString ((juce::int64) c.value).paddedLeft ('0', 8);
}
inline Argb pixel (const juce::Image& image, int x, int y) { return { argbAt (image, x, y) }; }
inline Argb argb (juce::uint32 value) { return { value }; }
inline Argb argb (juce::Colour colour) { return { colour.getARGB() }; }
// A pattern whose every pixel differs from its neighbours, with alpha (ARGB) or without.
inline juce::Image patternImage (juce::Image::PixelFormat format, int width = 37, int height = 23)
{
    juce::Image image (format, width, height, true);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 7), (juce::uint8) (y * 11), (juce::uint8) (x * y),
                                                  (juce::uint8) (format == juce::Image::ARGB ? 40 + x * 5 : 255)));
    return image;
}

// The image written as a file of the format (PNG, JPEG) would hold it.
inline juce::MemoryBlock encodeImage (const juce::Image& image, juce::ImageFileFormat&& format)
{
    juce::MemoryOutputStream out;
    if (! format.writeImageToStream (image, out))
        return {};
    return out.getMemoryBlock();
}

// Fails the test unless both images are valid and have the same size, format and pixel
// bytes (what lies past a line's last pixel aside).
inline void expectSamePixels (const juce::Image& a, const juce::Image& b)
{
    ASSERT_TRUE (a.isValid());
    ASSERT_TRUE (b.isValid());
    ASSERT_EQ (a.getBounds(), b.getBounds());
    ASSERT_EQ (a.getFormat(), b.getFormat());
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        ASSERT_EQ (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)), 0)
            << "row " << y;
}
}
