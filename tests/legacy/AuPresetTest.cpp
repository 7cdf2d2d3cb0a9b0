// The property-list walk of ".aupreset" files, their base64 data and the first version's
// Audio Unit payload.

#include "legacy/AuPresetPlist.h"
#include "legacy/PatchFileHandler.h"
#include "legacy/Version1Patch.h"
#include "testkit/LegacyFixtures.h"

#include <gtest/gtest.h>

using namespace tessel::legacy;
using namespace tessel::legacyfixtures;

namespace
{
    int readAuPresetText (const std::string& text, PatchDataBuffer& buffer)
    {
        juce::MemoryInputStream stream (text.data(), text.size(), false);
        return PatchFileHandler().readAuPreset (stream, buffer);
    }

    Bytes payloadOf (const PatchDataBuffer& buffer) { return Bytes (buffer.data(), buffer.data() + buffer.size()); }

    const Bytes sample { 'Z', 'e', 'n', 't', 'r', 'o', 'v', 'a', 0, 1, 2, 0xFF, 0x80, 0x7F };
}

TEST (AuPreset, KeyOrders)
{
    const auto data = PlistEntry { "data", "data", base64 (sample) };
    const auto manufacturer = plistInteger ("manufacturer", "VST ");
    const auto subtype = plistInteger ("subtype", "zen2");
    const auto type = plistInteger ("type", "aumu");
    const auto other = PlistEntry { "name", "string", "x" };

    struct Case
    {
        const char* what;
        std::vector<PlistEntry> entries;
        int expectedCode;
        Bytes expectedPayload;
    };

    const std::vector<Case> cases {
        { "data first, as the old products wrote", { data, manufacturer, subtype, type }, 3, sample },
        { "data between identity keys", { type, data, other, subtype, manufacturer }, 3, sample },
        // The walk stops at the third identity key, so a later "data" is never read.
        { "data after the three identity keys", { manufacturer, subtype, type, data }, 3, {} },
        { "data key whose value is not data", { { "data", "string", "QUJD" }, manufacturer, subtype, type }, -1, {} },
        { "data key without a value element", { manufacturer, subtype, type, { "data", "", "" } }, 3, {} },
        { "identity key with a string value", { data, { "manufacturer", "string", "VST " }, subtype, type }, -1, {} },
        { "key without a value at the end", { data, manufacturer, subtype, { "type", "", "" } }, -1, {} },
        { "an identity key twice", { data, manufacturer, manufacturer, type }, 3, sample },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PatchDataBuffer buffer;
        EXPECT_EQ (readAuPresetText (auPresetText (c.entries), buffer), c.expectedCode);
        if (c.expectedCode == 3)
        {
            EXPECT_EQ (payloadOf (buffer), c.expectedPayload);
        }
    }
}

TEST (AuPreset, MultiLineDataDecodesWhole)
{
    Bytes data (700);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = std::uint8_t (i * 7);

    // TinyXML folds the line breaks and tabs of element text into spaces, which the
    // decoder skips; carriage returns fold the same way once the file text is read.
    for (const std::string lineBreak : { "\n\t", "\r\n\t\t", "\n", "  \n  " })
    {
        SCOPED_TRACE (juce::String (lineBreak).replace ("\n", "\\n").replace ("\r", "\\r").replace ("\t", "\\t"));
        PatchDataBuffer buffer;
        ASSERT_EQ (readAuPresetText (auPresetText (auPresetEntries (base64 (data, 68, lineBreak))), buffer), 3);
        EXPECT_EQ (payloadOf (buffer), data);
    }
}

