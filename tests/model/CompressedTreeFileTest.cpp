/*
 * Writes JUCE value trees to disk with saveGzippedValueTree, reads them back with
 * loadGzippedValueTree and compares the two, first for ordinary trees and then at the edges of
 * what is accepted. Trees that the saver would not produce are spelled out field by field through
 * Stream, compressed by zippedFile and handed straight to the loader, which has to answer with an
 * invalid tree. A TreeLimits value sets how much a kind of file may hold; loadBack passes the same
 * one to both directions. Files go into folders from treeScratch, so the tests share no file, and
 * a refused save is checked against the file written before it.
 */
#include "model/CompressedTreeFile.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/TestEnvironment.h"
#include "testkit/LargestPatch.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

using tessel::loadGzippedValueTree;
using tessel::saveGzippedValueTree;

namespace
{
// Two calls give two different folders, so a test that needs several files side by side, or the
// same file twice, must keep the returned folder or file instead of calling again.
juce::File treeScratch()
{
    // The free name is only looked up here, not reserved. Without createDirectory straight after
    // it, the next call would find the same name still free.
    auto folder = tessel::test::isolatedRoot().getChildFile ("trees").getNonexistentChildFile ("t", {}, false);
    folder.createDirectory();
    return folder;
}

// Mixes an integer, a fraction, a boolean and a string with non-ASCII letters and quotes, so a
// round trip passes through several value encodings. The children are named child0, child1 and so
// on, which makes a lost or reordered child visible.
juce::ValueTree sampleTree (int children)
{
    juce::ValueTree tree ("user");
    tree.setProperty ("pluginWidth", 1200, nullptr)
        .setProperty ("ratio", 0.25, nullptr)
        .setProperty ("name", juce::String::fromUTF8 ("Ünïcode \"quoted\""), nullptr)
        .setProperty ("flag", true, nullptr);
    for (int i = 0; i < children; ++i)
        tree.appendChild (juce::ValueTree ("child" + juce::String (i)).setProperty ("i", i, nullptr), nullptr);
    return tree;
}
}

TEST (CompressedTreeFile, SaveCreatesFolderChainAndRoundTrips)
{
    // None of the three folders above the file exists yet in the fresh scratch folder, so the save
    // succeeds only if it creates them itself.
    const auto file = treeScratch().getChildFile ("Tessel/Zentrova3/Data/data.tessel");
    const auto tree = sampleTree (5);
    ASSERT_TRUE (saveGzippedValueTree (tree, file));
    const auto loaded = loadGzippedValueTree (file);
    ASSERT_TRUE (loaded.isValid());
    EXPECT_TRUE (loaded.isEquivalentTo (tree));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (loaded.getChild (i).getType().toString(), "child" + juce::String (i));
}

TEST (CompressedTreeFile, FileIsOneZlibStreamOfTheFrameworkTreeFormat)
{
    const auto file = treeScratch().getChildFile ("format.tessel");
    const auto tree = sampleTree (2);
    ASSERT_TRUE (saveGzippedValueTree (tree, file));

    juce::MemoryBlock raw;
    ASSERT_TRUE (file.loadFileAsData (raw));
    const auto* bytes = static_cast<const juce::uint8*> (raw.getData());
    EXPECT_EQ (bytes[0], 0x78);                                 // zlib header, deflate, 32K window
    // The zlib header is valid when its two bytes, read as one big-endian number, divide by 31:
    // 0x789c is 30876, which is 31 * 996.
    EXPECT_EQ (((bytes[0] << 8) | bytes[1]) % 31, 0);           // header check bits

    // The stream reads from raw without copying it, so raw has to stay alive and unchanged while
    // inflate pulls from it.
    juce::MemoryInputStream in (raw, false);
    juce::GZIPDecompressorInputStream inflate (&in, false, juce::GZIPDecompressorInputStream::zlibFormat);
    juce::MemoryBlock inflated;
    inflate.readIntoMemoryBlock (inflated);

    juce::MemoryOutputStream expected;
    tree.writeToStream (expected);
    EXPECT_EQ (inflated, expected.getMemoryBlock());

    // Byte for byte the framework compressor's stream at its default level (zlib's 6).
    juce::MemoryOutputStream zipped;
    {
        // The compressor writes the end of its stream when it is destroyed. The inner block forces
        // that before zipped is compared; without it the last bytes would still be missing.
        juce::GZIPCompressorOutputStream zip (zipped, -1);
        zip.write (expected.getData(), expected.getDataSize());
    }
    EXPECT_EQ (raw, zipped.getMemoryBlock());
    EXPECT_EQ (bytes[1], 0x9c);   // FLEVEL of the default level
}

