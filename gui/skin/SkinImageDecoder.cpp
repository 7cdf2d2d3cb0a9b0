/*
 * Decodes PNG and JPEG data from memory into software images, and answers two smaller questions
 * about it: whether the file is whole, and what size and format it has. The leading bytes pick the
 * format; a PNG goes to the plain decoder first and to libpng when that one declines, a JPEG to
 * libjpeg. The functions that read through the codecs set their own jump target, turn a library
 * error into false, and leave clean-up to the caller that owns the codec's objects. Failure
 * reaches the outside as a null image, false or an empty optional, and a partly decoded image is
 * dropped.
 */
#include "gui/skin/SkinImageDecoder.h"

#include "gui/skin/HugePageImage.h"
#include "gui/skin/PlainPngDecoder.h"

#include <csetjmp>
#include <cstring>

#include <png.h>
#include <jpeglib.h>

// The decoders below leave the codec libraries through longjmp. Between a setjmp and the
// longjmp that may return to it there are only C frames and functions of this file without
// objects to destroy, so no destructor is ever skipped: every C++ object is made before the
// guarded call and outlives it.

namespace tessel::skin
{
namespace
{
    // Rows are written straight in the framework's in-memory pixel layouts.
    static_assert (juce::PixelARGB::indexB == 0 && juce::PixelARGB::indexG == 1
                   && juce::PixelARGB::indexR == 2 && juce::PixelARGB::indexA == 3);
    static_assert (juce::PixelRGB::indexB == 0 && juce::PixelRGB::indexG == 1 && juce::PixelRGB::indexR == 2);
    static_assert (sizeof (juce::PixelRGB) == 3 && sizeof (juce::PixelARGB) == 4);

    const juce::uint8 pngSignature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };

    bool isPng (const void* data, size_t size)
    {
        return size >= 8 && std::memcmp (data, pngSignature, 8) == 0;
    }

    bool isJpeg (const void* data, size_t size)
    {
        const auto* bytes = static_cast<const juce::uint8*> (data);
        // The size test comes first so that the three bytes exist when they are read.
        return size >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff;
    }

    //==============================================================================
    // PNG

    struct PngInput
    {
        // Borrowed file bytes. position never passes size, since readPngBytes checks before it
        // advances, so size - position cannot wrap.
        const juce::uint8* data;
        size_t size, position;
    };

    void readPngBytes (png_structp png, png_bytep out, size_t length)
    {
        auto& in = *static_cast<PngInput*> (png_get_io_ptr (png));
        // png_error does not return: it goes through leavePng to the active setjmp, so the copy
        // below runs only with enough bytes left.
        if (length > in.size - in.position)
            png_error (png, "the file ends early");
        std::memcpy (out, in.data + in.position, length);
        in.position += length;
    }

    void leavePng (png_structp png, png_const_charp) { png_longjmp (png, 1); }
    // Warnings are dropped, so a PNG that causes nothing worse still decodes, unlike a JPEG.
    void ignorePngWarning (png_structp, png_const_charp) {}

    struct PngLayout
    {
        png_uint_32 width = 0, height = 0;
        bool alpha = false, interlaced = false;
    };

    // Reads the header and sets up the same transformations as the framework's reader:
    // 8 bits per channel, palettes and grey expanded to RGB, transparency to alpha; rows
    // then arrive as blue, green, red (and alpha), the layout of the framework's pixels.
    bool startPng (png_structp png, png_infop info, PngLayout& layout)
    {
        // Zero on the first pass; a library error comes back here with 1. layout belongs to the
        // caller and is passed by reference, so it outlives the jump.
        if (setjmp (png_jmpbuf (png)) != 0)
            return false;

        // Reads up to the first IDAT, so a tRNS chunk before it is already known when it is asked
        // for below.
        png_read_info (png, info);
        int bitDepth = 0, colourType = 0, interlace = 0;
        png_get_IHDR (png, info, &layout.width, &layout.height, &bitDepth, &colourType, &interlace, nullptr, nullptr);

        if (bitDepth == 16)
            png_set_strip_16 (png);
        if (colourType == PNG_COLOR_TYPE_PALETTE || bitDepth < 8)
            png_set_expand (png);
        if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb (png);

        const bool transparency = png_get_valid (png, info, PNG_INFO_tRNS) != 0;
        if (transparency)
            png_set_expand (png);
        layout.alpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || transparency;
        png_set_bgr (png);

        layout.interlaced = interlace != PNG_INTERLACE_NONE;
        if (layout.interlaced)
            png_set_interlace_handling (png);
        // Brings info up to date with the transformations requested above, so it must follow them;
        // the row size tested next is the one png_read_row will write. 100 pixels with alpha must
        // give 400 bytes, or the rows would not fit the image lines.
        png_read_update_info (png, info);
        return png_get_rowbytes (png, info) == (size_t) layout.width * (layout.alpha ? 4 : 3);
    }

