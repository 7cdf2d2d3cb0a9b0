#pragma once

// The parameter set of the product's second version: 155 old parameters indexed by old
// index (107 named parameters, then the 48 harmonic levels of the two user waves). It is
// the dictionary through which old patch texts become positions, and through which the
// converter turns positions back into old units.

#include "legacy/version2/OldParameter.h"

#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tessel::legacy::Version2
{
    class ZentrovaState
    {
    public:
        ZentrovaState();

        static constexpr int size() noexcept { return numParameters; }

        OldParameter& operator[] (int oldIndex) { return *parameters.at (std::size_t (oldIndex)); }
        const OldParameter& operator[] (int oldIndex) const { return *parameters.at (std::size_t (oldIndex)); }

        // Old index of an identifier, or -1 when the second version had no such parameter.
        int indexOf (std::string_view identifier) const;

        // The parameter of an identifier, or null.
        OldParameter* find (std::string_view identifier);
        const OldParameter* find (std::string_view identifier) const;

    private:
        std::vector<std::unique_ptr<OldParameter>> parameters;
        std::unordered_map<std::string_view, int> indexByIdentifier;
    };
}
