#include "model/UntrustedXml.h"
#include "model/settings/HostStateBlock.h"
#include "tests/support/FactoryData.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/XmlShapes.h"

#include <gtest/gtest.h>

namespace
{
std::unique_ptr<juce::XmlElement> parse (const std::string& text)
{
    return tessel::parseUntrustedXml (text.data(), text.size(), tessel::unlimitedXml);
}

std::string nested (int depth) { return tessel::test::nestedElements (depth); }

std::string repeatedText (const std::string& unit, size_t count)
{
    std::string text;
    text.reserve (unit.size() * count);
    for (size_t i = 0; i < count; ++i)
        text += unit;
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

//==============================================================================
// The tree the reader gives is the framework's reader's tree.

namespace
{
void expectSameTreeAsTheFramework (const std::string& text)
{
    const auto ours = parse (text);
    const auto theirs = juce::parseXML (juce::String::createStringFromData (text.data(), static_cast<int> (text.size())));
    ASSERT_NE (theirs, nullptr) << text;
    ASSERT_NE (ours, nullptr) << text;
    EXPECT_TRUE (ours->isEquivalentTo (theirs.get(), false)) << text << "\nours:   " << ours->toString()
                                                            << "\ntheirs: " << theirs->toString();
}

// A random document of the shapes outside files hold: elements, attributes whose values
// mix text and references, runs of text with line ends, comments and CDATA sections.
std::string randomDocument (juce::Random& random)
{
    const char* const names[] = { "a", "PARAM", "x:y", "b-c.d", "_9" };
    const char* const pieces[] = { "v", " ", "&amp;", "&LT;", "&gt;", "&quot;", "&apos;", "&#65;", "&#x42;", "&#1093;",
                                   "&#x1F600;", "&nbsp;", "\r\n", "\r", "\n", "\t", "\xE2\x82\xAC", "'" };
    const auto piecesOf = [&] (int count, bool inText)
    {
        std::string text;
        for (int k = 0; k < count; ++k)
        {
            const auto* piece = pieces[random.nextInt (juce::numElementsInArray (pieces))];
            text += inText || *piece != '\'' ? piece : "&apos;";
            if (inText && random.nextInt (8) == 0)
                text += random.nextBool() ? "<!-- c -->" : "<![CDATA[ <raw> & ]]>";
        }
        return text;
    };

    std::string text = random.nextBool() ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" : "";
    std::vector<const char*> open;
    int elements = 0;
    do
    {
        if (! open.empty() && (random.nextInt (3) == 0 || elements > 20))
        {
            text += std::string ("</") + open.back() + ">";
            open.pop_back();
            continue;
        }
        const auto* name = names[random.nextInt (juce::numElementsInArray (names))];
        text += std::string ("<") + name;
        for (int a = random.nextInt (4); --a >= 0;)
            text += " n" + std::to_string (a) + (random.nextBool() ? " = " : "=") + "\"" + piecesOf (random.nextInt (6), false) + "\"";
        ++elements;
        if (random.nextBool() || open.size() >= 6)
        {
            text += "/>";
        }
        else
        {
            text += ">";
            open.push_back (name);
        }
        if (! open.empty() && random.nextBool())
            text += piecesOf (random.nextInt (5), true);
    }
    while (! open.empty());
    return text;
}
}

TEST (UntrustedXml, ReadsEveryShapeAsTheFrameworksReader)
{
    const std::vector<std::string> texts {
        "<a b='1' c = \"x &amp; &#60; &#x3E; &AMP; &Quot;\"><!-- c --><![CDATA[<x>]]>t &lt;</a >",
        "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- before -->\n<!DOCTYPE plist PUBLIC \"-//X//DTD PLIST 1.0//EN\" \"x.dtd\">\n<plist/>",
        "<a>one\r\ntwo\rthree\n</a>",
        "<a v=\"x\r\ny\tz\"/>",
        "<a>  <b/> &#32; <c/>\r\n  x  </a>",
        "<a>ab<!-- c -->cd<![CDATA[]]>ef</a>",
        "<a v=\"&nbsp;&copy;\">&nbsp;</a>",
        "<a/><b/>trailing",
        "<a u=\"\xC3\x9F\">\xE6\x97\xA5\xE6\x9C\xAC &#1093;&#x1F600;</a>",
        "<a e=\"\" q='\"' r=\"'\"/>",
        "<a><b></c>x</a>",
        "<a>x<b/>y<c k=\"1\">z</c>w</a>",
        nested (tessel::maxXmlNestingDepth),
    };
    for (const auto& text : texts)
        expectSameTreeAsTheFramework (text);

    juce::Random random (20240611);
    for (int round = 0; round < 500; ++round)
        expectSameTreeAsTheFramework (randomDocument (random));

    for (const auto& file : tessel::test::shippedFactoryPatchFolder().findChildFiles (juce::File::findFiles, false, "*.xml"))
        expectSameTreeAsTheFramework (file.loadFileAsString().toStdString());

    // Names beyond ASCII are XML names in every locale (the framework's reader takes them
    // or not by the process's locale).
    const auto named = parse ("<\xC3\xA9l \xC3\xBC=\"\xC3\x9F\"/>");
    ASSERT_NE (named, nullptr);
    EXPECT_EQ (named->getTagName(), juce::String::fromUTF8 ("\xC3\xA9l"));
    EXPECT_EQ (named->getStringAttribute (juce::String::fromUTF8 ("\xC3\xBC")), juce::String::fromUTF8 ("\xC3\x9F"));
}

// Text the framework's reader takes in part, which no file of ours holds: refused whole.
TEST (UntrustedXml, RefusesWhatIsNoXmlWhereTheFrameworkReadsSomething)
{
    for (const std::string text : { "<a b=\"1\" b=\"2\"/>", "<a v=\"&#0;\"/>", "<a>&#xD800;</a>", "<a>&#1114112;</a>",
                                    "<a>&#12a;</a>", "<a v=\"&#x;\"/>" })
        EXPECT_EQ (parse (text), nullptr) << text;
}

// A read asks its stop check as it goes through a large text (a scan whose instrument
// closes must not wait for the whole file), and a check that answers true ends it with
// nothing.
TEST (UntrustedXml, AReadAsksItsStopCheckAndEndsWhenTold)
{
    const auto text = "<patch><x v=\"" + repeatedText ("&amp;", 1000000) + "\"/><y>" + repeatedText ("a&lt;", 200000)
                    + "</y>" + repeatedText ("<z/>", 200000) + "</patch>";
    int asked = 0;
    const auto read = tessel::parseUntrustedXml (text.data(), text.size(), tessel::unlimitedXml, nullptr,
                                                 [&asked] { ++asked; return false; });
    ASSERT_NE (read, nullptr);
    EXPECT_EQ (read->getChildByName ("x")->getStringAttribute ("v"), juce::String::repeatedString ("&", 1000000));
    EXPECT_GT (asked, 0);

    asked = 0;
    juce::String reason;
    EXPECT_EQ (tessel::parseUntrustedXml (text.data(), text.size(), tessel::unlimitedXml, &reason,
                                          [&asked] { return ++asked > 1; }),
               nullptr);
    EXPECT_EQ (asked, 2);
    EXPECT_EQ (reason, "stopped");
}
