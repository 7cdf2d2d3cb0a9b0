/*
 * Turns archive entry names into images. getImage extracts the entry to a temporary file, looks in
 * DecodedImageCache under that file's key, and on a miss checks the bytes, decodes them at once or
 * in the background, and caches the result. The static functions manage one replaceable instance,
 * opened on first use. If the archive cannot be opened, the constructor leaves the archive pointer
 * null and sets unavailable, which getImage must test before anything else.
 */
#include "gui/skin/ArchiveImageSource.h"

#include "gui/skin/DecodedImageCache.h"
#include "gui/skin/DeferredImage.h"
#include "gui/skin/SkinImageDecoder.h"
#include "platform/Folders.h"

#include <iostream>

namespace tessel
{
ArchiveImageSource::ArchiveImageSource (const juce::File& archiveToRead) : archiveFile (archiveToRead)
{
    if (archiveFile.getFullPathName().isEmpty() || ! archiveFile.existsAsFile())
    {
        unavailable = true;
        return;
    }

    try
    {
        archive = std::make_unique<tsl::CPTFile> (archiveFile);
    }
    catch (const tsl::Exception& e)
    {
        std::cerr << "Zentrova3: the skin archive " << archiveFile.getFullPathName() << " cannot be used: "
                  << e.message << " (" << e.code << ")" << std::endl;
        unavailable = true;
    }
}

ArchiveImageSource::~ArchiveImageSource() = default;

namespace
{
    std::unique_ptr<ArchiveImageSource>& sharedInstance()
    {
        static std::unique_ptr<ArchiveImageSource> instance;
        return instance;
    }
}

ArchiveImageSource& ArchiveImageSource::shared()
{
    auto& instance = sharedInstance();
    if (instance == nullptr)
        instance = std::make_unique<ArchiveImageSource> (defaultArchive());
    return *instance;
}

void ArchiveImageSource::useArchive (const juce::File& archiveFile)
{
    // The previous instance is destroyed here, so a reference obtained earlier from shared() must
    // not be used after this call.
    sharedInstance() = std::make_unique<ArchiveImageSource> (archiveFile);
}

juce::File ArchiveImageSource::currentArchive()
{
    return shared().archiveFile;
}

juce::File ArchiveImageSource::defaultArchive()
{
    return findArchive (platform::productCommonDataFolder(), platform::bundleResourcesFolder());
}

juce::File ArchiveImageSource::findArchive (const juce::File& productDataFolder, const juce::File& bundleResources)
{
    const auto installed = productDataFolder.getChildFile ("data.cpt5");
    // Without a bundle the installed path is returned even when nothing is there; the constructor
    // then finds no file and marks the source unavailable.
    if (installed.existsAsFile() || bundleResources == juce::File())
        return installed;
    const auto carried = bundleResources.getChildFile ("data.cpt5");
    return carried.existsAsFile() ? carried : installed;
}

juce::Image ArchiveImageSource::getImage (const juce::String& entryName) const
{
    if (unavailable || damagedEntries.contains (entryName))
        return {};

    try
    {
        auto file = archive->extractToTempFile (entryName);
        if (file == juce::File())
            return {};

        // The key is a hash of the file's path, not of its contents, so a cache hit needs no
        // reading of the file.
        const auto key = file.hashCode64();
        if (auto cached = DecodedImageCache::find (key); cached.isValid())
            return cached;

        // A copy damaged on disk (a power cut while it was written) is extracted once more;
        // an entry damaged in the archive itself is shown as missing, and the widgets draw
        // their stand-ins.
        juce::MemoryBlock bytes;
        for (int attempt = 0;; ++attempt)
        {
            bytes.reset();   // loading appends
            if (file.loadFileAsData (bytes) && skin::isIntact (bytes.getData(), bytes.getSize()))
                break;
            // Deleted before the retry so the damaged copy cannot be picked up again. After the
            // second failure the test below stops before extracting a third time.
            file.deleteFile();
            if (attempt == 1 || (file = archive->extractToTempFile (entryName)) == juce::File())
            {
                std::cerr << "Zentrova3: the skin image " << entryName << " is damaged and is not shown" << std::endl;
                damagedEntries.add (entryName);
                return {};
            }
        }

        const auto header = skin::readImageHeader (bytes.getData(), bytes.getSize());
        if (! header.has_value())
            return {};
        // The product is taken in 64 bits. An image of 255 x 256 = 65280 pixels decodes here,
        // while 256 x 256 = 65536 reaches the limit and is deferred.
        auto image = (juce::int64) header->width * header->height < DeferredImage::minimumPixels
                         ? skin::decodeImage (bytes.getData(), bytes.getSize())
                         : DeferredImage::decodeInBackground (std::move (bytes));
        // A deferred image is valid before its pixels exist, so it is cached at once and later
        // requests share the same decode.
        if (image.isValid())
            DecodedImageCache::add (image, key);
        return image;
    }
    catch (const tsl::Exception& e)
    {
        // The archive was replaced or damaged while the program ran.
        std::cerr << "Zentrova3: cannot read " << entryName << " from the skin archive: " << e.message << std::endl;
        // The entry is not put in damagedEntries, so a later request tries the archive again.
        return {};
    }
}
}
