#include "patches/patchfile/PatchFile.h"
#include "model/UntrustedXml.h"
#include "platform/FileOperations.h"

#include <cstring>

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

    // The new content is complete on disk, then a copy of the old goes to the trash, then
    // the new file is renamed over the old: the patch exists at every moment.
    const auto text = patchToXmlText (patch);
    return text.isNotEmpty()
        && platform::replaceFileAtomically (file,
                                            [&text] (juce::OutputStream& out)
                                            {
                                                const auto* bytes = text.toRawUTF8();
                                                return out.write (bytes, std::strlen (bytes));
                                            },
                                            [&file] { return platform::copyToTrash (file); });
}

std::unique_ptr<juce::XmlElement> readPatchXml (const juce::File& file, juce::String* failureReason,
                                                const XmlReadStop& shouldStop)
{
    return tessel::parseUntrustedXmlFile (file, patchFileLimits, failureReason, shouldStop);
}
}
