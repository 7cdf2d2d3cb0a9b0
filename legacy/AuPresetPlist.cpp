/*
 * Reads an Audio Unit preset into a patch buffer. The property list is walked first, which yields
 * identity flags and base64 text; the text is decoded into the buffer, and the subtype flag then
 * decides whether the bytes stay as they are or are rebuilt as a version 1 bank image. Parse
 * errors travel as a flag bit up to readAuPreset(), which turns them into LegacyPayload::damaged.
 */
#include "legacy/AuPresetPlist.h"

#include "legacy/ByteOrder.h"
#include "legacy/LegacyNumbers.h"
#include "legacy/PatchFileHandler.h"
#include "legacy/Version1Patch.h"
#include "legacy/XmlObjects.h"

#include <juce_core/juce_core.h>

namespace tessel::legacy
{
    namespace
    {
        // The array reference takes exactly four characters plus the closing zero, so a literal of
        // another length does not compile.
        int codeValue (const char (&code)[5]) noexcept { return int (fourCC (code)); }

        bool readWholeText (juce::InputStream& stream, std::string& text)
        {
            const auto total = stream.getTotalLength();
            if (total < 0 || std::uint64_t (total) > xml::maxTextBytes)
                return false;

            text.resize (std::size_t (total));
            const int got = total > 0 ? stream.read (text.data(), int (total)) : 0;
            // A short read trims the text to what arrived, and a negative result leaves it empty;
            // judging the content is left to the XML parser.
            text.resize (std::size_t (std::max (got, 0)));
            return true;
        }

        int base64Value (char c) noexcept
        {
            if (c >= 'A' && c <= 'Z') return c - 'A';
            if (c >= 'a' && c <= 'z') return c - 'a' + 26;
            if (c >= '0' && c <= '9') return c - '0' + 52;
            if (c == '+') return 62;
            if (c == '/') return 63;
            return -1;
        }
    }

    unsigned parseAuPresetPlist (juce::InputStream& stream, std::string& dataText)
    {
        unsigned flags = PlistFlags::initial;

        std::string text;
        if (! readWholeText (stream, text))
            return flags | PlistFlags::error;

        try
        {
            xml::Document document;
            document.parseFileText (std::move (text));

            auto key = document.firstChildElement ("plist").firstChildElement ("dict").firstChildElement ("key");
            int accepted = 0;

            // There is no end test: the loop leaves at the third accepted identity key, at a
            // rejected value, or through an xml::Error.
            for (;;)
            {
                const auto keyName = key.text();
                const auto value = key.nextSiblingElement();
                // A value that is not an integer element becomes -1, which equals none of the
                // ASCII codes compared below.
                const int number = value.name() == "integer" ? parseLeadingInt (value.text()) : -1;

                if (keyName == "data")
                {
                    if (value.name() != "data")
                        return flags | PlistFlags::error;
                    dataText = value.text();
                }
                else if (keyName == "manufacturer")
                {
                    if (number != codeValue ("VST "))
                        return flags | PlistFlags::error;
                    ++accepted;
                }
                else if (keyName == "subtype")
                {
                    if (number == codeValue ("zen2"))
                        flags |= PlistFlags::subtypeZen2;
                    else if (number == codeValue ("z2fx"))
                        flags |= PlistFlags::subtypeZ2fx;
                    else if (number == codeValue ("zeno"))
                        flags |= PlistFlags::subtypeZeno;
                    else
                        return flags | PlistFlags::error;
                    ++accepted;
                }
                else if (keyName == "type")
                {
                    if (number != codeValue ("aumu") && number != codeValue ("aufx"))
                        return flags | PlistFlags::error;
                    ++accepted;
                }

                // The old products list "data" first; one that follows all three identity
                // keys is never reached.
                if (accepted >= 3)
                    break;
                key = key.nextSiblingElement ("key");
            }
        }
        catch (const xml::Error&)
        {
            // Subtype bits found before the exception stay set, so a caller has to test the error
            // bit first.
            flags |= PlistFlags::error;
        }
        return flags;
    }

