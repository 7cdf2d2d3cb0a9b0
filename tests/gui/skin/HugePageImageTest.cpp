// Large skin images in huge-page memory behave like the framework's software images: the
// same format and layout, drawn the same, copied whole.

#include "gui/skin/HugePageImage.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Mixes a translucent gradient, antialiased edges and a long diagonal line, so differences in
// blending or in row addressing would show up in the bytes.
void drawSomething (juce::Image& image)
{
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (juce::Colours::orange.withAlpha (0.7f), 0.0f, 0.0f,
                                             juce::Colours::darkblue, 900.0f, 700.0f, false));
    g.fillEllipse (10.0f, 20.0f, 880.0f, 650.0f);
    g.setColour (juce::Colours::white);
    g.drawLine (0.0f, 0.0f, 900.0f, 700.0f, 3.0f);
}

// A failed ASSERT leaves only this helper; the calling test goes on with its next step.
void expectSameBytes (const juce::Image& a, const juce::Image& b)
{
    ASSERT_EQ (a.getBounds(), b.getBounds());
    ASSERT_EQ (a.getFormat(), b.getFormat());
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    ASSERT_EQ (da.pixelStride, db.pixelStride);
    ASSERT_EQ (da.lineStride, db.lineStride);
    // Compares the full stride, so the padding after the last pixel of a row has to match as well.
    for (int y = 0; y < a.getHeight(); ++y)
        ASSERT_EQ (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) da.lineStride), 0) << "row " << y;
}
}

TEST (HugePageImage, BehavesLikeASoftwareImage)
{
    for (const auto format : { juce::Image::ARGB, juce::Image::RGB, juce::Image::SingleChannel })
    {
        SCOPED_TRACE (format);
        // One channel takes one byte per pixel, so the image is made wider to stay large: 2501 *
        // 1000 is about 2.5 MB, near the 2.7 MB of the RGB case.
        const int width = format == juce::Image::SingleChannel ? 2501 : 901;   // odd: padded lines
        auto large = tessel::skin::createSoftwareImage (format, width, 1000, true);
        juce::Image ordinary (format, width, 1000, true, juce::SoftwareImageType());
        // The image must report a software image type, since code that asks for the type decides
        // by it how to treat the pixels.
        EXPECT_NE (dynamic_cast<juce::SoftwareImageType*> (large.getPixelData()->createType().get()), nullptr);
        expectSameBytes (large, ordinary);   // starts clear

        drawSomething (large);
        drawSomething (ordinary);
        expectSameBytes (large, ordinary);
        expectSameBytes (large.createCopy(), ordinary);
        // A copy needs pixel data of its own, or drawing into it would change the original.
        EXPECT_NE (large.createCopy().getPixelData(), large.getPixelData());
    }

    // Small images are the framework's own.
    const auto small = tessel::skin::createSoftwareImage (juce::Image::ARGB, 10, 10, true);
    EXPECT_EQ (small.getPixelAt (3, 3).getARGB(), 0u);
}