TEST (AuPreset, Base64Groups)
{
    struct Case
    {
        const char* text;
        Bytes expected;
    };

    const std::vector<Case> cases {
        { "QUJD", { 'A', 'B', 'C' } },
        { "QUJDRA", { 'A', 'B', 'C', 'D' } },              // final group of two: one byte
        { "QUJDREU", { 'A', 'B', 'C', 'D', 'E' } },        // final group of three: two bytes
        { "QUJDRA==", { 'A', 'B', 'C', 'D' } },            // two and "=": one byte
        { "QU JD", { 'A', 'B', 'C' } },                    // a space changes nothing
        { "QUJD\nREVG", { 'A', 'B', 'C' } },               // a line break ends the decoding
        { "QUJD\tREVG", { 'A', 'B', 'C' } },               // so does a tab
        { "QUJD*REVG", { 'A', 'B', 'C' } },                // and any foreign character
        { "QUJDR", { 'A', 'B', 'C' } },                    // a lone final character gives nothing
        { "+/+/", { 0xFB, 0xFF, 0xBF } },
        { "", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        std::uint8_t out[16] {};
        const auto n = decodeBase64 (c.text, out, sizeof (out));
        EXPECT_EQ (Bytes (out, out + n), c.expected);
    }

    // The decoder never writes past the capacity it is given.
    std::uint8_t small[2] { 0, 0 };
    EXPECT_EQ (decodeBase64 ("QUJDREVG", small, sizeof (small)), 2u);
    EXPECT_EQ (small[1], 'B');
}

TEST (AuPreset, FirstVersionPayloadBecomesABankImageUnclamped)
{
    auto programs = version1Bank();
    programs[0].values[0] = 2.5f;           // values outside 0..1 pass unchanged on this path
    programs[0].values[1] = -1.0f;
    programs[35].name = std::string (64, 'N');   // no zero byte within the 64-byte field

    PatchDataBuffer buffer;
    ASSERT_EQ (readAuPresetText (auPresetText (auPresetEntries (base64 (version1AuPayload (programs), 64), "zeno")), buffer), 0);
    ASSERT_EQ (buffer.size(), Version1Patch::bankImageBytes);

    const auto first = Version1Patch::fromSlot (buffer.data(), 0);
    EXPECT_EQ (std::string (first.name.data()), programs[0].name);
    EXPECT_EQ (first.params[0], 2.5f);
    EXPECT_EQ (first.params[1], -1.0f);
    EXPECT_EQ (first.params[2], programs[0].values[2]);

    const auto last = Version1Patch::fromSlot (buffer.data(), 35);
    EXPECT_EQ (std::string (last.name.data()), std::string (27, 'N'));
    EXPECT_EQ (last.params[119], programs[35].values[119]);
}

TEST (AuPreset, ShortFirstVersionPayloadIsRefused)
{
    // A "zeno" preset whose data is shorter than 36 records must not be read past its end.
    for (std::size_t size : { std::size_t (0), std::size_t (544), PatchFileHandler::version1AuPayloadBytes - 1 })
    {
        SCOPED_TRACE (size);
        PatchDataBuffer buffer;
        const auto payload = truncated (version1AuPayload (version1Bank()), size);
        EXPECT_EQ (readAuPresetText (auPresetText (auPresetEntries (base64 (payload), "zeno")), buffer), -1);
        EXPECT_EQ (buffer.size(), 0u);
    }
}

TEST (AuPreset, OversizedOrHostileXmlIsRefused)
{
    // Deeply nested markup would exhaust the parser's stack; a megabyte of attributes would
    // stall it. Both come back as damaged files at once.
    std::string deep = "<plist><dict>";
    for (int i = 0; i < 200000; ++i)
        deep += "<a>";

    std::string attributes = "<plist><dict><key";
    for (int i = 0; i < 40000; ++i)
        attributes += " a" + std::to_string (i) + "=\"\"";
    attributes += ">data</key></dict></plist>";

    // A self-referencing entity in a document type of its own.
    std::string entity = "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY a \"&a;\">]>"
                               "<plist><dict><key>&a;</key></dict></plist>";

    for (const auto* text : { &deep, &attributes, &entity })
    {
        PatchDataBuffer buffer;
        EXPECT_EQ (readAuPresetText (*text, buffer), -1);
    }
}
