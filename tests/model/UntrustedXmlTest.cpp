#include "model/UntrustedXml.h"
#include "model/settings/HostStateBlock.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
std::unique_ptr<juce::XmlElement> parse (const std::string& text)
{
    return tessel::parseUntrustedXml (text.data(), text.size(), tessel::unlimitedXml);
}

std::string nested (int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}

// A host state block as a host hands it back.
void writeBlock (const std::string& text, juce::MemoryBlock& block)
{
    juce::MemoryOutputStream out (block, false);
    out.writeInt (static_cast<int> (tessel::settings::hostStateMagic));
    out.writeInt (static_cast<int> (text.size()));
    out.write (text.data(), text.size());
    out.writeByte (0);
}

// A 100-byte patch whose name expands a self-referencing entity without end.
const std::string selfReferencingEntity =
    "<?xml version=\"1.0\"?><!DOCTYPE patch [<!ENTITY a \"&a;\">]><patch><metadata name=\"&a;\"/></patch>";
}

TEST (UntrustedXml, ReadsWhatTheProductWrites)
{
    const auto xml = parse ("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                            "<patch><metadata name=\"Caf\xC3\xA9\"/></patch>");
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByName ("metadata")->getStringAttribute ("name"), juce::String::fromUTF8 ("Caf\xC3\xA9"));
}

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
    const auto folder = tessel::test::isolatedRoot().getChildFile ("xml");
    folder.createDirectory();
    const auto file = folder.getChildFile ("big.xml");
    ASSERT_TRUE (file.replaceWithText ("<patch>" + juce::String::repeatedString ("<x/>", 1000) + "</patch>"));
    auto cap = tessel::unlimitedXml;
    cap.maxBytes = 1 << 20;
    EXPECT_NE (tessel::parseUntrustedXmlFile (file, cap), nullptr);
    cap.maxBytes = 100;
    EXPECT_EQ (tessel::parseUntrustedXmlFile (file, cap), nullptr);
    cap.maxBytes = 1 << 20;
    EXPECT_EQ (tessel::parseUntrustedXmlFile (folder.getChildFile ("missing.xml"), cap), nullptr);
    EXPECT_EQ (tessel::parseUntrustedXmlFile (folder, cap), nullptr);
}

TEST (UntrustedXml, HostileNestingAndEntitiesNeverReachTheParser)
{
    // Each of these overflowed the stack: 10^5 levels, and an entity defined by itself.
    for (const auto& text : { nested (100000), selfReferencingEntity })
    {
        EXPECT_EQ (parse (text), nullptr);
        EXPECT_FALSE (tessel::checkUntrustedXmlText (text).wasAccepted());

        juce::MemoryBlock block;
        writeBlock (text, block);
        EXPECT_EQ (tessel::settings::readHostStateBlock (block.getData(), static_cast<int> (block.getSize()), tessel::unlimitedXml), nullptr);
    }

    EXPECT_NE (parse (nested (tessel::maxXmlNestingDepth)), nullptr);
    EXPECT_EQ (parse (nested (tessel::maxXmlNestingDepth + 1)), nullptr);
}

TEST (UntrustedXml, ShapesAcceptedAndRefused)
{
    const std::vector<std::pair<std::string, bool>> cases {
        { "<a b='1' c = \"x &amp; &#60; &#x3E;\"><!-- c --><![CDATA[<x>]]>t &lt;</a >", true },
        { "<?xml version=\"1.0\"?>\n<!DOCTYPE plist PUBLIC \"-//X//DTD PLIST 1.0//EN\" \"http://x/y.dtd\">\n<plist/>", true },
        { "<a:b_c.d-1 x:y=\"\"/>", true },
        { "<!DOCTYPE a [<!ENTITY e \"x\">]><a/>", false },               // definitions of its own
        { "<!DOCTYPE a SYSTEM \"file:///etc/passwd\" [ ]><a/>", false },
        { "<a/><!DOCTYPE a><b/>", false },                               // after the root
        { "<a><!ENTITY e \"x\"></a>", false },
        { "<a>&<b><b></b></b>;</a>", false },                            // markup as an entity name
        { "<a b=\"&<c>;\"/>", false },
        { "<a b=c/>", false },                                           // unquoted value
        { "<a b=\"<\"/>", false },
        { "<a>", false },
        { "</a>", false },
        { "< a/>", false },
        { "<1a/>", false },
        { "<a><?pi?></a>", false },
        { "<a><!-- unterminated </a>", false },
    };
    for (const auto& [text, accepted] : cases)
        EXPECT_EQ (tessel::checkUntrustedXmlText (text).wasAccepted(), accepted) << text;

    // The document type that property lists carry is blanked before any parser sees it.
    const auto plist = tessel::checkUntrustedXmlText ("<!DOCTYPE plist SYSTEM \"x.dtd\"><plist/>");
    ASSERT_TRUE (plist.wasAccepted());
    EXPECT_EQ (plist.text, std::string (31, ' ') + "<plist/>");

    // Instructions only where the caller's parser takes them, and only plain ones.
    using tessel::XmlInstructions;
    EXPECT_TRUE (tessel::checkUntrustedXmlText ("<a><?pi x?></a>", XmlInstructions::accept).wasAccepted());
    EXPECT_FALSE (tessel::checkUntrustedXmlText ("<a><?pi > <b>?></a>", XmlInstructions::accept).wasAccepted());
}
