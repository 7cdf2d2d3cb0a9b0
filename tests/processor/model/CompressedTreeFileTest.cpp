/*
 * Checks that a value tree saved to a compressed file comes back equal, and that unusable input
 * loads as an invalid tree. Each test works in a fresh folder from scratch(), and sampleTree()
 * sets the file's size through its child count. The format test rebuilds the expected bytes with
 * JUCE's own streams, while the failure tests write damaged files directly, without the save
 * function.
 */
#include "processor/model/CompressedTreeFile.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

using tessel::loadGzippedValueTree;
using tessel::saveGzippedValueTree;

namespace
{
// The folder is created before returning, so the next call finds that name taken and picks
// another: tests never share files.
juce::File scratch()
{
    auto folder = zen::test::isolatedRoot().getChildFile ("trees").getNonexistentChildFile ("t", {}, false);
    folder.createDirectory();
    return folder;
}

juce::ValueTree sampleTree (int children)
{
    juce::ValueTree tree ("user");
    // One int, double, string and bool, so the round trip passes through a different value
    // encoding for each.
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
    // These parent folders do not exist yet, so the save succeeds only if it creates the whole
    // chain.
    const auto file = scratch().getChildFile ("Tessel/Zentrova3/Data/data.tessel");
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
    const auto file = scratch().getChildFile ("format.tessel");
    const auto tree = sampleTree (2);
    ASSERT_TRUE (saveGzippedValueTree (tree, file));

    juce::MemoryBlock raw;
    ASSERT_TRUE (file.loadFileAsData (raw));
    const auto* bytes = static_cast<const juce::uint8*> (raw.getData());
    EXPECT_EQ (bytes[0], 0x78);                                 // zlib header, deflate, 32K window
    // For example 0x78 0x9c reads as 30876, which is 996 times 31.
    EXPECT_EQ (((bytes[0] << 8) | bytes[1]) % 31, 0);           // header check bits

    juce::MemoryInputStream in (raw, false);
    // Nothing is copied or owned here: in reads raw's memory directly, and false keeps inflate
    // from deleting the stack object in.
    juce::GZIPDecompressorInputStream inflate (&in, false, juce::GZIPDecompressorInputStream::zlibFormat);
    juce::MemoryBlock inflated;
    inflate.readIntoMemoryBlock (inflated);

    juce::MemoryOutputStream expected;
    tree.writeToStream (expected);
    EXPECT_EQ (inflated, expected.getMemoryBlock());

    // Byte for byte the framework compressor's stream at its default level (zlib's 6).
    juce::MemoryOutputStream zipped;
    {
        // The inner scope matters: the compressor finishes its stream when destroyed, so zipped is
        // complete only after the closing brace.
        juce::GZIPCompressorOutputStream zip (zipped, -1);
        zip.write (expected.getData(), expected.getDataSize());
    }
    EXPECT_EQ (raw, zipped.getMemoryBlock());
    EXPECT_EQ (bytes[1], 0x9c);   // FLEVEL of the default level
}

TEST (CompressedTreeFile, ShorterTreeReplacesLongerFile)
{
    const auto file = scratch().getChildFile ("shrink.tessel");
    ASSERT_TRUE (saveGzippedValueTree (sampleTree (2000), file));
    const auto longSize = file.getSize();
    const juce::ValueTree small ("small");
    ASSERT_TRUE (saveGzippedValueTree (small, file));
    // Overwriting without truncating would keep the old length. A zlib stream marks its own end,
    // so loading alone could miss the leftover tail.
    EXPECT_LT (file.getSize(), longSize / 10);
    EXPECT_TRUE (loadGzippedValueTree (file).isEquivalentTo (small));
}

TEST (CompressedTreeFile, InvalidInputsGiveAnInvalidTree)
{
    const auto folder = scratch();
    const auto text = folder.getChildFile ("text.tessel");
    const auto empty = folder.getChildFile ("empty.tessel");
    const auto garbage = folder.getChildFile ("garbage.tessel");
    ASSERT_TRUE (text.replaceWithText ("just some text, not a zlib stream"));
    ASSERT_TRUE (empty.create().wasOk());
    juce::MemoryBlock noise (4096);
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    juce::Random random (7);
    random.fillBitsRandomly (noise.getData(), noise.getSize());
    ASSERT_TRUE (garbage.replaceWithData (noise.getData(), noise.getSize()));

    for (const auto& file : { juce::File(), folder, folder.getChildFile ("missing.tessel"), text, empty, garbage })
        EXPECT_FALSE (loadGzippedValueTree (file).isValid()) << file.getFullPathName();

    EXPECT_FALSE (saveGzippedValueTree (sampleTree (1), folder)) << "a folder is never overwritten";
    EXPECT_TRUE (folder.isDirectory());
}

TEST (CompressedTreeFile, HostileCountsAreRefusedWithoutHugeAllocations)
{
    // A valid zlib stream whose tree claims two billion children.
    juce::MemoryOutputStream tree;
    // The tree format is type name, property count, properties, child count, children. This one
    // has no properties, announces 0x7ffffff0 (2147483632) children and ends after the first
    // child's type name.
    tree.writeString ("MD_LIB");
    tree.writeCompressedInt (0);
    tree.writeCompressedInt (0x7ffffff0);
    tree.writeString ("Patch");

    juce::MemoryOutputStream zipped;
    {
        juce::GZIPCompressorOutputStream zip (zipped);
        zip.write (tree.getData(), tree.getDataSize());
    }
    const auto file = scratch().getChildFile ("hostile.tessel");
    ASSERT_TRUE (file.replaceWithData (zipped.getData(), zipped.getDataSize()));
    EXPECT_FALSE (loadGzippedValueTree (file).isValid());

    // A binary property claiming a gigabyte.
    juce::MemoryOutputStream binary;
    binary.writeString ("Table");
    binary.writeCompressedInt (1);
    binary.writeString ("data");
    // A property's value is preceded by its length: 1 << 30 announces 1073741824 bytes, yet only
    // one follows.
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
