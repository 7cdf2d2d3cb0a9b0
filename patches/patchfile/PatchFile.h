#pragma once

// Patch files on disk: XML text in the framework's default format (declaration, empty
// line, two-space indents, attributes wrapped after 60 characters, CR LF line ends,
// UTF-8). Every write goes to a temporary sibling that is renamed over the target, so
// a crash never leaves half a patch; a failed write returns false.

#include "engine/tables/KeySources.h"
#include "model/CompressedTreeFile.h"
#include "model/UntrustedXml.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace tessel::upb
{
    // The text a patch file holds for the tree (empty when the tree is invalid).
    juce::String patchToXmlText (const juce::ValueTree& patch);

    // Writes the tree as a patch file. The target's folder must exist: a patch is never
    // saved into a folder the user did not choose. Returns false when nothing was written
    // (missing folder, no permission, disk full); the previous file is then untouched.
    bool writePatchXml (const juce::ValueTree& patch, const juce::File& file);

    // Like writePatchXml, but an existing file is moved to the trash once the new content
    // is safely on disk beside it, so an overwritten patch can still be recovered. When
    // the old file cannot be trashed it stays in place and false is returned.
    bool writePatchXmlKeepingOldInTrash (const juce::ValueTree& patch, const juce::File& file);

    // The largest patch file read, derived from the largest patch a user can make: every
    // table full (256 key sources, one at each position) and every line source full
    // (LineSource::maxPoints points), each number in its longest text, as this writer
    // lays it out (two-space indents, CR LF):
    //  - a key frame: "      <WaveSource position="255" data="…"/>" with 2,732 characters
    //    of Base64 data: 2,776 bytes;
    //  - a line source: its opening and closing lines, 56 bytes, and per point
    //    "        <Point x="…" y="…" power="…"/>" with numbers of at most 22 characters
    //    (x and y lie in 0..1: "0." and 20 decimals) and 23 (the curvature's sign): 104 bytes;
    //  - everything else (about 200 parameters, four macros of at most 128 targets, the
    //    chord memory, metadata texts, the table elements) is under 150 KB: 1 MB is allowed.
    // Two wavetables and two LFO tables: 2 × 256 × 2,776 + 2 × 256 × (56 + 258 × 104)
    // + 1 MB = 15.5 MB. The cap adds a quarter for margin. A larger file is refused unread,
    // so no file costs more to load than the largest patch.
    inline constexpr juce::int64 largestWaveSourceBytes = 2776;
    inline constexpr juce::int64 largestPointBytes = 104;
    inline constexpr juce::int64 largestLineSourceBytes = 56 + largestPointBytes * LineSource::maxPoints;
    inline constexpr juce::int64 largestPatchBytes = 2 * 256 * largestWaveSourceBytes
                                                   + 2 * 256 * largestLineSourceBytes + 1024 * 1024;
    inline constexpr juce::int64 maxPatchFileBytes = largestPatchBytes + largestPatchBytes / 4;

    // A file's cost to parse follows its number of elements and attributes, not its bytes
    // (19 MB of "<a/>" is four million elements), so they are bounded too, by the same
    // largest patch: a wave source is an element with two attributes, a line source one
    // with two and LineSource::maxPoints points of three each; everything else is under
    // 150 KB of text, so under 65,536 elements and attributes of at least three bytes each.
    // The cap adds a quarter for margin; a file beyond it is refused before it is parsed.
    inline constexpr size_t largestPatchNodes = 2 * 256 * 3 + 2 * 256 * (3 + 4 * LineSource::maxPoints) + 65536;
    inline constexpr size_t maxPatchFileNodes = largestPatchNodes + largestPatchNodes / 4;

    // One element's attributes, and the distinct element and attribute names of the whole
    // file and their length, cost more than their bytes (see model/UntrustedXml.h), so
    // they are bounded too. The product's largest element is a patch's "metadata" (eleven
    // attributes, twelve with the "path" a host state adds); the factory patches and the
    // largest patch (every table full) hold at most 40 names, a host state about 20 more,
    // none longer than 40 bytes. 256 attributes are also what one node of a collection or
    // a library entry may hold, and a name is at most as long as a compressed tree's, so
    // every element of a patch that loads fits a collection and the library.
    inline constexpr size_t maxPatchAttributesPerElement = 256;
    inline constexpr size_t maxPatchNames = 1024;
    inline constexpr size_t maxPatchNameBytes = static_cast<size_t> (treeLimits::collection.maxNameBytes);

    // Everything a patch file may hold. A host state holds one patch and a few settings
    // of the instance, so it is read with the same limits.
    inline constexpr XmlLimits patchFileLimits { maxPatchFileBytes, maxPatchFileNodes,
                                                 maxPatchAttributesPerElement, maxPatchNames, maxPatchNameBytes };

    // The parsed file, or nothing (with the reason when asked) when it is missing, a
    // folder, not a regular file, beyond patchFileLimits, unreadable or not XML.
    // A FIFO or a device is refused without waiting on it. A reader that must be able to
    // end at once (a scan whose instrument closes) passes a stop check; a read it stops
    // gives nothing.
    std::unique_ptr<juce::XmlElement> readPatchXml (const juce::File& file, juce::String* failureReason = nullptr,
                                                    const XmlReadStop& shouldStop = {});
}
