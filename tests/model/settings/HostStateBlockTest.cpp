/*
 * Checks the block in which a host keeps the instance's state: four magic bytes, a four-byte
 * little-endian length, XML text on a single line and an ending zero. The good path writes an
 * element and reads it back, while damaged blocks are put together by hand. The reader answers a
 * block it refuses with a null pointer, and the writer answers a state it refuses with false. Both
 * take limits, and the last test checks that they agree on the largest text.
 */
#include "model/settings/HostStateBlock.h"
#include "patches/patchfile/PatchFile.h"

#include <gtest/gtest.h>

using tessel::settings::readHostStateBlock;
using tessel::settings::writeHostStateBlock;

namespace
{
// The length is passed apart from the text, so a case can state a wrong one. writeInt stores the
// low byte first, which turns 0x21324356 into the characters VC2!.
juce::MemoryBlock blockWith (juce::uint32 magic, juce::int32 length, const juce::MemoryBlock& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (static_cast<int> (magic));
    out.writeInt (length);
    out.write (text.getData(), text.getSize());
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock textBlock (const char* text) { return juce::MemoryBlock (text, std::strlen (text)); }
}

TEST (HostStateBlock, MagicLengthSingleLineTextAndTrailingZero)
{
    juce::XmlElement root ("STATE");
    // The umlaut takes two bytes in UTF-8, so the length has to count bytes, not characters.
    root.createNewChildElement ("metadata")->setAttribute ("name", juce::String::fromUTF8 ("Bäss"));
    root.createNewChildElement ("parameter_data");

    juce::MemoryBlock block;
    ASSERT_TRUE (writeHostStateBlock (root, block, tessel::unlimitedXml));
    const auto* bytes = static_cast<const char*> (block.getData());

    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::String (bytes, 4), "VC2!");
    // The 9 is the magic (4), the length (4) and the ending zero (1).
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = juce::String::fromUTF8 (bytes + 8, static_cast<int> (block.getSize() - 9));
    EXPECT_FALSE (text.containsChar ('\n'));
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <STATE>")) << text;

    const auto read = readHostStateBlock (block.getData(), static_cast<int> (block.getSize()), tessel::unlimitedXml);
    ASSERT_NE (read, nullptr);
    // With false, the order of the attributes has to match too.
    EXPECT_TRUE (read->isEquivalentTo (&root, false));
}

TEST (HostStateBlock, BlocksThatFailTheChecksReadAsNothing)
{
    const auto xml = textBlock ("<STATE/>");
    // Both arrays begin with a complete element, so it is the bytes after it that must cause the
    // refusal.
    const juce::uint8 notUtf8[] = { '<', 'S', '/', '>', 0xFF, 0xFE };
    const juce::uint8 cutSequence[] = { '<', 'S', '/', '>', 0xE2 };   // a three-byte sequence's first byte

    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
    };
    // The cut to 13 bytes keeps the 8-byte header and 5 bytes of text but drops the ending zero,
    // so the buffer itself stops inside the character.
    const Case cases[] = {
        { "wrong magic", blockWith (0x21324357, 8, xml) },
        { "length 0", blockWith (0x21324356, 0, xml) },
        { "negative length", blockWith (0x21324356, std::numeric_limits<juce::int32>::min(), xml) },
        { "not XML", blockWith (0x21324356, 9, textBlock ("STATE a=1")) },
        { "not UTF-8", blockWith (0x21324356, 6, juce::MemoryBlock (notUtf8, sizeof (notUtf8))) },
        { "cut inside a character", [&] { auto b = blockWith (0x21324356, 5, juce::MemoryBlock (cutSequence, sizeof (cutSequence))); b.setSize (13); return b; }() },
        { "header only", [&] { auto b = blockWith (0x21324356, 8, xml); b.setSize (8); return b; }() },
    };

    for (const auto& c : cases)
        EXPECT_EQ (readHostStateBlock (c.block.getData(), static_cast<int> (c.block.getSize()), tessel::unlimitedXml), nullptr) << c.name;

    EXPECT_EQ (readHostStateBlock (nullptr, 100, tessel::unlimitedXml), nullptr);
}

TEST (HostStateBlock, ALengthPastTheEndIsCutToTheBytesPresent)
{
    // The text has 14 bytes, so with the ending zero just 15 follow the header, far fewer than the
    // length states.
    const auto block = blockWith (0x21324356, 100000, textBlock ("<STATE x=\"1\"/>"));
    const auto read = readHostStateBlock (block.getData(), static_cast<int> (block.getSize()), tessel::unlimitedXml);
    ASSERT_NE (read, nullptr);
    EXPECT_EQ (read->getIntAttribute ("x"), 1);
}

// The instance's state is read within a patch file's limits. A state of exactly the
// largest text was refused when its block's length counted the zero after the text (the
// framework reads such blocks); and the writer gave hosts states beyond the limits, which
// the reader then refused, so the project reopened without the instance's sound. At the
// cap both read; one byte more is never written.
TEST (HostStateBlock, WritesOnlyWhatItsReaderTakesAndReadsUpToTheCap)
{
    const auto& limits = tessel::upb::patchFileLimits;
    // Measures the text with an empty attribute, then adds one n for each byte still missing. An n
    // takes one byte and needs no escaping, so the text gets exactly the size asked for.
    const auto stateOfTextSize = [] (juce::int64 size)
    {
        juce::XmlElement root ("STATE");
        juce::MemoryBlock probe;
        root.setAttribute ("notes", juce::String());
        writeHostStateBlock (root, probe, tessel::unlimitedXml);
        root.setAttribute ("notes", juce::String::repeatedString ("n", (int) (size - (juce::int64) (probe.getSize() - 9))));
        return root;
    };

    const auto atCap = stateOfTextSize (limits.maxBytes);
    juce::MemoryBlock block;
    ASSERT_TRUE (writeHostStateBlock (atCap, block, limits));
    ASSERT_EQ ((juce::int64) block.getSize(), limits.maxBytes + 9);
    const auto read = readHostStateBlock (block.getData(), (int) block.getSize(), limits);
    ASSERT_NE (read, nullptr);
    EXPECT_EQ (read->getStringAttribute ("notes").length(), atCap.getStringAttribute ("notes").length());

    auto zeroCounted = block;
    // The size less the 8-byte header is maxBytes + 1: one above the cap, though the text itself
    // is within it.
    const auto length = (juce::uint32) block.getSize() - 8;
    zeroCounted.copyFrom (&length, 4, 4);
    EXPECT_NE (readHostStateBlock (zeroCounted.getData(), (int) zeroCounted.getSize(), limits), nullptr)
        << "a length that counts the ending zero";

    const auto overCap = stateOfTextSize (limits.maxBytes + 1);
    EXPECT_FALSE (writeHostStateBlock (overCap, block, limits));
    // The block still held the state at the cap; a refused write empties it instead of leaving the
    // old contents.
    EXPECT_EQ (block.getSize(), 0u);
    // Written without limits, to give the reader a block that its own check has to refuse.
    ASSERT_TRUE (writeHostStateBlock (overCap, block, tessel::unlimitedXml));
    EXPECT_EQ (readHostStateBlock (block.getData(), (int) block.getSize(), limits), nullptr);
}
