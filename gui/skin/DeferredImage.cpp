#include "gui/skin/DeferredImage.h"

#include <cstring>
#include <optional>

namespace tessel
{
namespace
{
    // Width, height and whether the pixels carry alpha, from a PNG's signature and IHDR
    // chunk. Only 8-bit RGB and RGBA without a transparency chunk before the image data are
    // described: the framework's decoder turns exactly those into RGB and ARGB images.
    struct PngHeader
    {
        int width = 0, height = 0;
        bool alpha = false;
    };

    std::optional<PngHeader> readPngHeader (const juce::File& file)
    {
        juce::FileInputStream in (file);
        if (in.failedToOpen())
            return std::nullopt;

        const juce::uint8 signature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
        juce::uint8 head[8] {};
        if (in.read (head, 8) != 8 || std::memcmp (head, signature, 8) != 0)
            return std::nullopt;

        std::optional<PngHeader> header;
        for (int chunk = 0; chunk < 64 && ! in.isExhausted(); ++chunk)
        {
            const auto length = (juce::uint32) in.readIntBigEndian();
            char type[5] {};
            if (in.read (type, 4) != 4)
                return std::nullopt;
            const juce::String name (type, 4);

            if (name == "IHDR")
            {
                if (length != 13)
                    return std::nullopt;
                PngHeader h;
                h.width = in.readIntBigEndian();
                h.height = in.readIntBigEndian();
                const auto bitDepth = (int) in.readByte();
                const auto colourType = (int) in.readByte();
                const auto compression = (int) in.readByte(), filter = (int) in.readByte(), interlace = (int) in.readByte();
                juce::ignoreUnused (compression, filter, interlace);
                if (bitDepth != 8 || (colourType != 2 && colourType != 6) || h.width <= 0 || h.height <= 0)
                    return std::nullopt;
                h.alpha = colourType == 6;
                header = h;
                in.skipNextBytes (4);   // CRC
                continue;
            }

            if (name == "tRNS" || ! header.has_value())
                return std::nullopt;
            if (name == "IDAT")
                return header;

            in.skipNextBytes ((juce::int64) length + 4);
        }
        return std::nullopt;
    }

    class DeferredPixelData : public juce::ImagePixelData
    {
    public:
        DeferredPixelData (const juce::File& pngFile, const PngHeader& header)
            : juce::ImagePixelData (header.alpha ? juce::Image::ARGB : juce::Image::RGB, header.width, header.height),
              file (pngFile)
        {
            userData.set ("originalImageHadAlpha", header.alpha);
        }

        std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
        {
            return pixels()->createLowLevelContext();
        }

        Ptr clone() override { return pixels()->clone(); }

        std::unique_ptr<juce::ImageType> createType() const override
        {
            return std::make_unique<juce::SoftwareImageType>();
        }

        void initialiseBitmapData (juce::Image::BitmapData& data, int x, int y,
                                   juce::Image::BitmapData::ReadWriteMode mode) override
        {
            pixels()->initialiseBitmapData (data, x, y, mode);
        }

        bool isDecoded() const noexcept { return decoded.isValid(); }

    private:
        juce::ImagePixelData* pixels()
        {
            if (! decoded.isValid())
            {
                auto image = juce::ImageFileFormat::loadFrom (file);
                if (! image.isValid() || image.getWidth() != width || image.getHeight() != height)
                    image = juce::Image (pixelFormat, width, height, true, juce::SoftwareImageType());
                else if (image.getFormat() != pixelFormat)
                    image = image.convertedToFormat (pixelFormat);
                decoded = juce::SoftwareImageType().convert (image);
            }
            return decoded.getPixelData();
        }

        const juce::File file;
        juce::Image decoded;
    };
}

juce::Image DeferredImage::fromPngFile (const juce::File& file)
{
    const auto header = readPngHeader (file);
    if (! header.has_value())
        return {};
    return juce::Image (new DeferredPixelData (file, *header));
}

bool DeferredImage::isDeferred (const juce::Image& image)
{
    return dynamic_cast<const DeferredPixelData*> (image.getPixelData()) != nullptr;
}

bool DeferredImage::isDecoded (const juce::Image& image)
{
    const auto* deferred = dynamic_cast<const DeferredPixelData*> (image.getPixelData());
    return deferred != nullptr && deferred->isDecoded();
}
}
