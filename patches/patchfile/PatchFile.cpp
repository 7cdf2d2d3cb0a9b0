#include "patches/patchfile/PatchFile.h"
#include "model/UntrustedXml.h"
#include "platform/FileOperations.h"

#include <cstdio>
#include <cstring>

namespace tessel::upb
{
juce::String patchToXmlText (const juce::ValueTree& patch)
{
    if (auto xml = patch.createXml())
        return xml->toString();
    return {};
}

namespace
{
    // A patch file beyond what readPatchXml takes would be written and then never load:
    // it is not written, and the error stream says why.
    bool readableAsPatch (const juce::String& text, const juce::File& file)
    {
        if (text.isEmpty())
            return false;
        const auto refusal = untrustedXmlRefusal (text.toRawUTF8(), text.getNumBytesAsUTF8(), patchFileLimits);
        if (refusal.isEmpty())
            return true;
        std::fprintf (stderr, "Zentrova3: the patch %s is not written: it could not be loaded again (%s)\n",
                      file.getFullPathName().toRawUTF8(), refusal.toRawUTF8());
        return false;
    }
}

bool writePatchXml (const juce::ValueTree& patch, const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || ! file.getParentDirectory().isDirectory())
        return false;

    const auto text = patchToXmlText (patch);
    return readableAsPatch (text, file) && platform::replaceFileWithText (file, text);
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
    return readableAsPatch (text, file)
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
