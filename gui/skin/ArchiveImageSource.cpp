#include "gui/skin/ArchiveImageSource.h"

#include "gui/skin/DeferredImage.h"
#include "platform/Folders.h"

#include <iostream>

namespace tessel
{
ArchiveImageSource::ArchiveImageSource (const juce::File& archiveFile)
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
    sharedInstance() = std::make_unique<ArchiveImageSource> (archiveFile);
}

juce::File ArchiveImageSource::defaultArchive()
{
    return platform::productCommonDataFolder().getChildFile ("data.cpt5");
}

juce::Image ArchiveImageSource::getImage (const juce::String& entryName) const
{
    if (unavailable)
        return {};

    try
    {
        const auto file = archive->extractToTempFile (entryName);
        if (file == juce::File())
            return {};

        // A large strip (the table editor's) is described now and decoded when first drawn;
        // it is cached like the others, under the key the framework's cache gives a file.
        const auto key = file.hashCode64();
        if (auto cached = juce::ImageCache::getFromHashCode (key); cached.isValid())
            return cached;
        auto image = DeferredImage::fromPngFile (file);
        if (! image.isValid() || (juce::int64) image.getWidth() * image.getHeight() < DeferredImage::minimumPixels)
            return juce::ImageCache::getFromFile (file);
        juce::ImageCache::addImageToCache (image, key);
        return image;
    }
    catch (const tsl::Exception& e)
    {
        // The archive was replaced or damaged while the program ran.
        std::cerr << "Zentrova3: cannot read " << entryName << " from the skin archive: " << e.message << std::endl;
        return {};
    }
}
}
