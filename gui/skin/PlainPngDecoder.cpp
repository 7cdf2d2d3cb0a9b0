/*
 * Turns a PNG held in memory into a finished image in one pass, or gives nothing so that the
 * caller can use another decoder. Control runs from the chunk walk, which checks the file and
 * notes where the compressed pieces lie, through a single inflate call into filtered rows, to a
 * loop that undoes the filter of one row and converts it into one image line. For a large image
 * the filtered rows share the image's memory, so the loop must run from the top down and the sizes
 * worked out beforehand must hold.
 */
#include "gui/skin/PlainPngDecoder.h"

#include "gui/skin/HugePageImage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <libdeflate.h>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

namespace tessel::skin
{
namespace
{
    bool isType (const juce::uint8* type, const char* name) { return std::memcmp (type, name, 4) == 0; }

    // The pixelData pointers lead into the caller's file bytes, so a layout must not outlive them.
    struct PlainLayout
    {
        juce::uint32 width = 0, height = 0;
        int channels = 0;   // 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA
        std::vector<std::pair<const juce::uint8*, size_t>> pixelData;   // the IDAT chunks' contents
        size_t pixelDataBytes = 0;
    };

    // Walks the chunks from IHDR to IEND, checking every checksum. False for anything the
    // general decoder is to judge: another layout, a palette or transparency chunk, an
    // unknown critical chunk, IDAT chunks apart, a cut or damaged file.
    bool readPlainLayout (const juce::uint8* bytes, size_t size, PlainLayout& layout)
    {
        bool header = false, pixelsEnded = false;
        // Length, type and checksum take 4 bytes each, so a chunk is 12 bytes plus its content.
        // The loop condition keeps size - at - 12 from wrapping below zero.
        for (size_t at = 8; at + 12 <= size;)
        {
            const auto length = juce::ByteOrder::bigEndianInt (bytes + at);
            if (length > 0x7fffffffu || length > size - at - 12)
                return false;
            const auto* type = bytes + at + 4;
            const auto* content = type + 4;
            if (crc32Of (type, (size_t) length + 4) != juce::ByteOrder::bigEndianInt (content + length))
                return false;

            if (! header)
            {
                if (! isType (type, "IHDR") || length != 13)
                    return false;
                const int bitDepth = content[8], colourType = content[9];
                const int compression = content[10], filter = content[11], interlace = content[12];
                if (bitDepth != 8 || compression != 0 || filter != 0 || interlace != 0)
                    return false;
                switch (colourType)
                {
                    case 0: layout.channels = 1; break;
                    case 2: layout.channels = 3; break;
                    case 4: layout.channels = 2; break;
                    case 6: layout.channels = 4; break;
                    default: return false;
                }
                layout.width = juce::ByteOrder::bigEndianInt (content);
                layout.height = juce::ByteOrder::bigEndianInt (content + 4);
                header = true;
            }
            else if (isType (type, "IDAT"))
            {
                if (pixelsEnded)
                    return false;
                layout.pixelData.emplace_back (content, (size_t) length);
                layout.pixelDataBytes += length;
            }
            else
            {
                // Another chunk after the first IDAT closes the run, so an IDAT that follows it
                // fails the file. IEND succeeds only if at least one IDAT was seen, which lets
                // decodePlainPng call front() on the list.
                pixelsEnded = ! layout.pixelData.empty();
                if (isType (type, "IEND"))
                    return pixelsEnded;
                // A lower-case first letter, bit 0x20, marks a chunk that decoders may skip: 't'
                // is 0x74 and has the bit, 'P' is 0x50 and does not. A second IHDR also ends here.
                const bool critical = (type[0] & 0x20) == 0;
                if (critical || isType (type, "tRNS"))
                    return false;
            }
            at += (size_t) length + 12;
        }
        return false;
    }

