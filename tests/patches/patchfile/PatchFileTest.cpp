#include "engine/tables/LFOTable.h"
#include "engine/tables/Wavetable.h"
#include "patches/patchfile/PatchFile.h"
#include "patches/patchfile/PatchIds.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/TestEnvironment.h"
#include "testkit/LargestPatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

using namespace tessel::upb;

namespace
{
juce::File patchFileScratch (const juce::String& name)
{
    auto folder = tessel::test::isolatedRoot().getChildFile ("scratch").getNonexistentChildFile (name, {}, false);
    folder.createDirectory();
    return folder;
}

juce::ValueTree initPatchTree()
{
    const auto xml = juce::parseXML (juce::File (ZEN_SOURCE_DIR "/resources/Init.xml"));
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}

// A patch file of exactly `size` bytes: a small patch padded with spaces before its end.
bool writePaddedPatch (const juce::File& file, juce::int64 size)
{
    const juce::String head ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<patch>");
    const juce::String tail ("</patch>\n");
    const auto padding = size - head.length() - tail.length();
    juce::FileOutputStream out (file);
    if (! out.openedOk() || ! out.truncate().wasOk() || ! out.writeText (head, false, false, nullptr))
        return false;
    juce::HeapBlock<char> spaces ((size_t) padding);
    std::memset (spaces.get(), ' ', (size_t) padding);
    return out.write (spaces.get(), (size_t) padding) && out.writeText (tail, false, false, nullptr);
}
}

// The cap comes from the largest patch a user can make: that patch stays within the
// derivation, loads whole and every table takes its part; a file one byte over the cap
// is refused unread.
TEST (PatchFile, LargestPatchLoadsAndAFileOverTheCapIsRefused)
{
    const auto base = initPatchTree();
    ASSERT_TRUE (base.isValid());
    const auto largest = tessel::largestpatch::largestPatch (base);
    const auto file = patchFileScratch ("largest").getChildFile ("Largest.xml");
    ASSERT_TRUE (writePatchXml (largest, file));
    EXPECT_LE (file.getSize(), largestPatchBytes);
    EXPECT_GE (file.getSize(), largestPatchBytes * 8 / 10) << "the derivation is close to the real largest patch";

    juce::String reason;
    const auto xml = readPatchXml (file, &reason);
    ASSERT_NE (xml, nullptr) << reason;
    const auto tables = juce::ValueTree::fromXml (*xml).getChildWithName ("wavetable_data");
    ASSERT_EQ (tables.getNumChildren(), 4);

    Wavetable wavetable;
    LFOTable lfoTable;
    EXPECT_TRUE (wavetable.setState (tables.getChild (1)));
    EXPECT_EQ (wavetable.getNumSources(), 256);
    EXPECT_TRUE (lfoTable.setState (tables.getChild (3)));
    EXPECT_EQ (lfoTable.getNumSources(), 256);
    EXPECT_EQ (lfoTable.getSource (255)->getState().getNumChildren(), LineSource::maxPoints);

    const auto atCap = patchFileScratch ("cap").getChildFile ("AtCap.xml");
    ASSERT_TRUE (writePaddedPatch (atCap, maxPatchFileBytes));
    EXPECT_NE (readPatchXml (atCap), nullptr);

    const auto overCap = patchFileScratch ("cap").getChildFile ("OverCap.xml");
    ASSERT_TRUE (writePaddedPatch (overCap, maxPatchFileBytes + 1));
    EXPECT_EQ (readPatchXml (overCap, &reason), nullptr);
    EXPECT_TRUE (reason.startsWith ("larger than")) << reason;
}

// The writer wrote any patch, and one beyond what the reader takes (a patch whose notes
// grew past the cap) was saved and then never loaded again. At the cap it is written and
// loads; one byte more is not written, and the file saved before stays.
TEST (PatchFile, TheWriterWritesOnlyWhatLoadsUpToTheCap)
{
    const auto base = initPatchTree();
    ASSERT_TRUE (base.isValid());
    const auto withNotesOfFileSize = [&base] (juce::int64 size)
    {
        auto patch = base.createCopy();
        auto metadata = patch.getOrCreateChildWithName ("metadata", nullptr);
        // Long notes wrap the element's attributes as any longer ones do: the size grows
        // with the notes from there on, byte for byte.
        constexpr int longNotes = 1000;
        metadata.setProperty ("notes", juce::String::repeatedString ("n", longNotes), nullptr);
        const auto withLongNotes = (juce::int64) patchToXmlText (patch).getNumBytesAsUTF8();
        metadata.setProperty ("notes", juce::String::repeatedString ("n", (int) (size - withLongNotes) + longNotes), nullptr);
        return patch;
    };

    const auto file = patchFileScratch ("writer").getChildFile ("Notes.xml");
    const auto atCap = withNotesOfFileSize (maxPatchFileBytes);
    ASSERT_TRUE (writePatchXml (atCap, file));
    ASSERT_EQ (file.getSize(), maxPatchFileBytes);
    EXPECT_NE (readPatchXml (file), nullptr);

    const auto overCap = withNotesOfFileSize (maxPatchFileBytes + 1);
    EXPECT_FALSE (writePatchXml (overCap, file));
    EXPECT_FALSE (writePatchXmlKeepingOldInTrash (overCap, file));
    EXPECT_EQ (file.getSize(), maxPatchFileBytes) << "the patch saved before is gone";
}