    std::size_t decodeBase64 (std::string_view text, std::uint8_t* output, std::size_t capacity) noexcept
    {
        std::size_t written = 0;
        auto emit = [&] (std::uint8_t byte) {
            if (written < capacity)
                output[written++] = byte;
        };

        int group[4] {};
        int collected = 0;
        for (const char c : text)
        {
            if (c == ' ')
                continue;
            const int value = base64Value (c);
            if (value < 0)
                break;

            group[collected++] = value;
            if (collected == 4)
            {
                // "TWFu" gives 19, 22, 5 and 46: 19 << 2 | 1 = 77, 6 << 4 | 1 = 97 and 1 << 6 | 46
                // = 110, the bytes of "Man".
                emit (std::uint8_t ((group[0] << 2) | (group[1] >> 4)));
                emit (std::uint8_t (((group[1] & 0xF) << 4) | (group[2] >> 2)));
                emit (std::uint8_t (((group[2] & 0x3) << 6) | group[3]));
                collected = 0;
            }
        }

        if (collected > 0)
        {
            // Zeroing the rest clears values left from the previous group. "TWE=" stops at "="
            // with three collected, so two bytes come out, 77 and 97; a lone character gives none.
            for (int i = collected; i < 4; ++i)
                group[i] = 0;
            const std::uint8_t bytes[3] = { std::uint8_t ((group[0] << 2) | (group[1] >> 4)),
                                            std::uint8_t (((group[1] & 0xF) << 4) | (group[2] >> 2)),
                                            std::uint8_t (((group[2] & 0x3) << 6) | group[3]) };
            for (int i = 0; i < collected - 1; ++i)
                emit (bytes[i]);
        }
        return written;
    }

    int PatchFileHandler::readAuPreset (juce::InputStream& stream, PatchDataBuffer& buffer) const
    {
        std::string dataText;
        const unsigned flags = parseAuPresetPlist (stream, dataText);
        if ((flags & PlistFlags::error) != 0)
            return LegacyPayload::damaged;

        // Rounding down still fits the decoder's largest output: 7 characters allow 5 bytes, 3
        // from the full group and 2 from the last three. Spaces or padding can make the real size
        // smaller, hence the setSize() after decoding.
        const std::size_t capacity = 3 * dataText.size() / 4;
        if (! buffer.allocate (capacity))
            return LegacyPayload::damaged;
        buffer.setSize (std::uint32_t (decodeBase64 (dataText, buffer.data(), capacity)));

        if ((flags & PlistFlags::subtypeZeno) != 0)
            return readVersion1BankData (buffer) ? LegacyPayload::version1Bank : LegacyPayload::damaged;
        return LegacyPayload::version2Patch;
    }

    bool PatchFileHandler::readVersion1BankData (PatchDataBuffer& buffer)
    {
        // The record loop below has no bounds checks and relies on this one. On failure the buffer
        // is freed, so the caller is not left with an unconverted payload.
        if (buffer.data() == nullptr || buffer.size() < version1AuPayloadBytes)
        {
            buffer.free();
            return false;
        }

        // A separate image is needed because records are still being read from the buffer while
        // slots are filled.
        PatchDataBuffer image;
        if (! image.allocateBankImage())
        {
            buffer.free();
            return false;
        }

        // Each record starts with 64 bytes for the name, followed by 4-byte big-endian floats:
        // parameter 3 is at bytes 76 to 79.
        constexpr std::size_t nameField = 64;
        for (int j = 0; j < 36; ++j)
        {
            const auto* record = buffer.data() + std::size_t (j) * version1AuRecordBytes;

            // The name ends at its zero byte; at most 27 characters fit the 28-byte field.
            Version1Patch program;
            // Filling with zeros first keeps the name terminated, since the loop does not write
            // the last byte.
            program.name.fill (0);
            for (std::size_t i = 0; i + 1 < Version1Patch::nameBytes && record[i] != 0; ++i)
                program.name[i] = char (record[i]);

            // This path keeps the stored values as they are (no clamping).
            for (int i = 0; i < Version1Patch::numParameters; ++i)
                program.params[std::size_t (i)] = floatFromBits (readBigEndian32 (record + nameField + std::size_t (i) * 4));

            program.copyToSlot (image.data(), j);
        }

        buffer = std::move (image);
        return true;
    }
}