    //==============================================================================
    // Reverses one row's filter into `row`, given the previous row unfiltered (zeros above
    // the first). False for an unknown filter type.
    template <int pixelBytes>
    bool unfilterRow (int filter, const juce::uint8* in, const juce::uint8* above, juce::uint8* row, size_t bytes)
    {
        switch (filter)
        {
            case 0:
                std::memcpy (row, in, bytes);
                return true;
            case 1:
                // The first pixel has no left neighbour and is copied as it stands. Sums wrap at
                // 256, as the filter demands: 200 + 100 gives 44.
                std::memcpy (row, in, pixelBytes);
                for (size_t i = pixelBytes; i < bytes; ++i)
                    row[i] = (juce::uint8) (in[i] + row[i - pixelBytes]);
                return true;
            case 2:
                for (size_t i = 0; i < bytes; ++i)
                    row[i] = (juce::uint8) (in[i] + above[i]);
                return true;
            case 3:
                for (size_t i = 0; i < pixelBytes; ++i)
                    row[i] = (juce::uint8) (in[i] + (above[i] >> 1));
                // The sum is formed as int so that its ninth bit survives the halving: 255 and 255
                // average to 255.
                for (size_t i = pixelBytes; i < bytes; ++i)
                    row[i] = (juce::uint8) (in[i] + (((int) row[i - pixelBytes] + above[i]) >> 1));
                return true;
            case 4:
                // With nothing to the left, a and c count as 0 and the prediction comes out as b,
                // the byte above.
                for (size_t i = 0; i < pixelBytes; ++i)
                    row[i] = (juce::uint8) (in[i] + above[i]);
                for (size_t i = pixelBytes; i < bytes; ++i)
                {
                    const int a = row[i - pixelBytes], b = above[i], c = above[i - pixelBytes];
                    // The distances of a + b - c from a, b and c, with the sum cancelled out. For
                    // a = 10, b = 20, c = 12 they are 8, 2 and 6, so b is predicted. Ties go to a,
                    // then b, and that order must stay or the pixels differ.
                    const int pa = std::abs (b - c), pb = std::abs (a - c), pc = std::abs (a + b - 2 * c);
                    const int predicted = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
                    row[i] = (juce::uint8) (in[i] + predicted);
                }
                return true;
            default:
                return false;
        }
    }

    // The framework's premultiplication (PixelARGB::premultiply), written out so that whole
    // rows convert without a call per pixel.
    inline juce::uint8 premultiplied (int value, int alpha)
    {
        // 200 at alpha 128 gives (25600 + 127) >> 8 = 100, but 255 at alpha 255 would give 254, so
        // convertRow leaves opaque pixels out.
        return (juce::uint8) ((value * alpha + 0x7f) >> 8);
    }

