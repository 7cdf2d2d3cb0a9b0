// Reading second-version patch XML into value trees, the format-version corrections and
// the mapping of old values onto positions.

#include "legacy/LegacyXml.h"
#include "legacy/XmlObjects.h"
#include "model/UntrustedXml.h"
#include "tests/support/TestEnvironment.h"
#include "testkit/LegacyFixtures.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tessel::legacy;
using namespace tessel::legacyfixtures;

namespace
{
    const Version2::ZentrovaState& oldSet()
    {
        static const Version2::ZentrovaState set;
        return set;
    }

    juce::ValueTree parse (const PatchXml& p, bool map = true)
    {
        return parseLegacyXmlText (oldSet(), patchXmlText (p), map);
    }

    juce::ValueTree parameterNamed (const juce::ValueTree& root, const std::string& identifier)
    {
        return root.getChildWithName ("patch").getChildWithProperty ("name", juce::String (identifier));
    }

    juce::var valueOf (const juce::ValueTree& root, const std::string& identifier)
    {
        return parameterNamed (root, identifier)["value"];
    }

    PatchXml onePatch (const std::string& version, const std::string& identifier, const std::string& text)
    {
        PatchXml p;
        p.version = version;
        p.parameters = { { identifier, text } };
        return p;
    }
}

