/*
 * Turns an image into the bytes of a complete PNG file in memory. The pixels are first copied into
 * tightly packed rows, then each row is filtered in whichever of three ways scores lowest, and the
 * filtered rows are compressed together before being wrapped in chunks. Filtering must finish
 * before compression, because each row's filter number is stored in front of its bytes and
 * compressed with them. An unsupported image or a failed compression gives an empty block, so
 * callers test for emptiness rather than catch an error.
 */
#include "SkinPng.h"

#include <cstdlib>
#include <cstring>

#include <libdeflate.h>

namespace tessel::skin
{
namespace
{
    // PNG stores its integers most significant byte first, so the bytes are split by shifting and
    // don't depend on the machine's own byte order.
    void appendWord (juce::MemoryOutputStream& out, juce::uint32 value)
    {
        const juce::uint8 bytes[4] = { (juce::uint8) (value >> 24), (juce::uint8) (value >> 16),
                                       (juce::uint8) (value >> 8), (juce::uint8) value };
        out.write (bytes, 4);
    }

    // A chunk's length counts only its data, while its checksum covers the type as well. Joining
    // type and data first lets one CRC call cover both. With size 0 the chunk is still 12 bytes
    // long: length, type and checksum.
    void appendChunk (juce::MemoryOutputStream& out, const char* type, const void* data, size_t size)
    {
        juce::MemoryBlock typed (type, 4);
        typed.append (data, size);
        appendWord (out, (juce::uint32) size);
        out.write (typed.getData(), typed.getSize());
        appendWord (out, libdeflate_crc32 (0, typed.getData(), typed.getSize()));
    }

    // The image's rows as the framework's writer stores them: red, green, blue (and alpha),
    // unpremultiplied.
    std::vector<juce::uint8> samples (const juce::Image& image, int channels)
    {
        const int width = image.getWidth(), height = image.getHeight();
        std::vector<juce::uint8> rows ((size_t) width * (size_t) height * (size_t) channels);
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        auto* out = rows.data();
        for (int y = 0; y < height; ++y)
        {
            const auto* line = pixels.getLinePointer (y);
            for (int x = 0; x < width; ++x, line += pixels.pixelStride)
            {
                if (channels == 4)
                {
                    // Copied rather than referenced, since unpremultiply changes the pixel in
                    // place and the image is open for reading only.
                    auto p = *reinterpret_cast<const juce::PixelARGB*> (line);
                    p.unpremultiply();
                    *out++ = p.getRed();
                    *out++ = p.getGreen();
                    *out++ = p.getBlue();
                    *out++ = p.getAlpha();
                }
                else
                {
                    const auto& p = *reinterpret_cast<const juce::PixelRGB*> (line);
                    *out++ = p.getRed();
                    *out++ = p.getGreen();
                    *out++ = p.getBlue();
                }
            }
        }
        return rows;
    }

    // Sum of the filtered bytes taken as signed magnitudes: smaller compresses better.
    juce::uint64 cost (const juce::uint8* filtered, size_t bytes)
    {
        // A byte of 255 counts as -1 and adds 1, while 200 counts as -56 and adds 56, so small
        // steps down score as low as small steps up.
        juce::uint64 sum = 0;
        for (size_t i = 0; i < bytes; ++i)
            sum += (juce::uint64) std::abs ((int) (juce::int8) filtered[i]);
        return sum;
    }
}

juce::MemoryBlock encodePng (const juce::Image& image)
{
    if (! image.isValid() || (image.getFormat() != juce::Image::ARGB && image.getFormat() != juce::Image::RGB))
        return {};
    const int channels = image.getFormat() == juce::Image::ARGB ? 4 : 3;
    const auto width = (juce::uint32) image.getWidth(), height = (juce::uint32) image.getHeight();
    const size_t rowBytes = (size_t) width * (size_t) channels;
    const auto rows = samples (image, channels);

    // Each row with filter None, Sub or Up, whichever costs least.
    std::vector<juce::uint8> filtered ((rowBytes + 1) * height);
    // Scratch rows, overwritten for each y.
    std::vector<juce::uint8> sub (rowBytes), up (rowBytes);
    for (juce::uint32 y = 0; y < height; ++y)
    {
        const auto* row = rows.data() + y * rowBytes;
        // The first row has nothing above it and PNG takes the missing row as zeros, so Up leaves
        // that row unchanged.
        const auto* above = y > 0 ? row - rowBytes : nullptr;
        for (size_t i = 0; i < rowBytes; ++i)
        {
            // Sub looks back one whole pixel, to the same channel, and differences wrap modulo
            // 256: 10 - 250 is stored as 16. Both filters read the raw samples, never filtered
            // ones.
            sub[i] = (juce::uint8) (row[i] - (i >= (size_t) channels ? row[i - (size_t) channels] : 0));
            up[i] = (juce::uint8) (row[i] - (above != nullptr ? above[i] : 0));
        }
        const auto none = cost (row, rowBytes), left = cost (sub.data(), rowBytes), top = cost (up.data(), rowBytes);
        auto* out = filtered.data() + y * (rowBytes + 1);
        // The strict comparisons settle ties in favour of None, then Sub: costs of 500, 300 and
        // 300 pick Sub (1).
        out[0] = top < std::min (none, left) ? 2 : (left < none ? 1 : 0);
        std::memcpy (out + 1, out[0] == 2 ? up.data() : (out[0] == 1 ? sub.data() : row), rowBytes);
    }

    auto* compressor = libdeflate_alloc_compressor (12);
    if (compressor == nullptr)
        return {};
    // The bound is large enough for any input of this size, so the compression isn't cut short for
    // lack of room.
    std::vector<juce::uint8> compressed (libdeflate_zlib_compress_bound (compressor, filtered.size()));
    const auto compressedBytes = libdeflate_zlib_compress (compressor, filtered.data(), filtered.size(),
                                                           compressed.data(), compressed.size());
    // Freed before the result is tested, so the failure return doesn't leak it.
    libdeflate_free_compressor (compressor);
    if (compressedBytes == 0)
        return {};

    juce::MemoryOutputStream out;
    const juce::uint8 signature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    out.write (signature, 8);
    // The last three bytes stay zero: compression method, filter method and no interlacing.
    juce::uint8 header[13] = {};
    for (int i = 0; i < 4; ++i)
    {
        header[i] = (juce::uint8) (width >> (24 - 8 * i));
        header[4 + i] = (juce::uint8) (height >> (24 - 8 * i));
    }
    header[8] = 8;                         // bits per sample
    header[9] = channels == 4 ? 6 : 2;     // RGBA or RGB
    appendChunk (out, "IHDR", header, sizeof (header));
    appendChunk (out, "IDAT", compressed.data(), compressedBytes);
    appendChunk (out, "IEND", nullptr, 0);
    return out.getMemoryBlock();
}
}