TEST (CompressedTreeFile, ShorterTreeReplacesLongerFile)
{
    const auto file = treeScratch().getChildFile ("shrink.tessel");
    ASSERT_TRUE (saveGzippedValueTree (sampleTree (2000), file));
    const auto longSize = file.getSize();
    const juce::ValueTree small ("small");
    ASSERT_TRUE (saveGzippedValueTree (small, file));
    // The size shows that the old content is really gone. Writing the new stream over the start of
    // the old file would leave the length at longSize.
    EXPECT_LT (file.getSize(), longSize / 10);
    EXPECT_TRUE (loadGzippedValueTree (file).isEquivalentTo (small));
}

TEST (CompressedTreeFile, InvalidInputsGiveAnInvalidTree)
{
    const auto folder = treeScratch();
    const auto text = folder.getChildFile ("text.tessel");
    const auto empty = folder.getChildFile ("empty.tessel");
    const auto garbage = folder.getChildFile ("garbage.tessel");
    ASSERT_TRUE (text.replaceWithText ("just some text, not a zlib stream"));
    ASSERT_TRUE (empty.create().wasOk());
    juce::MemoryBlock noise (4096);
    // The fixed seed gives the same 4096 bytes on each run, so a failure can be reproduced.
    juce::Random random (7);
    random.fillBitsRandomly (noise.getData(), noise.getSize());
    ASSERT_TRUE (garbage.replaceWithData (noise.getData(), noise.getSize()));

    // Covers the empty path, a folder, a missing file, plain text, a file of zero bytes and random
    // bytes. They all have to end in the same way, with an invalid tree and no exception.
    for (const auto& file : { juce::File(), folder, folder.getChildFile ("missing.tessel"), text, empty, garbage })
        EXPECT_FALSE (loadGzippedValueTree (file).isValid()) << file.getFullPathName();

    EXPECT_FALSE (saveGzippedValueTree (sampleTree (1), folder)) << "a folder is never overwritten";
    EXPECT_TRUE (folder.isDirectory());
}

// Tables, collections, mapping files and settings are all read here: a FIFO in their
// place used to block the reader for ever.
TEST (CompressedTreeFile, FifosAndDevicesGiveAnInvalidTreeAtOnce)
{
    const auto folder = treeScratch();
    const auto fifo = folder.getChildFile ("Pad.tswv");
    ASSERT_TRUE (tessel::test::makeFifo (fifo));
    const auto link = folder.getChildFile ("Sweep.tsln");
    // The link carries an ordinary table name but leads to a device, so judging the path by its
    // name or extension is not enough. Reading /dev/urandom or /dev/zero never reaches an end of
    // file.
    ASSERT_TRUE (juce::File ("/dev/urandom").createSymbolicLink (link, true));

    // Has to exist before the first load, since a load that blocks on the FIFO would never get as
    // far as creating it. The final check makes sure that the loads came back by themselves and
    // not through the watchdog's help.
    const tessel::test::FifoWatchdog watchdog ({ fifo }, std::chrono::seconds (10));
    for (const auto& file : { fifo, link, juce::File ("/dev/zero") })
        EXPECT_FALSE (loadGzippedValueTree (file).isValid()) << file.getFullPathName();
    EXPECT_FALSE (watchdog.hadToFreeAReader());
}