TEST (LegacyXml, FormatVersionNumbers)
{
    const std::vector<std::pair<const char*, int>> cases {
        { "2.1.392", 392 }, { "1.0.285M", 285 }, { "2.3.608M", 608 }, { "2.3.609", 609 }, { "", 0 },
        { "612", 612 }, { "2.3.", 0 }, { "2.3.x12", 0 }, { "2.3.12x", 12 }, { "2.3.-5", -5 }, { "2.3. 7", 0 },
        { "2.3.400MM", 400 }, { "2.3.99999999999", 2147483647 },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (legacyFormatVersion (text), expected) << text;
}

TEST (LegacyXml, VersionThresholds)
{
    struct Case
    {
        const char* identifier;
        const char* text;
        int firstVersionWithoutCorrection;
        double correctedPosition;   // just below the threshold
        double plainPosition;       // at the threshold
    };

    const std::vector<Case> cases {
        // stored 100 times too large, rewritten as "%f" of a hundredth: 50 -> "0.500000"
        { "Controller1Amount", "50", 392, 0.5025, 0.75 },
        // a number between the old spreads 0, 1.8 and 6.5 becomes the nearest choice
        { "GlideSpread", "0.89", 374, 0.0, 0.0 },
        { "GlideSpread", "0.9", 374, 0.5, 0.0 },
        { "GlideSpread", "4.15", 374, 1.0, 0.0 },
        // "1", "1+2" and anything else become the mix texts 0, 50 and 100
        { "LFOtoPitchSource", "1+2", 290, 0.5, 0.01 },
        { "LFOtoFilterSource", "1", 290, 0.0, 0.01 },
        { "LFOtoFilterSource", "2", 290, 1.0, 0.02 },
        // unison "Poly A" is four voices; "Poly B ..." keeps its count
        { "UnisonMode", "Poly A", 609, 0.5, 0.0 },
        { "UnisonMode", "Poly B 3Vc", 609, 3.0 / 8.0, 0.0 },
        { "UnisonMode", "xPoly B 6Vc", 609, 0.0, 0.0 },   // "Poly" + "B 6Vc" is no choice
        // the auxiliary amounts covered a fourteenth of today's range around the centre
        { "AuxModAmount", "20", 285, 0.6 / 14.0 + 0.5, 0.6 },
        { "AuxModEnvelope", "-100", 285, 0.5, 0.0 },
        { "AuxModWheel", "100", 285, 1.0 / 14.0 + 0.5, 1.0 },
    };

    for (const auto& c : cases)
    {
        for (const bool below : { true, false })
        {
            const int version = below ? c.firstVersionWithoutCorrection - 1 : c.firstVersionWithoutCorrection;
            SCOPED_TRACE (std::string (c.identifier) + " \"" + c.text + "\" at " + std::to_string (version));
            const auto tree = parse (onePatch ("2.0." + std::to_string (version), c.identifier, c.text));
            ASSERT_TRUE (tree.isValid());
            EXPECT_NEAR (double (valueOf (tree, c.identifier)), below ? c.correctedPosition : c.plainPosition, 1e-6);
        }
    }

    // "Controller2Amount" never had the fault.
    EXPECT_NEAR (double (valueOf (parse (onePatch ("1.0.100", "Controller2Amount", "50")), "Controller2Amount")), 0.75, 1e-7);
}

TEST (LegacyXml, PatchWithoutVersionGetsEveryCorrection)
{
    PatchXml p;
    p.version = "";
    p.parameters = { { "Controller1Amount", "50" }, { "GlideSpread", "2.0" }, { "LFOtoPitchSource", "1" },
                     { "UnisonMode", "Poly A" }, { "AuxModWheel", "0" } };
    const auto tree = parse (p);
    ASSERT_TRUE (tree.isValid());
    EXPECT_NEAR (double (valueOf (tree, "Controller1Amount")), 0.5025, 1e-6);
    EXPECT_EQ (double (valueOf (tree, "GlideSpread")), 0.5);
    EXPECT_EQ (double (valueOf (tree, "LFOtoPitchSource")), 0.0);
    EXPECT_EQ (double (valueOf (tree, "UnisonMode")), 0.5);
    EXPECT_NEAR (double (valueOf (tree, "AuxModWheel")), 0.5 / 14.0 + 0.5, 1e-6);

    // 2.3.608M still needs the unison correction; 2.3.609 does not.
    EXPECT_EQ (double (valueOf (parse (onePatch ("2.3.608M", "UnisonMode", "Poly A")), "UnisonMode")), 0.5);
    EXPECT_EQ (double (valueOf (parse (onePatch ("2.3.609", "UnisonMode", "Poly A")), "UnisonMode")), 0.0);
}

TEST (LegacyXml, TreeShapeAndMapping)
{
    PatchXml p;
    p.version = "2.3.612";
    p.name = "Bright & \"Wide\"";
    p.parameters = { { "FilterType", "Hi Pass" }, { "W1Hr07", "255" }, { "NotAnOldParameter", "some text" }, { "OscMix", "25" } };
    p.chords = "    <chords><key note=\"60\" velocity=\"100\" aftertouch=\"0\"/></chords>\n";

    // Without mapping the tree is the XML as it stands: texts, chords inside "patch".
    const auto raw = parse (p, false);
    ASSERT_TRUE (raw.isValid());
    EXPECT_TRUE (raw.hasType ("zentrova"));
    EXPECT_EQ (raw["version"].toString(), "2.3.612");
    const auto rawPatch = raw.getChildWithName ("patch");
    EXPECT_EQ (rawPatch["name"].toString(), "Bright & \"Wide\"");
    ASSERT_EQ (rawPatch.getNumChildren(), 5);
    EXPECT_EQ (valueOf (raw, "FilterType").toString(), "Hi Pass");
    EXPECT_EQ (valueOf (raw, "W1Hr07").toString(), "255");
    EXPECT_TRUE (rawPatch.getChild (4).hasType ("chords"));

    // With mapping every known parameter becomes a position exactly once; unknown ones
    // keep their text; the chords move to the root.
    const auto mapped = parse (p);
    ASSERT_TRUE (mapped.isValid());
    const auto patch = mapped.getChildWithName ("patch");
    ASSERT_EQ (patch.getNumChildren(), 4);
    EXPECT_TRUE (valueOf (mapped, "FilterType").isDouble());
    EXPECT_DOUBLE_EQ (double (valueOf (mapped, "FilterType")), double (2.0f / 8.0f));
    EXPECT_DOUBLE_EQ (double (valueOf (mapped, "W1Hr07")), 1.0);
    EXPECT_EQ (valueOf (mapped, "NotAnOldParameter").toString(), "some text");
    EXPECT_DOUBLE_EQ (double (valueOf (mapped, "OscMix")), 0.25);

    ASSERT_EQ (mapped.getNumChildren(), 2);
    EXPECT_TRUE (mapped.getChild (0).hasType ("chords"));   // moved one place forward, before "patch"
    EXPECT_TRUE (mapped.getChild (1).hasType ("patch"));
    EXPECT_EQ (int (mapped.getChild (0).getChild (0)["note"]), 60);
}

TEST (LegacyXml, ChordsGoBeforeTheRootsLastChild)
{
    const std::string text = "<zentrova version=\"2.3.700\"><patch name=\"p\">"
                             "<parameter name=\"OscMix\" value=\"10\"/><chords a=\"1\"/><parameter name=\"NoiseMix\" value=\"20\"/>"
                             "<chords a=\"2\"/></patch><extra/></zentrova>";
    const auto tree = parseLegacyXmlText (oldSet(), text, true);
    ASSERT_TRUE (tree.isValid());

    juce::StringArray order;
    for (const auto& child : tree)
        order.add (child.getType().toString() + child["a"].toString());
    EXPECT_EQ (order.joinIntoString (","), "patch,chords1,chords2,extra");

    const auto patch = tree.getChildWithName ("patch");
    EXPECT_EQ (patch.getNumChildren(), 2);
    EXPECT_DOUBLE_EQ (double (valueOf (tree, "OscMix")), double (0.1f));
    EXPECT_DOUBLE_EQ (double (valueOf (tree, "NoiseMix")), double (0.2f));
}

TEST (LegacyXml, MarkupTheFrameworkReaderCannotTake)
{
    // A processing instruction followed by text inside an element, and bytes that are not
    // UTF-8, still give a tree; names in a single-byte code page come out as Latin-1.
    const std::string text = "<zentrova version=\"2.3.700\"><patch name=\"Caf\xE9 \xFF\xA1&amp;#x\xF0\">"
                             "<?xml version=\"1.0\"?>text<parameter name=\"OscMix\" value=\"75\"/>"
                             "<?pi?>more<!-- note --><![CDATA[<raw>]]></patch></zentrova>";
    const auto tree = parseLegacyXmlText (oldSet(), text, true);
    ASSERT_TRUE (tree.isValid());

    const auto patch = tree.getChildWithName ("patch");
    EXPECT_EQ (patch["name"].toString(), juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xc3\xbf\xc2\xa1&#x\xc3\xb0")));
    ASSERT_EQ (patch.getNumChildren(), 1);
    EXPECT_DOUBLE_EQ (double (valueOf (tree, "OscMix")), 0.75);

    // Well-formed UTF-8 passes unchanged, malformed sequences byte by byte as Latin-1.
    EXPECT_EQ (xml::asValidUtf8 ("\xE2\x82\xAC \xF0\x9F\x8E\xB9"), "\xE2\x82\xAC \xF0\x9F\x8E\xB9");
    EXPECT_EQ (xml::asValidUtf8 ("\xE2\x82"), "\xC3\xA2\xC2\x82");
    EXPECT_EQ (xml::asValidUtf8 ("\xC0\x80"), "\xC3\x80\xC2\x80");
    EXPECT_EQ (xml::asValidUtf8 ("\xED\xA0\x80"), "\xC3\xAD\xC2\xA0\xC2\x80");
}

TEST (LegacyXml, TextsThatDoNotConvert)
{
    const std::vector<std::pair<const char*, std::string>> cases {
        { "empty text", "" },
        { "not XML", "plain words" },
        { "unclosed element", "<zentrova><patch>" },
        { "no zentrova element", "<zentrov><patch/></zentrov>" },
        { "zentrova only below the first element", "<root><zentrova/></root>" },
        { "nesting beyond the parser bounds", std::string (4000, '<') + "zentrova>" },
    };
    for (const auto& [what, text] : cases)
        EXPECT_FALSE (parseLegacyXmlText (oldSet(), text, true).isValid()) << what;

    // A later top-level "zentrova" is still found; a missing "patch" leaves the tree as it is.
    const auto second = parseLegacyXmlText (oldSet(), "<other/><zentrova version=\"1\"/>", true);
    ASSERT_TRUE (second.isValid());
    EXPECT_EQ (second.getNumChildren(), 0);
}

TEST (LegacyXml, HostileMarkupIsRefusedWithoutCrashing)
{
    // Nesting right at the depth bound still parses; beyond it, and with far too many
    // attributes, the text is refused before the parser recurses or stalls.
    auto nested = [] (std::size_t depth) {
        std::string text = "<zentrova><patch>";
        for (std::size_t i = 2; i < depth; ++i)
            text += "<a>";
        for (std::size_t i = 2; i < depth; ++i)
            text += "</a>";
        return text + "</patch></zentrova>";
    };
    EXPECT_TRUE (parseLegacyXmlText (oldSet(), nested (tessel::maxXmlNestingDepth), true).isValid());
    EXPECT_FALSE (parseLegacyXmlText (oldSet(), nested (tessel::maxXmlNestingDepth + 1), true).isValid());
    EXPECT_FALSE (parseLegacyXmlText (oldSet(), nested (100000), true).isValid());

    // A document type with definitions of its own never reaches the parser.
    EXPECT_FALSE (parseLegacyXmlText (oldSet(), "<!DOCTYPE zentrova [<!ENTITY a \"&a;\">]>"
                                                "<zentrova><patch name=\"&a;\"/></zentrova>", true).isValid());

    std::string attributes = "<zentrova><patch";
    for (std::size_t i = 0; i <= xml::maxEqualsSigns; ++i)
        attributes += " a" + std::to_string (i) + "='1'";
    EXPECT_FALSE (parseLegacyXmlText (oldSet(), attributes + "/></zentrova>", true).isValid());

    // A tiny zlib stream that inflates to gigabytes is cut off at the text bound.
    PatchDataBuffer bomb;
    const auto compressed = zlibCompressed (std::string (xml::maxTextBytes + 1, ' ') + patchXmlText ({}));
    ASSERT_TRUE (bomb.allocate (compressed.size()));
    std::copy (compressed.begin(), compressed.end(), bomb.data());
    EXPECT_EQ (bomb.inflateToString (xml::maxTextBytes), "");
    EXPECT_FALSE (parseLegacyXml (oldSet(), bomb, true).isValid());
}

TEST (LegacyXml, ReadingFiles)
{
    const auto folder = tessel::test::isolatedRoot().getChildFile ("legacy-xml");
    PatchXml p;
    p.parameters = { { "FilterFreq", "160" }, { "LFO1Sync", "Midi-RT 3 br" } };
    const auto chunk = compressedPatch (p);

    const auto fxp = folder.getChildFile ("Patch.fxp");
    const auto aupreset = folder.getChildFile ("Patch.aupreset");
    const auto notZlib = folder.getChildFile ("NotZlib.fxp");
    const auto version1 = folder.getChildFile ("Version1.fxp");
    ASSERT_TRUE (writeFile (fxp, fxpWithChunk ({ {}, chunk })));
    ASSERT_TRUE (writeFile (aupreset, bytesOf (auPresetText (auPresetEntries (base64 (chunk, 60))))));
    ASSERT_TRUE (writeFile (notZlib, fxpWithChunk ({ {}, bytesOf (patchXmlText (p)) })));
    ASSERT_TRUE (writeFile (version1, fxpVersion1 ({})));

    for (const auto& file : { fxp, aupreset })
    {
        SCOPED_TRACE (file.getFileName());
        const auto tree = readLegacyPatch (oldSet(), file, true);
        ASSERT_TRUE (tree.isValid());
        EXPECT_NEAR (double (valueOf (tree, "FilterFreq")), 1.0 / 3.0, 1e-6);
        EXPECT_NEAR (double (valueOf (tree, "LFO1Sync")), 0.9, 1e-7);
        EXPECT_EQ (valueOf (readLegacyPatch (oldSet(), file, false), "LFO1Sync").toString(), "Midi-RT 3 br");
    }

    // A chunk that is not a zlib stream decodes to nothing; first-version files are skipped.
    EXPECT_FALSE (readLegacyPatch (oldSet(), notZlib, true).isValid());
    EXPECT_FALSE (readLegacyPatch (oldSet(), version1, true).isValid());
    EXPECT_FALSE (readLegacyPatch (oldSet(), folder.getChildFile ("missing.fxp"), true).isValid());
    EXPECT_FALSE (readLegacyPatch (oldSet(), juce::File(), true).isValid());

    // Conversion happens in memory: nothing is left beside the files or in a temporary folder.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 4);
}

TEST (LegacyXml, ConversionsRunSideBySide)
{
    // Each conversion keeps its text to itself, so two import jobs at once never see each
    // other's patches.
    auto convertMany = [] (const std::string& name, bool& allRight) {
        PatchXml p;
        p.name = name;
        const auto text = patchXmlText (p);
        for (int i = 0; i < 200; ++i)
        {
            const auto tree = parseLegacyXmlText (oldSet(), text, true);
            if (tree.getChildWithName ("patch")["name"].toString().toStdString() != name)
                allRight = false;
        }
    };

    bool firstRight = true, secondRight = true;
    std::thread first (convertMany, "First", std::ref (firstRight));
    std::thread second (convertMany, "Second", std::ref (secondRight));
    first.join();
    second.join();
    EXPECT_TRUE (firstRight);
    EXPECT_TRUE (secondRight);
}