   #if defined (__SSE2__)
    // Four RGBA pixels to premultiplied BGRA, exactly as premultiplied() does it: each
    // colour times alpha plus 0x7f, shifted down by 8, except where alpha is 0xff (that
    // formula would take one off) and for alpha itself.
    inline __m128i premultipliedBgra (__m128i rgba, __m128i zero, __m128i alphaLanes, __m128i opaque, __m128i round)
    {
        const auto convert = [&] (__m128i samples)
        {
            auto alpha = _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (samples, _MM_SHUFFLE (3, 3, 3, 3)), _MM_SHUFFLE (3, 3, 3, 3));
            alpha = _mm_or_si128 (alpha, alphaLanes);   // alpha's own lane multiplies as if opaque
            const auto keep = _mm_cmpeq_epi16 (alpha, opaque);
            // The largest sum, 255 * 255 + 127 = 65152, still fits 16 unsigned bits, so the low
            // half of the product is enough and the shift must be the logical one. Alpha 0 yields
            // 0.
            const auto product = _mm_srli_epi16 (_mm_add_epi16 (_mm_mullo_epi16 (samples, alpha), round), 8);
            const auto mixed = _mm_or_si128 (_mm_and_si128 (keep, samples), _mm_andnot_si128 (keep, product));
            return _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (mixed, _MM_SHUFFLE (3, 0, 1, 2)), _MM_SHUFFLE (3, 0, 1, 2));
        };
        return _mm_packus_epi16 (convert (_mm_unpacklo_epi8 (rgba, zero)), convert (_mm_unpackhi_epi8 (rgba, zero)));
    }
   #endif

    // One unfiltered row into a line of the image: blue, green, red (and alpha) as the
    // framework lays its pixels out.
    template <int channels>
    void convertRow (const juce::uint8* row, juce::uint8* line, juce::uint32 width)
    {
        juce::uint32 x = 0;
       #if defined (__SSE2__)
        if constexpr (channels == 4)
        {
            const auto zero = _mm_setzero_si128(), opaque = _mm_set1_epi16 (0xff), round = _mm_set1_epi16 (0x7f);
            const auto alphaLanes = _mm_set_epi16 (0xff, 0, 0, 0, 0xff, 0, 0, 0);
            // Takes whole groups of four pixels and leaves the rest to the loop below: of 10
            // pixels, 8 go here and 2 there.
            for (; x + 4 <= width; x += 4, row += 16, line += 16)
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (line),
                                  premultipliedBgra (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (row)), zero,
                                                     alphaLanes, opaque, round));
        }
       #endif
        for (; x < width; ++x, row += channels)
        {
            if constexpr (channels == 4 || channels == 2)
            {
                const int alpha = row[channels - 1];
                int r = row[0], g = channels == 4 ? row[1] : row[0], b = channels == 4 ? row[2] : row[0];
                if (alpha == 0)
                    r = g = b = 0;
                else if (alpha < 0xff)
                {
                    r = premultiplied (r, alpha);
                    g = premultiplied (g, alpha);
                    b = premultiplied (b, alpha);
                }
                line[0] = (juce::uint8) b;
                line[1] = (juce::uint8) g;
                line[2] = (juce::uint8) r;
                line[3] = (juce::uint8) alpha;
                line += 4;
            }
            else
            {
                line[0] = row[channels == 3 ? 2 : 0];
                line[1] = row[channels == 3 ? 1 : 0];
                line[2] = row[0];
                line += 3;
            }
        }
    }

    // Filtered rows (each a filter byte and the row) to image lines. A line may overwrite
    // the filtered rows up to its own, never a later one (see decodePlainPng).
    template <int channels>
    bool unfilterInto (const juce::uint8* filtered, const juce::Image::BitmapData& pixels, juce::uint32 width,
                       juce::uint32 height)
    {
        const size_t rowBytes = (size_t) width * channels;
        // Two rows suffice because a filter looks back no further than the previous one. They are
        // kept apart from the image since the filters need the bytes from before
        // premultiplication.
        juce::HeapBlock<juce::uint8> rows (2 * rowBytes);
        auto* above = rows.get();
        auto* row = above + rowBytes;
        std::memset (above, 0, rowBytes);
        for (juce::uint32 y = 0; y < height; ++y, filtered += rowBytes + 1)
        {
            // The filtered row is read completely into row before its line is written, which is
            // why a line may cover its own filtered row.
            if (! unfilterRow<channels> (filtered[0], filtered + 1, above, row, rowBytes))
                return false;
            convertRow<channels> (row, pixels.getLinePointer ((int) y), width);
            std::swap (above, row);
        }
        return true;
    }

    struct Decompressor
    {
        libdeflate_decompressor* state = libdeflate_alloc_decompressor();
        ~Decompressor()
        {
            if (state != nullptr)
                libdeflate_free_decompressor (state);
        }
    };
}

juce::uint32 crc32Of (const void* data, size_t size)
{
    return libdeflate_crc32 (0, data, size);
}

bool isUsableImageSize (juce::uint32 width, juce::uint32 height)
{
    // The side limit keeps the later casts to int in range. The area limit of 2^28 pixels still
    // admits 16384 by 16384, which is 1 GiB at 4 bytes per pixel.
    return width > 0 && height > 0 && width <= 0xffff && height <= 0xffff
        && (juce::uint64) width * height <= ((juce::uint64) 1 << 28);
}

