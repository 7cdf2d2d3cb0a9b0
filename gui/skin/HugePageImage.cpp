/*
 * Provides software images whose pixels lie in memory aligned for 2 MiB pages. Images below
 * hugePageImageBytes do not use it: createSoftwareImage gives them an ordinary JUCE software
 * image, as it does when the mapping fails, while createImageWithWorkingSpace returns the null
 * image in both cases. HugePagePixelData owns its mapping and releases it when the last reference
 * to the pixel data goes.
 */
#include "gui/skin/HugePageImage.h"

#include <cstring>

#include <sys/mman.h>

namespace tessel::skin
{
namespace
{
    // Must stay a power of two, because the alignment below is done with a bit mask.
    constexpr size_t hugePage = 2 * 1024 * 1024;

    class HugePagePixelData : public juce::ImagePixelData
    {
    public:
        // Null memory when the mapping failed (the caller then uses an ordinary image).
        HugePagePixelData (juce::Image::PixelFormat format, int w, int h, size_t workingBytes)
            : juce::ImagePixelData (format, w, h),
              pixelStride (format == juce::Image::RGB ? 3 : (format == juce::Image::ARGB ? 4 : 1)),
              lineStride ((pixelStride * std::max (1, w) + 3) & ~3)
        {
            // Rows are padded to a multiple of 4 bytes, so 5 RGB pixels take 15 bytes and a stride
            // of 16. The buffer grows to workingBytes when the caller asks for more than the
            // pixels need.
            const auto bytes = std::max ((size_t) lineStride * (size_t) std::max (1, h), workingBytes);
            // A need of 5 MiB is rounded up to 6 and gets 2 more, 8 in all, because mmap promises
            // only ordinary page alignment.
            mappedSize = (bytes + hugePage - 1) / hugePage * hugePage + hugePage;   // room to align
            mapping = ::mmap (nullptr, mappedSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (mapping == MAP_FAILED)
            {
                // mmap reports failure with MAP_FAILED, not null. Storing null makes the
                // destructor skip munmap, and pixels stays null for isUsable.
                mapping = nullptr;
                return;
            }
            // Rounds up to the next 2 MiB boundary. This skips less than one huge page, so
            // mappedSize - hugePage bytes always remain after it. The advice that follows is only
            // a hint, and its result is ignored.
            const auto start = (reinterpret_cast<std::uintptr_t> (mapping) + hugePage - 1) & ~(std::uintptr_t) (hugePage - 1);
            pixels = reinterpret_cast<juce::uint8*> (start);
            ::madvise (pixels, mappedSize - hugePage, MADV_HUGEPAGE);   // fresh mappings read as zero
        }

        ~HugePagePixelData() override
        {
            // Unmapping takes the address mmap returned, not the aligned one in pixels.
            if (mapping != nullptr)
                ::munmap (mapping, mappedSize);
        }

        bool isUsable() const noexcept { return pixels != nullptr; }

        std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
        {
            sendDataChangeMessage();
            return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (*this));
        }

        void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y,
                                   juce::Image::BitmapData::ReadWriteMode mode) override
        {
            // For a 10 pixel wide ARGB image the stride is 40, so pixel (2, 3) lies at 2 * 4 + 3 *
            // 40 = 128. The size set below runs to the end of the last row and leaves out any
            // working space.
            const auto offset = (size_t) x * (size_t) pixelStride + (size_t) y * (size_t) lineStride;
            bitmap.data = pixels + offset;
            bitmap.size = (size_t) height * (size_t) lineStride - offset;
            bitmap.pixelFormat = pixelFormat;
            bitmap.lineStride = lineStride;
            bitmap.pixelStride = pixelStride;
            if (mode != juce::Image::BitmapData::readOnly)
                sendDataChangeMessage();
        }

        Ptr clone() override
        {
            // Not cleared, since every row is overwritten. Rows are copied one by one because the
            // new image may have another stride; working space is not carried over.
            auto copy = createSoftwareImage (pixelFormat, width, height, false);
            const juce::Image::BitmapData target (copy, juce::Image::BitmapData::writeOnly);
            for (int y = 0; y < height; ++y)
                std::memcpy (target.getLinePointer (y), pixels + (size_t) y * (size_t) lineStride,
                             (size_t) std::min (lineStride, target.lineStride));
            return Ptr (copy.getPixelData());
        }

        std::unique_ptr<juce::ImageType> createType() const override
        {
            return std::make_unique<juce::SoftwareImageType>();
        }

    private:
        const int pixelStride, lineStride;
        void* mapping = nullptr;
        size_t mappedSize = 0;
        juce::uint8* pixels = nullptr;
    };
}

namespace
{
    bool isLarge (juce::Image::PixelFormat format, int width, int height)
    {
        const auto pixelStride = (size_t) (format == juce::Image::RGB ? 3 : (format == juce::Image::ARGB ? 4 : 1));
        return (size_t) std::max (1, width) * pixelStride * (size_t) std::max (1, height) >= hugePageImageBytes;
    }

    juce::Image hugePageImage (juce::Image::PixelFormat format, int width, int height, size_t workingBytes)
    {
        juce::ImagePixelData::Ptr data (new HugePagePixelData (format, width, height, workingBytes));
        // When the mapping failed, data holds the only reference, so the unusable object is
        // deleted on return.
        if (static_cast<HugePagePixelData*> (data.get())->isUsable())
            return juce::Image (std::move (data));
        return {};
    }
}

juce::Image createSoftwareImage (juce::Image::PixelFormat format, int width, int height, bool clear)
{
    // clear is not needed on this path: a fresh mapping reads as zero, so a large image starts
    // cleared either way.
    if (isLarge (format, width, height))
        if (auto image = hugePageImage (format, width, height, 0); image.isValid())
            return image;
    return juce::Image (format, width, height, clear, juce::SoftwareImageType());
}

juce::Image createImageWithWorkingSpace (juce::Image::PixelFormat format, int width, int height, size_t workingBytes)
{
    // Callers must check the result with isValid before they count on the extra bytes.
    if (! isLarge (format, width, height))
        return {};
    return hugePageImage (format, width, height, workingBytes);
}
}