    // Decodes every row into the image's lines (all passes of an interlaced file go
    // through the same lines), then reads the chunks after the pixels to the end.
    bool readPngRows (png_structp png, png_infop info, juce::uint8* firstLine, size_t lineStride,
                      png_uint_32 height, int passes)
    {
        // A new target is needed because the one startPng set died when that function returned.
        if (setjmp (png_jmpbuf (png)) != 0)
            return false;

        for (int pass = 0; pass < passes; ++pass)
            for (png_uint_32 y = 0; y < height; ++y)
                png_read_row (png, firstLine + y * lineStride, nullptr);
        // Errors after the last row count too: a file cut before IEND gives false although its
        // pixels are complete.
        png_read_end (png, info);
        return true;
    }

    // What the framework's reader does to every pixel with alpha.
    void premultiplyRows (const juce::Image::BitmapData& pixels)
    {
        for (int y = 0; y < pixels.height; ++y)
        {
            auto* pixel = reinterpret_cast<juce::PixelARGB*> (pixels.getLinePointer (y));
            for (int x = 0; x < pixels.width; ++x)
                pixel[x].premultiply();
        }
    }

    juce::Image decodePng (const void* data, size_t size)
    {
        PngInput input { static_cast<const juce::uint8*> (data), size, 0 };
        png_structp png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, leavePng, ignorePngWarning);
        if (png == nullptr)
            return {};
        png_infop info = png_create_info_struct (png);
        if (info == nullptr)
        {
            png_destroy_read_struct (&png, nullptr, nullptr);
            return {};
        }
        png_set_read_fn (png, &input, readPngBytes);
        // Every chunk's checksum covers the compressed data; the second checksum over the
        // decompressed pixels costs more than it adds.
        png_set_option (png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);