// A file under the byte cap can still hold millions of tiny elements, each costing the
// parser far more than its bytes (19 MB of "<a/>" took 8 s and 1.4 GB): elements and
// attributes are bounded by the largest patch as well, and the count is checked before
// anything is parsed. The largest patch itself passes (above).
TEST (PatchFile, MillionsOfTinyElementsUnderTheCapAreRefusedUnparsed)
{
    const struct
    {
        const char* what;
        const char* unit;
    } cases[] = { { "empty elements", "<a/>" }, { "empty attributes", " b=\"\"" }, { "text runs", "x<a/>" } };

    for (const auto& test : cases)
    {
        const auto file = patchFileScratch ("tiny").getChildFile ("Tiny.xml");
        {
            juce::FileOutputStream out (file);
            ASSERT_TRUE (out.openedOk());
            const bool attributes = std::string (test.unit).front() == ' ';
            out.writeText (attributes ? "<patch><a" : "<patch>", false, false, nullptr);
            const auto unitBytes = std::strlen (test.unit);
            const auto count = static_cast<size_t> (maxPatchFileBytes - 64) / unitBytes;
            std::string units;
            units.reserve (count * unitBytes);
            for (size_t i = 0; i < count; ++i)
                units += test.unit;
            out.write (units.data(), units.size());
            out.writeText (attributes ? "/></patch>" : "</patch>", false, false, nullptr);
        }
        ASSERT_LE (file.getSize(), maxPatchFileBytes) << test.what;

        juce::String reason;
        tessel::test::AllocationCounter allocations;
        EXPECT_EQ (readPatchXml (file, &reason), nullptr) << test.what;
        EXPECT_LT (allocations.count(), 100) << test.what;
        EXPECT_TRUE (reason.contains ("too many")) << test.what << ": " << reason;
    }
}

// Each later step keeps an element's attributes in a list searched from its start, and
// turns every distinct name into an identifier in a sorted pool: 746,000 unique attributes
// of one element, under the node cap, took minutes to load. One element holds at most as
// many attributes as a collection's node or a library entry, and a file at most
// maxPatchNames names of at most maxPatchNameBytes; all is checked before anything is
// parsed.
TEST (PatchFile, ElementsWithTooManyAttributesAndFilesWithTooManyNamesAreRefused)
{
    const auto init = initPatchTree();
    ASSERT_TRUE (init.isValid());

    // The Init patch with its metadata grown to `attributes` (the last one's name
    // `nameBytes` long when given), and `extraNames` more distinct element names in its
    // macro data.
    const auto writeInit = [&init] (const juce::String& name, int attributes, int extraNames, int nameBytes = 0)
    {
        auto patch = init.createCopy();
        auto metadata = patch.getChildWithName (ids::metadata);
        for (int i = metadata.getNumProperties(); i < attributes; ++i)
        {
            auto key = "extra" + juce::String (i);
            if (i == attributes - 1 && nameBytes > 0)
                key = key.paddedRight ('x', nameBytes);
            metadata.setProperty (key, "x", nullptr);
        }
        auto macros = patch.getChildWithName (ids::macroData);
        for (int i = 0; i < extraNames; ++i)
            macros.appendChild (juce::ValueTree ("unknown" + juce::String (i)), nullptr);
        // Written as the writer lays it out, past the limits the writer itself keeps to.
        const auto file = patchFileScratch ("shape").getChildFile (name + ".xml");
        const auto text = patchToXmlText (patch);
        file.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8());
        return file;
    };

    juce::StringArray initNames;
    std::function<void (const juce::ValueTree&)> collect = [&] (const juce::ValueTree& tree)
    {
        initNames.addIfNotAlreadyThere (tree.getType().toString());
        for (int i = 0; i < tree.getNumProperties(); ++i)
            initNames.addIfNotAlreadyThere (tree.getPropertyName (i).toString());
        for (const auto& child : tree)
            collect (child);
    };
    collect (init);
    const auto roomForNames = static_cast<int> (maxPatchNames) - initNames.size();
    const auto attributes = static_cast<int> (maxPatchAttributesPerElement);
    const auto newAttributeNames = attributes - init.getChildWithName (ids::metadata).getNumProperties();

    juce::String reason;
    const auto longest = static_cast<int> (maxPatchNameBytes);
    EXPECT_NE (readPatchXml (writeInit ("AtTheBounds", attributes, roomForNames - newAttributeNames, longest), &reason), nullptr) << reason;

    EXPECT_EQ (readPatchXml (writeInit ("ManyAttributes", attributes + 1, 0), &reason), nullptr);
    EXPECT_TRUE (reason.contains ("too many attributes in one element")) << reason;

    EXPECT_EQ (readPatchXml (writeInit ("ManyNames", 0, roomForNames + 1), &reason), nullptr);
    EXPECT_TRUE (reason.contains ("too many different names")) << reason;

    EXPECT_EQ (readPatchXml (writeInit ("LongName", attributes, 0, longest + 1), &reason), nullptr);
    EXPECT_TRUE (reason.contains ("a name longer")) << reason;
}

TEST (PatchFile, FifosAndDevicesAreRefusedWithoutWaiting)
{
    const auto folder = patchFileScratch ("special");
    const auto fifo = folder.getChildFile ("x.xml");
    ASSERT_TRUE (tessel::test::makeFifo (fifo));
    juce::Array<juce::File> files { fifo };
    for (const auto* device : tessel::test::endlessDevices)
    {
        const auto link = folder.getChildFile (juce::File (device).getFileName() + ".xml");
        ASSERT_TRUE (juce::File (device).createSymbolicLink (link, true));
        files.add (link);
        files.add (juce::File (device));
    }

    const tessel::test::FifoWatchdog watchdog ({ fifo }, std::chrono::seconds (10));
    for (const auto& file : files)
    {
        juce::String reason;
        EXPECT_EQ (readPatchXml (file, &reason), nullptr) << file.getFullPathName();
        EXPECT_EQ (reason, "not a regular file") << file.getFullPathName();
    }
    EXPECT_FALSE (watchdog.hadToFreeAReader());
}