TEST (CompressedTreeFile, HostileCountsAreRefusedWithoutHugeAllocations)
{
    // A valid zlib stream whose tree claims two billion children.
    juce::MemoryOutputStream tree;
    // A tree is stored as its type name, the property count, the properties, the child count and
    // then the children. Here the child count is 2,147,483,632, yet the data stops after the name
    // of the first child, so reserving room by the count would ask for gigabytes.
    tree.writeString ("MD_LIB");
    tree.writeCompressedInt (0);
    tree.writeCompressedInt (0x7ffffff0);
    tree.writeString ("Patch");

    juce::MemoryOutputStream zipped;
    {
        juce::GZIPCompressorOutputStream zip (zipped);
        zip.write (tree.getData(), tree.getDataSize());
    }
    const auto file = treeScratch().getChildFile ("hostile.tessel");
    ASSERT_TRUE (file.replaceWithData (zipped.getData(), zipped.getDataSize()));
    EXPECT_FALSE (loadGzippedValueTree (file).isValid());

    // A binary property claiming a gigabyte.
    juce::MemoryOutputStream binary;
    binary.writeString ("Table");
    binary.writeCompressedInt (1);
    binary.writeString ("data");
    // The length in front of a value counts its bytes. This one claims 1,073,741,824 and a single
    // byte follows.
    binary.writeCompressedInt (1 << 30);
    binary.writeByte (5);
    juce::MemoryOutputStream zipped2;
    {
        juce::GZIPCompressorOutputStream zip (zipped2);
        zip.write (binary.getData(), binary.getDataSize());
    }
    ASSERT_TRUE (file.replaceWithData (zipped2.getData(), zipped2.getDataSize()));
    EXPECT_FALSE (loadGzippedValueTree (file).isValid());
}

namespace
{
// A tree stream, written byte by byte as a hostile or broken file would hold it.
struct Stream
{
    juce::MemoryOutputStream out;
    // Writes UTF-8 with a closing zero byte. Like the other two writers it returns the stream, so
    // a chain of calls reads in the order of the stored fields.
    Stream& text (const char* s) { out.writeString (s); return *this; }
    // A compressed integer is one byte giving the number of value bytes, then those bytes, lowest
    // first. 5 becomes 1, 5 and 0 becomes a single 0; the top bit of the first byte marks a
    // negative number.
    Stream& count (int n) { out.writeCompressedInt (n); return *this; }
    Stream& bytes (std::initializer_list<int> values) { for (auto v : values) out.writeByte (static_cast<char> (v)); return *this; }
};

// Goes around saveGzippedValueTree on purpose: the bytes reach the disk unchecked, so a refusal
// afterwards can only come from the loader.
juce::File zippedFile (const juce::MemoryOutputStream& tree, const juce::String& name)
{
    juce::MemoryOutputStream zipped;
    {
        juce::GZIPCompressorOutputStream zip (zipped);
        zip.write (tree.getData(), tree.getDataSize());
    }
    const auto file = treeScratch().getChildFile (name);
    file.replaceWithData (zipped.getData(), zipped.getDataSize());
    return file;
}
}

TEST (CompressedTreeFile, ReadsEveryKindOfValueTheFrameworkWrites)
{
    juce::MemoryBlock binary;
    // The length is given explicitly because the data starts with a zero byte, at which a C string
    // would already end.
    binary.append ("\0\1\2", 3);
    juce::ValueTree tree ("root");
    tree.setProperty ("int", -7, nullptr)
        .setProperty ("int64", static_cast<juce::int64> (1) << 40, nullptr)
        .setProperty ("double", 0.1, nullptr)
        .setProperty ("yes", true, nullptr)
        .setProperty ("no", false, nullptr)
        .setProperty ("text", juce::String::fromUTF8 ("Caf\xC3\xA9"), nullptr)
        .setProperty ("empty", juce::String(), nullptr)
        .setProperty ("binary", binary, nullptr)
        .setProperty ("array", juce::Array<juce::var> { 1, "two", juce::Array<juce::var> { 3.5 } }, nullptr);
    // A void value is stored as length 0 with nothing after it. The hand-written streams further
    // down use the same form, a name followed by count (0), for their cheapest property.
    tree.appendChild (juce::ValueTree ("child").setProperty ("void", juce::var(), nullptr), nullptr);

    const auto file = treeScratch().getChildFile ("kinds.tessel");
    ASSERT_TRUE (saveGzippedValueTree (tree, file));
    const auto loaded = loadGzippedValueTree (file);
    ASSERT_TRUE (loaded.isValid());
    EXPECT_TRUE (loaded.isEquivalentTo (tree));
    // juce::var compares across types, so that 1 equals 1.0, and equivalence alone would not
    // notice a value that came back as another kind. The kinds are therefore asked for directly.
    EXPECT_TRUE (loaded["int64"].isInt64());
    EXPECT_TRUE (loaded["binary"].isBinaryData());
    EXPECT_EQ (loaded["array"].getArray()->getReference (2).getArray()->getReference (0), juce::var (3.5));
}

