/*
 * Builds the parameters once in old-index order, then maps each identifier to its position, so a
 * lookup by text goes through indexOf and then straight into the vector.
 */
#include "legacy/version2/ZentrovaState.h"

namespace tessel::legacy::Version2
{
    ZentrovaState::ZentrovaState()
    {
        parameters.reserve (numParameters);
        for (const auto& record : namedParameterRecords())
            parameters.push_back (std::make_unique<OldParameter> (record));

        // Wave must be the outer loop for position to equal old index: wave 2, harmonic 3 lands at
        // 107 + 24 + 2 = 133.
        for (int wave = 1; wave <= 2; ++wave)
            for (int harmonic = 1; harmonic <= 24; ++harmonic)
                parameters.push_back (std::make_unique<OldParameter> (harmonicLevelRecord (wave, harmonic)));

        // Keys view the identifiers held by the parameters, which live as long as the set.
        for (int i = 0; i < numParameters; ++i)
        {
            jassert (parameters[std::size_t (i)]->getIndex() == i);
            // A repeated identifier would keep its first, lowest index, since emplace never
            // overwrites.
            indexByIdentifier.emplace (parameters[std::size_t (i)]->getIdentifier(), i);
        }
    }

    int ZentrovaState::indexOf (std::string_view identifier) const
    {
        const auto found = indexByIdentifier.find (identifier);
        return found != indexByIdentifier.end() ? found->second : -1;
    }

    OldParameter* ZentrovaState::find (std::string_view identifier)
    {
        const int index = indexOf (identifier);
        // Tested before the cast, which would turn -1 into a huge subscript; the set keeps
        // ownership.
        return index >= 0 ? parameters[std::size_t (index)].get() : nullptr;
    }

    const OldParameter* ZentrovaState::find (std::string_view identifier) const
    {
        const int index = indexOf (identifier);
        return index >= 0 ? parameters[std::size_t (index)].get() : nullptr;
    }
}
