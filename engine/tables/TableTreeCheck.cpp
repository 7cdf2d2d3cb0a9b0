/*
 * Decides whether a table tree can be loaded, without changing it. Both entry points first require
 * distinct positions, then walk the children and stop at the first bad value: decoded samples for
 * wavetables, point properties for LFO tables.
 */
#include "engine/tables/TableTreeCheck.h"

#include "engine/tables/KeySources.h"
#include "engine/tables/TableIdentifiers.h"

#include <bitset>
#include <cmath>

namespace tessel::TableTreeCheck
{
namespace
{
    bool hasDistinctPositions (const juce::ValueTree& tree)
    {
        const int count = tree.getNumChildren();
        // An invalid tree has no children, so it is refused here too.
        if (count < 2)
            return false;

        std::bitset<256> used;
        for (const auto& child : tree)
        {
            const auto& value = child.getProperty (TableIDs::position);
            const double position = value;
            // Written as a negated range test so that NaN, which fails both comparisons, is
            // refused.
            if (! (position >= 0.0 && position <= 255.0))
                return false;

            const int index = (int) value;
            // Positions are compared as whole frames: 12.0 and 12.7 both give 12, so the second is
            // refused.
            if (index < 0 || index > 255 || used[(size_t) index])
                return false;
            used.set ((size_t) index);
        }
        return true;
    }

    // Far beyond any drawn or imported table (samples and points lie within -1..1), and far
    // enough below the float limit that the mip-map transforms and the interpolation
    // between key sources never overflow into infinities or NaN.
    constexpr double maxMagnitude = 1000.0;

    bool isBounded (double value)
    {
        return std::isfinite (value) && std::abs (value) <= maxMagnitude;
    }

    bool isBounded (const juce::var& value)
    {
        return isBounded ((double) value);
    }
}

bool isValidWavetable (const juce::ValueTree& tree)
{
    if (! hasDistinctPositions (tree))
        return false;

    float block[WaveSource::blockFloats];
    for (const auto& child : tree)
    {
        // The length is checked before the samples are read, since a short decode would leave part
        // of the block unset.
        if (WaveSource::decodeData (child.getProperty (TableIDs::data), block) < WaveSource::cycleBytes)
            return false;

        for (int i = 0; i < 256; ++i)
            if (! isBounded (static_cast<double> (block[i])))
                return false;
    }
    return true;
}

bool isValidLFOTable (const juce::ValueTree& tree)
{
    if (! hasDistinctPositions (tree))
        return false;

    for (const auto& child : tree)
        for (const auto& point : child)
            if (! isBounded (point.getProperty (TableIDs::x))
                || ! isBounded (point.getProperty (TableIDs::y))
                || ! std::isfinite ((double) point.getProperty (TableIDs::power)))
                return false;

    return true;
}
}