TEST (CompressedTreeFile, CraftedStreamsFailAtOnceWithBoundedMemory)
{
    // Each was read differently by the check and the framework's reader, or trusted a count:
    // the array made the reader ask for gigabytes, the empty name shifted every later byte.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += std::string ("a\0\0\1", 4);

    std::vector<std::pair<const char*, juce::MemoryBlock>> cases;
    auto add = [&cases] (const char* what, Stream& s) { cases.emplace_back (what, s.out.getMemoryBlock()); };
    Stream hugeArray, emptyName, negative, wrongSize, shortString, manyChildren;
    // The length 6 is consistent: one byte for the kind and five for the compressed count
    // 0x7fffffff. Only the count is false, as no element follows, so a check of the length alone
    // lets this pass.
    add ("array of 2^31 values", hugeArray.text ("a").count (1).text ("b").count (6).bytes ({ 7 }).count (0x7fffffff).count (0));
    add ("property without a name", emptyName.text ("a").count (2).text ("").count (5).bytes ({ 1, 1, 0, 0, 0 }).count (0));
    // The bytes 0x81, 1 are the compressed form of -1, here in the place of the property count.
    add ("negative count", negative.text ("a").bytes ({ 0x81, 1 }).count (0));
    // An integer takes five bytes, one for its kind and four for the number. The length says 7, so
    // a reader that goes by the kind and one that goes by the length continue two bytes apart.
    add ("value longer than its kind", wrongSize.text ("a").count (1).text ("b").count (7).bytes ({ 1, 1, 0, 0, 0, 0, 0 }).count (0));
    // The length 3 covers the kind byte, x and y, which leaves no room for the closing zero. A
    // reader searching for that zero would run past the value.
    add ("string without its end", shortString.text ("a").count (1).text ("b").count (3).bytes ({ 5, 'x', 'y' }).count (0));
    add ("2^31 children", manyChildren.text ("a").count (0).count (0x7fffffff).text ("b").count (0).count (0));
    cases.emplace_back ("nested 10^5 deep", juce::MemoryBlock (deep.data(), deep.size()));

    for (const auto& [what, bytes] : cases)
    {
        juce::MemoryOutputStream stream;
        stream.write (bytes.getData(), bytes.getSize());
        const auto file = zippedFile (stream, "crafted.tessel");
        // Created after the file is written, so building and compressing the stream does not count
        // towards the bound, only the load does.
        tessel::test::AllocationCounter allocations;
        EXPECT_FALSE (loadGzippedValueTree (file).isValid()) << what;
        EXPECT_LT (allocations.count(), 1000) << what;
    }
}

