// The skin generator's PNG files: whatever rows and filters it picks, a PNG reader gets back
// exactly the pixels the framework's own writer would have stored for the image.

#include "tests/support/Pixels.h"
#include "tools/skingen/SkinPng.h"

#include <gtest/gtest.h>

namespace
{
juce::Image readPng (const juce::MemoryBlock& bytes)
{
    juce::MemoryInputStream in (bytes, false);
    return juce::PNGImageFormat().decodeImage (in);
}

// Smooth runs (Sub and Up pay), flat areas (None), noise, and alphas from clear to opaque.
juce::Image picture (juce::Image::PixelFormat format)
{
    constexpr int width = 61, height = 47;
    juce::Image image (format, width, height, true, juce::SoftwareImageType());
    juce::Random random (7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto alpha = (juce::uint8) (y < 10 ? 0 : (y < 20 ? 255 : (x * 5 + y) % 256));
            const auto noise = (juce::uint8) random.nextInt (256);
            const auto colour = y % 3 == 0 ? juce::Colour (noise, (juce::uint8) (x * 3), (juce::uint8) y, alpha)
                                           : juce::Colour ((juce::uint8) (x * 4), (juce::uint8) (y * 5), (juce::uint8) 90, alpha);
            image.setPixelAt (x, y, format == juce::Image::ARGB ? colour : colour.withAlpha ((juce::uint8) 255));
        }
    return image;
}
}

TEST (SkinPng, ReadsBackAsTheFrameworksWriterStoresTheImage)
{
    for (const auto format : { juce::Image::ARGB, juce::Image::RGB })
    {
        SCOPED_TRACE (format);
        const auto image = picture (format);
        juce::MemoryOutputStream framework;
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, framework));

        tessel::test::expectSamePixels (readPng (tessel::skin::encodePng (image)), readPng (framework.getMemoryBlock()));
    }

    EXPECT_EQ (tessel::skin::encodePng (juce::Image (juce::Image::SingleChannel, 4, 4, true)).getSize(), 0u);
}
