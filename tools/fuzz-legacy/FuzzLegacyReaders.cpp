// Fuzz target of the legacy import. The first input byte picks what the rest is (see
// zen::legacyfixtures::FuzzInputKind): one of the five preset containers, read from
// memory, or decoded patch XML. Container payloads of the second version go on through
// zlib, XML and the parameter mapping, so the whole import path sees hostile bytes.
// Besides the sanitizers, a few invariants of the readers' results are checked.

#include "legacy/LegacyXml.h"
#include "legacy/PatchFileHandler.h"
#include "legacy/Version1Patch.h"
#include "legacy/XmlObjects.h"
#include "tools/legacy-fixtures/LegacyFixtures.h"

#include <cstdlib>

using namespace tessel::legacy;
namespace fixtures = zen::legacyfixtures;

namespace
{
    void require (bool condition)
    {
        if (! condition)
            std::abort();
    }

    LegacyContainer containerOf (int kind)
    {
        switch (kind)
        {
            case fixtures::fuzzFxp: return LegacyContainer::fxp;
            case fixtures::fuzzFxb: return LegacyContainer::fxb;
            case fixtures::fuzzAuPreset: return LegacyContainer::auPreset;
            case fixtures::fuzzPst: return LegacyContainer::pst;
            case fixtures::fuzzTfx: return LegacyContainer::tfx;
            default: return LegacyContainer::none;
        }
    }

    void checkTree (const juce::ValueTree& tree)
    {
        if (tree.isValid())
            require (tree.hasType ("zentrova"));
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;

    static const Version2::ZentrovaState oldParameters;
    const int kind = data[0] % fixtures::numFuzzInputKinds;
    const std::uint8_t* body = data + 1;
    const std::size_t length = size - 1;

    if (kind == fixtures::fuzzPatchXmlText)
    {
        const std::string text (reinterpret_cast<const char*> (body), length);
        checkTree (parseLegacyXmlText (oldParameters, text, true));
        checkTree (parseLegacyXmlText (oldParameters, text, false));
        return 0;
    }

    juce::MemoryInputStream stream (body, length, false);
    PatchDataBuffer buffer;
    const int code = PatchFileHandler().readContainer (containerOf (kind), stream, buffer);
    require (code >= -1 && code <= 3);

    if (code == LegacyPayload::version1Bank || code == LegacyPayload::version1Program)
        require (buffer.size() == Version1Patch::bankImageBytes);

    if (kind == fixtures::fuzzFxp && code == LegacyPayload::version2Patch)
        require (buffer.size() == length - 59 && buffer.data()[buffer.size() - 1] == 0);

    if (kind == fixtures::fuzzFxb && code == LegacyPayload::version2Bank)
        require (buffer.size() == length - 159 && buffer.data()[buffer.size() - 1] == 0);

    if (code == LegacyPayload::version2Patch)
        checkTree (parseLegacyXml (oldParameters, buffer, true));

    return 0;
}