TEST (CompressedTreeFile, ASaveThatDoesNotFitIsReportedAndKeepsTheOldFile)
{
    const auto file = treeScratch().getChildFile ("UPB_md_lib.tessel");
    const auto old = sampleTree (3);
    ASSERT_TRUE (saveGzippedValueTree (old, file));

    // Random bits hardly compress, so the 64 KB stay far above the 4096 bytes allowed below. A
    // regular pattern could shrink enough to fit, and the save would then succeed.
    juce::MemoryBlock noise (64 * 1024);
    juce::Random (3).fillBitsRandomly (noise.getData(), noise.getSize());
    juce::ValueTree big ("MD_LIB");
    big.setProperty ("noise", noise, nullptr);
    {
        // Lives only in this block, so that the read of the old file afterwards runs without it.
        tessel::test::FileSizeLimit fullDisk (4096);
        EXPECT_FALSE (saveGzippedValueTree (big, file));
    }
    EXPECT_TRUE (loadGzippedValueTree (file).isEquivalentTo (old));
}

namespace
{
// Gives an invalid tree if the XML is missing or does not parse.
juce::ValueTree initPatch()
{
    const auto xml = juce::parseXML (juce::File (ZEN_SOURCE_DIR "/resources/Init.xml"));
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}

// An invalid result means that either the save or the load refused the tree; callers cannot tell
// which of the two it was.
juce::ValueTree loadBack (const juce::ValueTree& tree, const tessel::TreeLimits& limits)
{
    const auto file = treeScratch().getChildFile ("honest.tessel");
    return saveGzippedValueTree (tree, file, limits) ? loadGzippedValueTree (file, limits) : juce::ValueTree();
}
}

