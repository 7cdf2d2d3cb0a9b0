#include "patches/patchfile/PatchFile.h"
#include "processor/model/UntrustedXml.h"
#include "platform/FileOperations.h"

#include <cstdio>

namespace tessel::upb
{
juce::String patchToXmlText (const juce::ValueTree& patch)
{
    if (auto xml = patch.createXml())
        return xml->toString();
    return {};
}

bool writePatchXml (const juce::ValueTree& patch, const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || ! file.getParentDirectory().isDirectory())
        return false;

    const auto text = patchToXmlText (patch);
    return text.isNotEmpty() && platform::replaceFileWithText (file, text);
}

bool writePatchXmlKeepingOldInTrash (const juce::ValueTree& patch, const juce::File& file)
{
    if (! file.exists())
        return writePatchXml (patch, file);
    if (file.isDirectory())
        return false;

    // The new content is complete on disk before the old file leaves its place.
    const auto staged = file.getParentDirectory()
                            .getNonexistentChildFile ("." + file.getFileName() + ".new", {}, false);
    if (! writePatchXml (patch, staged))
        return false;

    if (! platform::moveToTrash (file))
    {
        staged.deleteFile();
        return false;
    }

    return std::rename (staged.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) == 0;
}

std::unique_ptr<juce::XmlElement> readPatchXml (const juce::File& file)
{
    return tessel::parseUntrustedXmlFile (file);
}
}