std::optional<juce::Image> decodePlainPng (const juce::uint8* bytes, size_t size)
{
    PlainLayout layout;
    if (! readPlainLayout (bytes, size, layout) || ! isUsableImageSize (layout.width, layout.height))
        return std::nullopt;

    const bool alpha = layout.channels == 2 || layout.channels == 4;
    const auto format = alpha ? juce::Image::ARGB : juce::Image::RGB;
    const int width = (int) layout.width, height = (int) layout.height;
    const size_t rowBytes = (size_t) layout.width * (size_t) layout.channels;
    const size_t filteredBytes = (rowBytes + 1) * layout.height;

    // A large image takes the filtered rows at the end of its own memory, sized so that
    // writing line y (from y * lineStride) never reaches filtered row y + 1: with line
    // stride L and filtered row length R + 1 the memory holds h * max (L, R + 1) bytes.
    const size_t lineStride = ((size_t) (alpha ? 4 : 3) * layout.width + 3) & ~(size_t) 3;
    // At 100 pixels, RGB has L = 300 and R + 1 = 301: the rows start at offset 0, and line y ends
    // at 300 * (y + 1), before row y + 1 at 301 * (y + 1). Grey has R + 1 = 101, so the rows start
    // 199 * h bytes in and the lines catch up with them only at the last row.
    const size_t workingBytes = (size_t) layout.height * std::max (lineStride, rowBytes + 1);
    auto image = createImageWithWorkingSpace (format, width, height, workingBytes);
    juce::HeapBlock<juce::uint8> separate;
    juce::uint8* filtered = nullptr;
    if (image.isValid())
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        // The overlap was worked out for this stride; with another one the rows go to a separate
        // buffer instead.
        if ((size_t) pixels.lineStride == lineStride)
            filtered = pixels.data + (workingBytes - filteredBytes);
    }
    if (filtered == nullptr)
    {
        image = juce::Image (format, width, height, false, juce::SoftwareImageType());
        separate.malloc (filteredBytes);
        filtered = separate.get();
    }

    // The IDAT chunks' contents form one zlib stream.
    juce::HeapBlock<juce::uint8> joined;
    // A single IDAT chunk is inflated straight from the file bytes; several are copied together
    // first, as the inflate call needs its input in one piece.
    const juce::uint8* stream = layout.pixelData.front().first;
    if (layout.pixelData.size() > 1)
    {
        joined.malloc (layout.pixelDataBytes);
        size_t at = 0;
        for (const auto& [data, length] : layout.pixelData)
        {
            std::memcpy (joined.get() + at, data, length);
            at += length;
        }
        stream = joined.get();
    }

    const Decompressor decompressor;
    // With null for the actual size, libdeflate succeeds only when the output is exactly
    // filteredBytes long, so a stream that is too short or too long is refused.
    if (decompressor.state == nullptr
        || libdeflate_zlib_decompress (decompressor.state, stream, layout.pixelDataBytes, filtered, filteredBytes, nullptr)
               != LIBDEFLATE_SUCCESS)
        return std::nullopt;
    joined.free();

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    bool unfiltered = false;
    // Turns the channel count into a template argument so that the inner loops work with a
    // constant pixel size. readPlainLayout yields 1 to 4, so default means 4.
    switch (layout.channels)
    {
        case 1: unfiltered = unfilterInto<1> (filtered, pixels, layout.width, layout.height); break;
        case 2: unfiltered = unfilterInto<2> (filtered, pixels, layout.width, layout.height); break;
        case 3: unfiltered = unfilterInto<3> (filtered, pixels, layout.width, layout.height); break;
        default: unfiltered = unfilterInto<4> (filtered, pixels, layout.width, layout.height); break;
    }
    if (! unfiltered)
        return std::nullopt;
    image.getProperties()->set ("originalImageHadAlpha", alpha);
    return image;
}
}
