// Large skin images are handed out at once and decode on worker threads: their size and
// format are known straight away, and their pixels, when read, are exactly what the file
// decodes to.

#include "gui/skin/ArchiveImageSource.h"
#include "gui/skin/DeferredImage.h"
#include "gui/skin/SkinImageDecoder.h"
#include "tests/support/Pixels.h"

#include <gtest/gtest.h>

using tessel::test::expectSamePixels;

TEST (DeferredImage, DescribesAtOnceAndDecodesToWhatTheFileHolds)
{
    for (const auto& [label, bytes, format] : {
             std::tuple { "RGBA", tessel::test::encodeImage (tessel::test::patternImage (juce::Image::ARGB), juce::PNGImageFormat()), juce::Image::ARGB },
             std::tuple { "RGB", tessel::test::encodeImage (tessel::test::patternImage (juce::Image::RGB), juce::PNGImageFormat()), juce::Image::RGB },
             std::tuple { "JPEG", tessel::test::encodeImage (tessel::test::patternImage (juce::Image::RGB), juce::JPEGImageFormat()), juce::Image::RGB } })
    {
        SCOPED_TRACE (label);
        const auto deferred = tessel::DeferredImage::decodeInBackground (bytes);
        ASSERT_TRUE (deferred.isValid());
        EXPECT_TRUE (tessel::DeferredImage::isDeferred (deferred));
        EXPECT_EQ (deferred.getWidth(), 37);
        EXPECT_EQ (deferred.getHeight(), 23);
        EXPECT_EQ (deferred.getFormat(), format);

        // Drawn like a film strip frame: the pixels are there.
        juce::Image target (juce::Image::ARGB, 37, 23, true);
        {
            juce::Graphics g (target);
            g.drawImageAt (deferred, 0, 0);
        }
        EXPECT_TRUE (tessel::DeferredImage::isDecoded (deferred));
        expectSamePixels (deferred, tessel::skin::decodeImage (bytes.getData(), bytes.getSize()));
    }

    EXPECT_FALSE (tessel::DeferredImage::decodeInBackground (juce::MemoryBlock ("not an image", 12)).isValid());
}

// A file cut inside its pixel data still has a header: the size is known, and the pixels
// read as transparent instead of crashing the decoder.
TEST (DeferredImage, ACutFileReadsAsTransparent)
{
    const auto whole = tessel::test::encodeImage (tessel::test::patternImage (juce::Image::ARGB), juce::PNGImageFormat());
    const juce::MemoryBlock cut (whole.getData(), whole.getSize() / 2);
    const auto image = tessel::DeferredImage::decodeInBackground (cut);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (37, 23));
    EXPECT_EQ (image.getPixelAt (5, 5).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (36, 22).getAlpha(), 0);
}

// The skin's large images come from the built archive deferred, with their strip size at
// once, and read exactly as the same entry decoded by the framework.
TEST (DeferredImage, TheSkinsLargeImagesDecodeOnWorkers)
{
    const juce::File archive (ZEN_BINARY_DIR "/skin/data.cpt5");
    ASSERT_TRUE (archive.existsAsFile()) << "build the zen_skin target";
    const tessel::ArchiveImageSource source (archive);
    const auto wheel = source.getImage ("3D/wheels/zentrova3_wheel_bend.png");
    ASSERT_TRUE (wheel.isValid());
    EXPECT_TRUE (tessel::DeferredImage::isDeferred (wheel));
    EXPECT_EQ (wheel.getHeight(), 127 * 224);
    EXPECT_FALSE (tessel::DeferredImage::isDeferred (source.getImage ("3D/misc/led.png")));   // small: decoded at once

    // A worker decodes it without anybody asking for the pixels.
    if (tessel::DeferredImage::numWorkers() > 0)
    {
        for (int i = 0; i < 500 && ! tessel::DeferredImage::isDecoded (wheel); ++i)
            juce::Thread::sleep (10);
        EXPECT_TRUE (tessel::DeferredImage::isDecoded (wheel));
    }

    const tessel::tsl::CPTFile reader (archive);
    expectSamePixels (wheel, juce::ImageFileFormat::loadFrom (reader.extractToTempFile ("3D/wheels/zentrova3_wheel_bend.png")));
}
