/*
 * Checks which XML the parser accepts, from memory through parse() and from disk through the file
 * variant. Refusal shows as a null pointer in both, so callers have one result to test.
 */
#include "processor/model/UntrustedXml.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
std::unique_ptr<juce::XmlElement> parse (const std::string& text)
{
    return tessel::parseUntrustedXml (text.data(), text.size());
}
}

TEST (UntrustedXml, ReadsWhatTheProductWrites)
{
    // Starts with a UTF-8 byte order mark and has a declaration and CRLF, all of which must be
    // skipped before the root.
    const auto xml = parse ("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                            "<patch><metadata name=\"Caf\xC3\xA9\"/></patch>");
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByName ("metadata")->getStringAttribute ("name"), juce::String::fromUTF8 ("Caf\xC3\xA9"));
}

// The third text stops after two bytes of a three-byte sequence; the fourth holds 0xFF, which
// never occurs in UTF-8.
TEST (UntrustedXml, RefusesTextTheFrameworkReaderMishandles)
{
    // Each of these hangs the framework's reader or makes it read past the text.
    const std::vector<std::string> hostile {
        "<a><?pi?>text</a>",
        "<?xml version=\"1.0\"?><patch><?x?>y</patch>",
        std::string ("<patch name=\"\xE2\x82") ,              // cut inside a multi-byte sequence
        std::string ("<patch name=\"\xFF\xFE\"/>"),            // not UTF-8 at all
    };
    for (const auto& text : hostile)
        EXPECT_EQ (parse (text), nullptr) << text;
}

TEST (UntrustedXml, FilesAreBoundedAndMissingOnesGiveNothing)
{
    const auto folder = zen::test::isolatedRoot().getChildFile ("xml");
    folder.createDirectory();
    const auto file = folder.getChildFile ("big.xml");
    ASSERT_TRUE (file.replaceWithText ("<patch>" + juce::String::repeatedString ("<x/>", 1000) + "</patch>"));
    EXPECT_NE (tessel::parseUntrustedXmlFile (file), nullptr);
    // The file is 7 + 1000 * 4 + 8 = 4015 bytes. It was accepted just above, so the limit of 100
    // alone causes this refusal.
    EXPECT_EQ (tessel::parseUntrustedXmlFile (file, 100), nullptr);
    EXPECT_EQ (tessel::parseUntrustedXmlFile (folder.getChildFile ("missing.xml")), nullptr);
    EXPECT_EQ (tessel::parseUntrustedXmlFile (folder), nullptr);
}