// A few kilobytes of zlib stream inflate to millions of empty trees (81 KB held 1.97
// million children and cost 700 MB before it was refused): a tree beyond what its kind of
// file can hold is refused before any node of it is built.
TEST (CompressedTreeFile, TreesBeyondWhatTheirKindHoldsAreRefusedBeforeAnyNodeIsBuilt)
{
    namespace limits = tessel::treeLimits;
    struct Case
    {
        const char* what;
        const tessel::TreeLimits& limits;
        // Fills the stream only when the loop reaches the case, so the large streams are not all
        // held in memory at the same time.
        std::function<void (Stream&)> write;
    };
    const auto flatTree = [] (const char* root, int children, int properties)
    {
        // Captures by value because the returned function runs after flatTree has returned. An
        // empty child takes four bytes, the letter, its zero, and two zero counts, so 1,970,000
        // children inflate to about 7.9 MB.
        return [=] (Stream& s)
        {
            s.text (root).count (properties);
            for (int p = 0; p < properties; ++p)
                s.text (("p" + std::to_string (p)).c_str()).count (0);
            s.count (children);
            for (int c = 0; c < children; ++c)
                s.text ("a").count (0).count (0);
        };
    };
    const auto nested = [] (int depth)
    {
        return [=] (Stream& s)
        {
            // Each level announces exactly one child, which the next round or the final Point
            // supplies. A depth of 9 puts Point nine levels below the root.
            for (int d = 0; d < depth; ++d)
                s.text ("Table").count (0).count (1);
            s.text ("Point").count (0).count (0);
        };
    };
    // `children` children of `properties` properties each, every name a new one.
    const auto manyNames = [] (const char* root, int children, int properties)
    {
        return [=] (Stream& s)
        {
            s.text (root).count (0).count (children);
            for (int c = 0; c < children; ++c)
            {
                s.text ("a").count (properties);
                // The number runs on across the children: with 100 properties each, child 2 uses
                // n200 to n299. No name repeats, and the total is children * properties, with the
                // type names of the root and the children on top.
                for (int p = 0; p < properties; ++p)
                    s.text (("n" + std::to_string (c * properties + p)).c_str()).count (0);
                s.count (0);
            }
        };
    };
    // Declared before the cases because two of them capture it by reference and read it only when
    // the loop runs them.
    const std::string longName (100000, 'x');
    const Case cases[] = {
        { "1.97 million empty children in a collection", limits::collection, flatTree ("TESSEL_COLLECTION", 1970000, 0) },
        { "20,000 mappings in a layout", limits::mappingLayout, flatTree ("MIDICC", 20000, 0) },
        { "a library entry with 300 properties", limits::library, flatTree ("Patch", 0, 300) },
        { "a table nested 9 deep", limits::table, nested (9) },
        { "a settings tree with a 100 KB name", limits::settings,
          [&longName] (Stream& s) { s.text ("user").count (1).text (longName.c_str()).count (0).count (0); } },
        // More distinct names than the kind holds (a 1.2 MB table of 524,000 took 29 s,
        // one identifier per name), each node within its own bounds.
        { "a table with too many names", limits::table, manyNames ("Table", 16, limits::table.maxNames / 16) },
        { "a collection with too many names", limits::collection, manyNames ("TESSEL_COLLECTION", 64, limits::collection.maxNames / 64) },
        { "a library with too many names", limits::library, manyNames ("MD_LIB", 64, limits::library.maxNames / 64) },
        { "settings with too many names", limits::settings, manyNames ("user", 2, limits::settings.maxNames / 2) },
        { "a mapping layout with too many names", limits::mappingLayout, manyNames ("MIDICC", 16, limits::mappingLayout.maxNames / 16) },
        { "a library entry with a name one byte too long", limits::library,
          [&longName] (Stream& s) { s.text ("Patch").count (1).text (longName.substr (0, limits::library.maxNameBytes + 1).c_str()).count (0).count (0); } },
    };

    for (const auto& test : cases)
    {
        Stream stream;
        test.write (stream);
        const auto file = zippedFile (stream.out, "beyond.tessel");
        tessel::test::AllocationCounter allocations;
        EXPECT_FALSE (loadGzippedValueTree (file, test.limits).isValid()) << test.what;
        EXPECT_LT (allocations.count(), 1000) << test.what;
    }

    // The largest each kind honestly holds still reads whole.
    juce::ValueTree collection ("TESSEL_COLLECTION");
    collection.appendChild (tessel::largestpatch::largestPatch (initPatch()), nullptr);
    // Parses the patch anew for each child, since a ValueTree is a handle to a shared node and a
    // node can have only one parent.
    for (int i = 0; i < 150; ++i)
        collection.appendChild (initPatch(), nullptr);
    EXPECT_TRUE (loadBack (collection, limits::collection).isEquivalentTo (collection));

    for (const auto& table : { tessel::largestpatch::fullWavetable (1), tessel::largestpatch::fullLFOTable (2) })
        EXPECT_TRUE (loadBack (table, limits::table).isEquivalentTo (table));

    juce::ValueTree library ("MD_LIB");
    // Makes 600,000 properties out of only 30 different names. The size comes from nodes and
    // values, while the number of distinct names stays small.
    for (int i = 0; i < 20000; ++i)
    {
        juce::ValueTree entry ("Patch");
        for (int p = 0; p < 30; ++p)
            entry.setProperty ("property" + juce::String (p), "value " + juce::String (i), nullptr);
        library.appendChild (entry, nullptr);
    }
    // Exactly maxNameBytes long, as n is one byte in UTF-8. This is the accepted side of the case
    // above whose name is one byte longer.
    library.getChild (0).setProperty (juce::String::repeatedString ("n", limits::library.maxNameBytes), "the longest name", nullptr);
    // A refused tree has no children, so the count also tells a refusal from a successful read.
    EXPECT_EQ (loadBack (library, limits::library).getNumChildren(), 20000);

    // Settings with as many patch folders as they may list, and every program-change slot.
    juce::ValueTree settings ("user"), folders ("GlobalDirectoryList"), slots ("ProgChangeSlots");
    // Fills one node up to its property limit, so a lower maxPropertiesPerNode makes this list
    // shorter too.
    for (int i = 0; i < limits::settings.maxPropertiesPerNode; ++i)
        folders.setProperty ("Dir" + juce::String (i), "/home/user/Patches " + juce::String (i), nullptr);
    for (int i = 0; i < 128; ++i)
        slots.appendChild (juce::ValueTree ("Slot" + juce::String (i)).setProperty ("assigned_patch", "Empty", nullptr), nullptr);
    juce::ValueTree browserState ("UPB_Props");
    browserState.appendChild (folders, nullptr);
    browserState.appendChild (slots, nullptr);
    settings.appendChild (browserState, nullptr);
    EXPECT_TRUE (loadBack (settings, limits::settings).isEquivalentTo (settings));
}

