// The skin's decoders: a sound PNG or JPEG decodes to exactly what the framework's readers
// make of it (format, size, every byte of every row), and a cut or damaged one to the
// null image, never a crash.

#include "gui/skin/SkinImageDecoder.h"
#include "patches/archive/CPTFile.h"
#include "tests/support/Pixels.h"

#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <cstring>

namespace
{
using tessel::skin::decodeImage;

struct PngKind
{
    const char* label;
    int colourType, bitDepth;
    bool interlaced = false, transparency = false;
    int filters = PNG_ALL_FILTERS;   // the row filters the writer may choose from
    int width = 19, height = 13;
};

void appendToBlock (png_structp png, png_bytep data, size_t length)
{
    static_cast<juce::MemoryOutputStream*> (png_get_io_ptr (png))->write (data, length);
}

// A picture in any of the PNG layouts (the framework's writer makes only 8-bit RGB and
// RGBA), its samples varying from pixel to pixel.
juce::MemoryBlock writePng (const PngKind& kind)
{
    const int width = kind.width, height = kind.height;
    juce::MemoryOutputStream out;
    png_structp png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct (png);
    png_set_write_fn (png, &out, appendToBlock, nullptr);
    png_set_IHDR (png, info, width, height, kind.bitDepth, kind.colourType,
                  kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                  PNG_FILTER_TYPE_DEFAULT);
    png_set_filter (png, PNG_FILTER_TYPE_BASE, kind.filters);

    png_color palette[16];
    png_byte paletteAlpha[16];
    for (int i = 0; i < 16; ++i)
    {
        palette[i] = { (png_byte) (i * 16), (png_byte) (255 - i * 9), (png_byte) (i * i) };
        paletteAlpha[i] = (png_byte) (i * 17);
    }
    png_color_16 transparentColour {};
    transparentColour.red = transparentColour.gray = 3;
    transparentColour.green = 5;
    transparentColour.blue = 7;
    if (kind.colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE (png, info, palette, 16);
    if (kind.transparency && kind.colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_tRNS (png, info, paletteAlpha, 16, nullptr);
    else if (kind.transparency)
        png_set_tRNS (png, info, nullptr, 1, &transparentColour);
    png_write_info (png, info);

    const int channels = png_get_channels (png, info);
    const size_t rowBytes = png_get_rowbytes (png, info);
    std::vector<png_byte> pixels (rowBytes * height);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (png_byte) ((i * 37 + i / rowBytes * 11) ^ (i % (size_t) (channels * 3)));
    if (kind.colourType == PNG_COLOR_TYPE_PALETTE)
        for (auto& b : pixels)
            b &= 0x0f;   // indexes inside the palette (4 bits per pixel at 8-bit depth too)
    std::vector<png_bytep> rows (height);
    for (int y = 0; y < height; ++y)
        rows[(size_t) y] = pixels.data() + (size_t) y * rowBytes;
    png_write_image (png, rows.data());
    png_write_end (png, info);
    png_destroy_write_struct (&png, &info);
    return out.getMemoryBlock();
}

juce::Image frameworkDecode (const juce::MemoryBlock& bytes)
{
    juce::MemoryInputStream in (bytes, false);
    return juce::ImageFileFormat::loadFrom (in);
}

void expectSameImage (const juce::Image& ours, const juce::Image& theirs)
{
    tessel::test::expectSamePixels (ours, theirs);
    if (ours.isValid() && theirs.isValid())
    {
        EXPECT_EQ ((bool) ours.getProperties()->getWithDefault ("originalImageHadAlpha", -1),
                   (bool) theirs.getProperties()->getWithDefault ("originalImageHadAlpha", -2));
    }
}

void expectDecodesLikeTheFramework (const juce::MemoryBlock& bytes)
{
    EXPECT_TRUE (tessel::skin::isIntact (bytes.getData(), bytes.getSize()));
    const auto ours = decodeImage (bytes.getData(), bytes.getSize());
    expectSameImage (ours, frameworkDecode (bytes));

    const auto header = tessel::skin::readImageHeader (bytes.getData(), bytes.getSize());
    ASSERT_TRUE (header.has_value());
    EXPECT_EQ (header->width, ours.getWidth());
    EXPECT_EQ (header->height, ours.getHeight());
    EXPECT_EQ (header->format, ours.getFormat());
}
}

TEST (SkinImageDecoder, DecodesEveryLayoutExactlyAsTheFrameworkDoes)
{
    const PngKind kinds[] = {
        { "RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 8 },
        { "RGB", PNG_COLOR_TYPE_RGB, 8 },
        { "RGB with a transparent colour", PNG_COLOR_TYPE_RGB, 8, false, true },
        { "grey", PNG_COLOR_TYPE_GRAY, 8 },
        { "grey, 2 bits", PNG_COLOR_TYPE_GRAY, 2 },
        { "grey with alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8 },
        { "palette", PNG_COLOR_TYPE_PALETTE, 8 },
        { "palette, 4 bits, with alphas", PNG_COLOR_TYPE_PALETTE, 4, false, true },
        { "RGBA, 16 bits", PNG_COLOR_TYPE_RGB_ALPHA, 16 },
        { "RGBA interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true },
        { "RGB interlaced", PNG_COLOR_TYPE_RGB, 8, true },
    };
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE (kind.label);
        expectDecodesLikeTheFramework (writePng (kind));
    }

    SCOPED_TRACE ("JPEG");
    expectDecodesLikeTheFramework (tessel::test::encodeImage (tessel::test::patternImage (juce::Image::RGB, 53, 29), juce::JPEGImageFormat()));
}

// The plain layouts go the quick way: every row filter, and images large enough to be
// inflated inside their own memory (lines as long as, longer than and much longer than the
// filtered rows: RGBA, RGB with padded lines, grey expanded to RGB), in many IDAT chunks.
TEST (SkinImageDecoder, PlainLayoutsDecodeExactlyWithEveryRowFilter)
{
    const std::pair<const char*, int> filters[] = { { "none", PNG_FILTER_NONE }, { "sub", PNG_FILTER_SUB },
                                                    { "up", PNG_FILTER_UP }, { "average", PNG_FILTER_AVG },
                                                    { "paeth", PNG_FILTER_PAETH }, { "any", PNG_ALL_FILTERS } };
    const std::pair<const char*, int> layouts[] = { { "RGBA", PNG_COLOR_TYPE_RGB_ALPHA }, { "RGB", PNG_COLOR_TYPE_RGB },
                                                    { "grey", PNG_COLOR_TYPE_GRAY },
                                                    { "grey with alpha", PNG_COLOR_TYPE_GRAY_ALPHA } };
    for (const auto& [layoutName, colourType] : layouts)
    {
        for (const auto& [filterName, filter] : filters)
        {
            SCOPED_TRACE (juce::String (layoutName) + ", " + filterName);
            expectDecodesLikeTheFramework (writePng ({ "", colourType, 8, false, false, filter, 23, 17 }));
        }
        SCOPED_TRACE (juce::String (layoutName) + ", large");
        expectDecodesLikeTheFramework (writePng ({ "", colourType, 8, false, false, PNG_ALL_FILTERS, 702, 1100 }));
    }
}

// The skin as built: the images the instrument shows, up to a table-editor background (the
// larger strips take the same path with more rows; the deferred-image test compares one).
TEST (SkinImageDecoder, TheBuiltSkinDecodesExactlyAsTheFrameworkReadsIt)
{
    const juce::File archiveFile (ZEN_BINARY_DIR "/skin/data.cpt5");
    ASSERT_TRUE (archiveFile.existsAsFile()) << "build the zen_skin target";
    const tessel::tsl::CPTFile archive (archiveFile);
    int compared = 0;
    for (const auto& entry : archive.getEntries())
    {
        if (entry.isFolder)
            continue;
        SCOPED_TRACE (entry.name);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (archive.extractToTempFile (entry.name).loadFileAsData (bytes));
        const auto header = tessel::skin::readImageHeader (bytes.getData(), bytes.getSize());
        ASSERT_TRUE (header.has_value());
        if ((juce::int64) header->width * header->height > 2500 * 1000)
            continue;
        expectDecodesLikeTheFramework (bytes);
        ++compared;
    }
    EXPECT_EQ (compared, 74);
}

TEST (SkinImageDecoder, CutOrDamagedFilesDecodeToNothing)
{
    for (const auto& [label, bytes] : { std::pair { "PNG", tessel::test::encodeImage (tessel::test::patternImage (juce::Image::ARGB, 37, 23), juce::PNGImageFormat()) },
                                        std::pair { "JPEG", tessel::test::encodeImage (tessel::test::patternImage (juce::Image::RGB, 37, 23), juce::JPEGImageFormat()) } })
    {
        SCOPED_TRACE (label);
        const auto* data = static_cast<const char*> (bytes.getData());
        for (size_t length = 0; length < bytes.getSize(); length += 1 + length / 50)
        {
            EXPECT_FALSE (tessel::skin::isIntact (data, length)) << length;
            EXPECT_FALSE (decodeImage (data, length).isValid()) << length;
        }

        // One byte changed in the middle of the compressed pixels.
        auto damaged = bytes;
        static_cast<char*> (damaged.getData())[bytes.getSize() * 2 / 3] ^= 0x5a;
        if (juce::String (label) == "PNG")
        {
            EXPECT_FALSE (tessel::skin::isIntact (damaged.getData(), damaged.getSize()));
        }
        const auto image = decodeImage (damaged.getData(), damaged.getSize());
        EXPECT_TRUE (! image.isValid() || image.getBounds() == juce::Rectangle<int> (37, 23));
    }

    // Pixel data that ends a row early, under matching checksums (the header asks for one
    // row more than the data holds).
    {
        auto shorter = writePng ({ "", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, PNG_FILTER_UP, 19, 12 });
        auto* bytes = static_cast<juce::uint8*> (shorter.getData());
        ASSERT_EQ (std::memcmp (bytes + 12, "IHDR", 4), 0);
        bytes[16 + 7] = 13;   // the height's lowest byte
        const auto crc = ::crc32 (::crc32 (0, nullptr, 0), bytes + 12, 17);
        for (int i = 0; i < 4; ++i)
            bytes[29 + i] = (juce::uint8) (crc >> (24 - 8 * i));
        EXPECT_TRUE (tessel::skin::isIntact (shorter.getData(), shorter.getSize()));
        EXPECT_FALSE (decodeImage (shorter.getData(), shorter.getSize()).isValid());
    }

    for (const auto& other : { juce::String(), juce::String ("not an image"), juce::String ("\x89PNG\r\n") })
    {
        EXPECT_FALSE (decodeImage (other.toRawUTF8(), other.getNumBytesAsUTF8()).isValid());
        EXPECT_FALSE (tessel::skin::readImageHeader (other.toRawUTF8(), other.getNumBytesAsUTF8()).has_value());
    }
    EXPECT_FALSE (decodeImage (nullptr, 10).isValid());
}
