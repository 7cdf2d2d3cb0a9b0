#pragma once

// One input of the legacy fuzzer, also replayed by the tests over the kept regression
// inputs. The first byte picks what the rest is (see tessel::legacyfixtures::FuzzInputKind):
// one of the five preset containers, read from memory, or decoded patch XML. Container
// payloads of the second version go on through zlib, XML and the parameter mapping, so
// the whole reading path sees hostile bytes. Returns false when a result breaks one of
// the readers' promises (codes, payload sizes, tree types).

#include "legacy/LegacyXml.h"
#include "legacy/PatchFileHandler.h"
#include "legacy/Version1Patch.h"
#include "testkit/LegacyFixtures.h"

#include <cstddef>
#include <cstdint>

namespace tessel::legacyfuzz
{
    inline tessel::legacy::LegacyContainer containerOf (int kind)
    {
        using tessel::legacy::LegacyContainer;
        switch (kind)
        {
            case legacyfixtures::fuzzFxp: return LegacyContainer::fxp;
            case legacyfixtures::fuzzFxb: return LegacyContainer::fxb;
            case legacyfixtures::fuzzAuPreset: return LegacyContainer::auPreset;
            case legacyfixtures::fuzzPst: return LegacyContainer::pst;
            case legacyfixtures::fuzzTfx: return LegacyContainer::tfx;
            default: return LegacyContainer::none;
        }
    }

    inline bool isPatchTree (const juce::ValueTree& tree)
    {
        return ! tree.isValid() || tree.hasType ("zentrova");
    }

    inline bool readLegacyInput (const std::uint8_t* data, std::size_t size)
    {
        using namespace tessel::legacy;
        if (size == 0)
            return true;

        static const Version2::ZentrovaState oldParameters;
        const int kind = data[0] % legacyfixtures::numFuzzInputKinds;
        const std::uint8_t* body = data + 1;
        const std::size_t length = size - 1;

        if (kind == legacyfixtures::fuzzPatchXmlText)
        {
            const std::string text (reinterpret_cast<const char*> (body), length);
            return isPatchTree (parseLegacyXmlText (oldParameters, text, true))
                && isPatchTree (parseLegacyXmlText (oldParameters, text, false));
        }

        juce::MemoryInputStream stream (body, length, false);
        PatchDataBuffer buffer;
        const int code = PatchFileHandler().readContainer (containerOf (kind), stream, buffer);
        bool kept = code >= -1 && code <= 3;

        if (code == LegacyPayload::version1Bank || code == LegacyPayload::version1Program)
            kept = kept && buffer.size() == Version1Patch::bankImageBytes;

        if (kind == legacyfixtures::fuzzFxp && code == LegacyPayload::version2Patch)
            kept = kept && buffer.size() == length - 59 && buffer.data()[buffer.size() - 1] == 0;

        if (kind == legacyfixtures::fuzzFxb && code == LegacyPayload::version2Bank)
            kept = kept && buffer.size() == length - 159 && buffer.data()[buffer.size() - 1] == 0;

        if (code == LegacyPayload::version2Patch)
            kept = kept && isPatchTree (parseLegacyXml (oldParameters, buffer, true));

        return kept;
    }
}
