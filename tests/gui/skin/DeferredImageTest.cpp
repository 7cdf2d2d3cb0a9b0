// Large skin strips decode when first drawn: their size and format are known at once, and
// their pixels, when read, are exactly what the file decodes to.

#include "gui/skin/ArchiveImageSource.h"
#include "gui/skin/DeferredImage.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// A strip whose every pixel differs from its neighbours, with alpha or without.
juce::Image pattern (bool alpha)
{
    juce::Image image (alpha ? juce::Image::ARGB : juce::Image::RGB, 37, 23, true);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 7), (juce::uint8) (y * 11), (juce::uint8) (x * y),
                                                  (juce::uint8) (alpha ? 40 + x * 5 : 255)));
    return image;
}

juce::File write (const juce::Image& image, const juce::String& name, juce::ImageFileFormat&& format)
{
    const auto file = zen::test::isolatedRoot().getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    EXPECT_TRUE (out.openedOk() && format.writeImageToStream (image, out));
    return file;
}

void expectSamePixels (const juce::Image& a, const juce::Image& b)
{
    ASSERT_EQ (a.getBounds(), b.getBounds());
    ASSERT_EQ (a.getFormat(), b.getFormat());
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        ASSERT_EQ (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)), 0)
            << "row " << y;
}
}

TEST (DeferredImage, DescribesAtOnceAndDecodesOnFirstUseToWhatTheFileHolds)
{
    for (const bool alpha : { true, false })
    {
        SCOPED_TRACE (alpha ? "RGBA" : "RGB");
        const auto file = write (pattern (alpha), "strip.png", juce::PNGImageFormat());
        const auto deferred = tessel::DeferredImage::fromPngFile (file);
        ASSERT_TRUE (deferred.isValid());
        EXPECT_EQ (deferred.getWidth(), 37);
        EXPECT_EQ (deferred.getHeight(), 23);
        EXPECT_EQ (deferred.getFormat(), alpha ? juce::Image::ARGB : juce::Image::RGB);
        EXPECT_FALSE (tessel::DeferredImage::isDecoded (deferred));

        // Drawn like a film strip frame: the pixels arrive.
        juce::Image target (juce::Image::ARGB, 37, 23, true);
        {
            juce::Graphics g (target);
            g.drawImageAt (deferred, 0, 0);
        }
        EXPECT_TRUE (tessel::DeferredImage::isDecoded (deferred));
        expectSamePixels (deferred, juce::ImageFileFormat::loadFrom (file));
    }
}

TEST (DeferredImage, LeavesWhatItCannotDescribeToTheUsualDecoder)
{
    EXPECT_FALSE (tessel::DeferredImage::fromPngFile (write (pattern (false), "back.jpg", juce::JPEGImageFormat())).isValid());
    EXPECT_FALSE (tessel::DeferredImage::fromPngFile (zen::test::isolatedRoot().getChildFile ("missing.png")).isValid());
}

// The table editor's largest strips come from the built archive deferred, and read exactly
// as the same entry decoded at once.
TEST (DeferredImage, TheSkinsLargestStripsLoadOnFirstUse)
{
    const juce::File archive (ZEN_BINARY_DIR "/skin/data.cpt5");
    ASSERT_TRUE (archive.existsAsFile()) << "build the zen_skin target";
    const tessel::ArchiveImageSource source (archive);
    const auto strip = source.getImage ("Wavetable-3D/screen/position-window-fluid-blue.png");
    ASSERT_TRUE (strip.isValid());
    EXPECT_EQ (strip.getHeight(), 256 * 60);
    EXPECT_FALSE (tessel::DeferredImage::isDecoded (strip));
    EXPECT_FALSE (tessel::DeferredImage::isDecoded (source.getImage ("3D/knobs/zentrova3_knob_v4.png")));   // small: as before

    const tessel::tsl::CPTFile reader (archive);
    expectSamePixels (strip, juce::ImageFileFormat::loadFrom (reader.extractToTempFile ("Wavetable-3D/screen/position-window-fluid-blue.png")));
    EXPECT_TRUE (tessel::DeferredImage::isDecoded (strip));
}