        juce::Image image;
        PngLayout layout;
        // startPng fills layout, so it has to come first; an unusable size is refused before
        // memory is taken for it.
        if (startPng (png, info, layout) && isUsableImageSize (layout.width, layout.height))
        {
            // An interlaced file fills its lines piece by piece, so they start out cleared;
            // otherwise rows are written whole and clearing would be wasted.
            image = createSoftwareImage (layout.alpha ? juce::Image::ARGB : juce::Image::RGB, (int) layout.width,
                                         (int) layout.height, layout.interlaced);
            // Read and write, because premultiplyRows reads the decoded pixels back.
            const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
            const int passes = layout.interlaced ? PNG_INTERLACE_ADAM7_PASSES : 1;
            if (readPngRows (png, info, pixels.data, (size_t) pixels.lineStride, layout.height, passes))
            {
                if (layout.alpha)
                    premultiplyRows (pixels);
                image.getProperties()->set ("originalImageHadAlpha", layout.alpha);
            }
            else
            {
                image = {};
            }
        }
        png_destroy_read_struct (&png, &info, nullptr);
        return image;
    }

    // Size and format from the signature, IHDR and the chunks before the pixel data (a
    // transparency chunk gives alpha), without decoding.
    std::optional<ImageHeader> readPngHeader (const juce::uint8* bytes, size_t size)
    {
        std::optional<ImageHeader> header;
        // 8 bytes are enough here, the length and the type, as the walk can stop at IDAT without
        // looking at its content. Checksums are not compared.
        for (size_t at = 8; at + 8 <= size;)
        {
            const auto length = juce::ByteOrder::bigEndianInt (bytes + at);
            const auto* type = bytes + at + 4;
            // Answers before the length test, so a file cut inside its pixel data still yields its
            // header.
            if (header.has_value() && std::memcmp (type, "IDAT", 4) == 0)
                return header;
            if (length > size - at - 8)
                return std::nullopt;
            if (std::memcmp (type, "IHDR", 4) == 0)
            {
                if (length != 13 || header.has_value())
                    return std::nullopt;
                const auto* fields = bytes + at + 8;
                const auto width = juce::ByteOrder::bigEndianInt (fields);
                const auto height = juce::ByteOrder::bigEndianInt (fields + 4);
                const int colourType = fields[9];
                if (! isUsableImageSize (width, height))
                    return std::nullopt;
                // Colour type 6 has the alpha bit (4), 2 has not; a palette, 3, counts as RGB
                // until a tRNS chunk turns it to ARGB below, which matches the alpha that startPng
                // works out.
                header = ImageHeader { (int) width, (int) height,
                                       (colourType & PNG_COLOR_MASK_ALPHA) != 0 ? juce::Image::ARGB : juce::Image::RGB };
            }
            else if (! header.has_value())
            {
                return std::nullopt;
            }
            else if (std::memcmp (type, "tRNS", 4) == 0)
            {
                header->format = juce::Image::ARGB;
            }
            at += (size_t) length + 12;
        }
        return std::nullopt;
    }

    // Walks the chunks by length and checksum up to IEND without inflating the pixels; running out
    // of bytes before IEND gives false.
    bool pngIsIntact (const juce::uint8* bytes, size_t size)
    {
        bool first = true;
        for (size_t at = 8; at + 12 <= size;)
        {
            const auto length = juce::ByteOrder::bigEndianInt (bytes + at);
            if (length > 0x7fffffffu || length > size - at - 12)
                return false;
            const auto* type = bytes + at + 4;
            // One comparison refuses both a first chunk other than IHDR and an IHDR further on.
            if (first != (std::memcmp (type, "IHDR", 4) == 0))
                return false;
            first = false;
            const auto expected = juce::ByteOrder::bigEndianInt (bytes + at + 8 + length);
            if (crc32Of (type, (size_t) length + 4) != expected)
                return false;
            if (std::memcmp (type, "IEND", 4) == 0)
                return true;
            at += (size_t) length + 12;
        }
        return false;
    }

    // The segments from the start marker to the first scan, then the end marker last.
    bool jpegIsIntact (const juce::uint8* bytes, size_t size)
    {
        if (size < 4 || bytes[size - 2] != 0xff || bytes[size - 1] != 0xd9)
            return false;
        for (size_t at = 2; at + 4 <= size;)
        {
            if (bytes[at] != 0xff)
                return false;
            const auto marker = bytes[at + 1];
            if (marker == 0xff)   // fill byte
            {
                ++at;
                continue;
            }
            // The length counts its own two bytes but not the marker, so it is at least 2 and the
            // next marker lies length + 2 further: 00 10 means 16, a step of 18.
            const size_t length = ((size_t) bytes[at + 2] << 8) | bytes[at + 3];
            if (length < 2 || length > size - at - 2)
                return false;
            // Scan data has no length to step by, so the walk ends here; beyond this point only
            // the end marker has been tested.
            if (marker == 0xda)   // start of scan: entropy-coded data follows
                return true;
            at += length + 2;
        }
        return false;
    }

    //==============================================================================
    // JPEG

    struct JpegErrors
    {
        // Must stay the first member: the library knows only this part, and leaveJpeg casts its
        // address back to JpegErrors.
        jpeg_error_mgr manager;
        std::jmp_buf exit;
    };

    void leaveJpeg (j_common_ptr info)
    {
        std::longjmp (reinterpret_cast<JpegErrors*> (info->err)->exit, 1);
    }

    // Warnings (a damaged segment, data that ends early) make the file count as damaged.
    void noteJpegMessage (j_common_ptr info, int level)
    {
        if (level < 0)
            ++info->err->num_warnings;
    }

    void silentJpegOutput (j_common_ptr) {}

    bool readJpegHeader (jpeg_decompress_struct& jpeg, JpegErrors& errors, const void* data, size_t size)
    {
        if (setjmp (errors.exit) != 0)
            return false;
        jpeg_mem_src (&jpeg, static_cast<const unsigned char*> (data), (unsigned long) size);
        if (jpeg_read_header (&jpeg, TRUE) != JPEG_HEADER_OK)
            return false;
        // Has to follow jpeg_read_header, which sets a default colour space. The size is then
        // worked out without starting to decode, so the caller can refuse it before memory is
        // taken.
        jpeg.out_color_space = JCS_EXT_BGR;
        jpeg_calc_output_dimensions (&jpeg);
        return jpeg.output_components == 3;
    }

    bool readJpegRows (jpeg_decompress_struct& jpeg, JpegErrors& errors, juce::uint8* firstLine, size_t lineStride)
    {
        if (setjmp (errors.exit) != 0)
            return false;
        if (! jpeg_start_decompress (&jpeg))
            return false;
        // The library advances output_scanline with the rows it delivers, so it serves as both
        // loop counter and line index.
        while (jpeg.output_scanline < jpeg.output_height)
        {
            JSAMPROW row = firstLine + jpeg.output_scanline * lineStride;
            if (jpeg_read_scanlines (&jpeg, &row, 1) != 1)
                return false;
        }
        // Finishing comes first, so that warnings raised while reading to the end are counted as
        // well.
        return jpeg_finish_decompress (&jpeg) && errors.manager.num_warnings == 0;
    }

    // jpeg.err points into errors, so a decoder must stay where it was made.
    struct JpegDecoder
    {
        jpeg_decompress_struct jpeg {};
        JpegErrors errors {};

        JpegDecoder()
        {
            // Fills in the default handlers, so the replacements have to follow it;
            // jpeg_create_decompress expects err to be set already.
            jpeg.err = jpeg_std_error (&errors.manager);
            errors.manager.error_exit = leaveJpeg;
            errors.manager.emit_message = noteJpegMessage;
            errors.manager.output_message = silentJpegOutput;
            jpeg_create_decompress (&jpeg);
        }

        ~JpegDecoder() { jpeg_destroy_decompress (&jpeg); }
    };

    bool jpegSizeIsUsable (const jpeg_decompress_struct& jpeg)
    {
        return isUsableImageSize (jpeg.output_width, jpeg.output_height);
    }

    juce::Image decodeJpeg (const void* data, size_t size)
    {
        JpegDecoder decoder;
        if (! readJpegHeader (decoder.jpeg, decoder.errors, data, size) || ! jpegSizeIsUsable (decoder.jpeg))
            return {};

        // Not cleared: either every line is written or the image is dropped.
        auto image = createSoftwareImage (juce::Image::RGB, (int) decoder.jpeg.output_width,
                                          (int) decoder.jpeg.output_height, false);
        {
            const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
            if (! readJpegRows (decoder.jpeg, decoder.errors, pixels.data, (size_t) pixels.lineStride))
                return {};
        }
        image.getProperties()->set ("originalImageHadAlpha", false);
        return image;
    }

    // Applies the same header and size tests as decodeJpeg but decodes no rows.
    std::optional<ImageHeader> readJpegHeaderOnly (const void* data, size_t size)
    {
        JpegDecoder decoder;
        if (! readJpegHeader (decoder.jpeg, decoder.errors, data, size) || ! jpegSizeIsUsable (decoder.jpeg))
            return std::nullopt;
        return ImageHeader { (int) decoder.jpeg.output_width, (int) decoder.jpeg.output_height, juce::Image::RGB };
    }
}

juce::Image decodeImage (const void* data, size_t size)
{
    if (data == nullptr)
        return {};
    if (isPng (data, size))
    {
        // Nothing from the plain decoder means only that it declined; libpng then starts over from
        // the first byte and decides.
        if (auto plain = decodePlainPng (static_cast<const juce::uint8*> (data), size))
            return *plain;
        return decodePng (data, size);
    }
    if (isJpeg (data, size))
        return decodeJpeg (data, size);
    return {};
}

bool isIntact (const void* data, size_t size)
{
    if (data == nullptr)
        return false;
    const auto* bytes = static_cast<const juce::uint8*> (data);
    if (isPng (data, size))
        return pngIsIntact (bytes, size);
    if (isJpeg (data, size))
        return jpegIsIntact (bytes, size);
    return false;
}

std::optional<ImageHeader> readImageHeader (const void* data, size_t size)
{
    if (data == nullptr)
        return std::nullopt;
    if (isPng (data, size))
        return readPngHeader (static_cast<const juce::uint8*> (data), size);
    if (isJpeg (data, size))
        return readJpegHeaderOnly (data, size);
    return std::nullopt;
}
}