// The depth a kind allows is the depth of its deepest node, properties included: a node
// at exactly maxDepth keeps its properties, and one level more is refused.
TEST (CompressedTreeFile, ANodeAtTheDeepestAllowedLevelKeepsItsProperties)
{
    namespace limits = tessel::treeLimits;
    for (const auto* kind : { &limits::settings, &limits::mappingLayout, &limits::table, &limits::library, &limits::collection })
    {
        const auto chain = [] (int depth)
        {
            // Both handles refer to the same node at first. Assigning child to node below only
            // moves that handle down a level, while root keeps holding the whole chain. With depth
            // 0 the property lands on the root itself.
            juce::ValueTree root ("root"), node = root;
            for (int d = 0; d < depth; ++d)
            {
                juce::ValueTree child ("level");
                node.appendChild (child, nullptr);
                node = child;
            }
            node.setProperty ("deepest", "yes", nullptr);
            return root;
        };
        const auto deepest = chain (kind->maxDepth);
        EXPECT_TRUE (loadBack (deepest, *kind).isEquivalentTo (deepest)) << "depth " << kind->maxDepth;
        // One level more is refused by the save or by the load, and either gives an invalid tree
        // here.
        EXPECT_FALSE (loadBack (chain (kind->maxDepth + 1), *kind).isValid()) << "depth " << kind->maxDepth + 1;
    }
}

// Every writer names its kind and writes only what that kind's reader reads back: a tree
// beyond the limits was written, and the next read refused the whole file (the settings,
// a mapping layout, a table were lost at once). At each limit the tree is written and read
// back; one more is refused, and the file written before stays.
TEST (CompressedTreeFile, AWriterWritesWhatItsKindsReaderTakesUpToTheLimits)
{
    namespace kinds = tessel::treeLimits;
    const auto flat = [] (int nodes, int propertiesOnRoot)
    {
        juce::ValueTree root ("root");
        for (int p = 0; p < propertiesOnRoot; ++p)
            root.setProperty ("p" + juce::String (p), p, nullptr);
        // Starts at 1 because the root counts as a node: flat (5, 0) is a root with four children,
        // and flat (1, n) is a root alone with n properties.
        for (int c = 1; c < nodes; ++c)
            root.appendChild (juce::ValueTree ("a"), nullptr);
        return root;
    };
    const struct
    {
        const char* kind;
        const tessel::TreeLimits& limits;
    } cases[] = { { "settings", kinds::settings }, { "mapping layout", kinds::mappingLayout }, { "table", kinds::table } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        // Shared by both shapes, so the second one also replaces a file that already exists.
        const auto file = treeScratch().getChildFile ("file");
        const struct
        {
            const char* limit;
            juce::ValueTree atLimit, beyond;
        } shapes[] = {
            { "nodes", flat (c.limits.maxNodes, 0), flat (c.limits.maxNodes + 1, 0) },
            { "properties of one node", flat (1, c.limits.maxPropertiesPerNode), flat (1, c.limits.maxPropertiesPerNode + 1) },
        };
        for (const auto& shape : shapes)
        {
            SCOPED_TRACE (shape.limit);
            // Has to come before the refused save, which otherwise would have no earlier file to
            // leave intact.
            ASSERT_TRUE (saveGzippedValueTree (shape.atLimit, file, c.limits));
            EXPECT_TRUE (loadGzippedValueTree (file, c.limits).isEquivalentTo (shape.atLimit));

            // New for each shape, so a text in it can only come from this refusal.
            juce::String why;
            EXPECT_FALSE (saveGzippedValueTree (shape.beyond, file, c.limits, &why));
            EXPECT_TRUE (why.isNotEmpty());
            EXPECT_TRUE (loadGzippedValueTree (file, c.limits).isEquivalentTo (shape.atLimit)) << "the file written before is gone";
        }
    }
}
