#pragma once

// The largest patch a user can make: every table full of key sources (256, one at each
// position), every line source full of points (LineSource::maxPoints), and every number
// written in its longest text (values between 1e-5 and 1e-4 print with 20 decimals). The
// patch file cap is derived from this shape; tests load it and benchmarks time it.
//
// Header-only.

#include "engine/tables/KeySources.h"
#include "engine/tables/TableIdentifiers.h"

#include <juce_data_structures/juce_data_structures.h>

namespace tessel::largestpatch
{
    // A value in 1e-5 .. 1e-4 that uses every decimal the writer gives it.
    inline double longestText (int i, int salt)
    {
        return 1.0e-5 + 8.9e-5 * (double) ((i * 7919 + salt * 104729) % 99991) / 99991.0 + 1.234567e-19;
    }

    inline juce::ValueTree fullWavetable (int salt)
    {
        juce::ValueTree table (TableIDs::table);
        table.setProperty (TableIDs::interpolationType, 1, nullptr);
        juce::Random random (salt);
        float block[WaveSource::blockFloats] {};
        for (int position = 0; position < 256; ++position)
        {
            for (int i = 0; i < 256; ++i)
                block[i] = random.nextFloat() * 2.0f - 1.0f;
            juce::ValueTree source (TableIDs::waveSource);
            source.setProperty (TableIDs::position, position, nullptr);
            source.setProperty (TableIDs::data, juce::Base64::toBase64 (block, sizeof (block)), nullptr);
            table.appendChild (source, nullptr);
        }
        return table;
    }

    inline juce::ValueTree fullLFOTable (int salt)
    {
        juce::ValueTree table (TableIDs::table);
        table.setProperty (TableIDs::interpolationType, 1, nullptr);
        for (int position = 0; position < 256; ++position)
        {
            juce::ValueTree source (TableIDs::lineSource);
            source.setProperty (TableIDs::position, position, nullptr);
            for (int p = 0; p < LineSource::maxPoints; ++p)
            {
                juce::ValueTree point (TableIDs::point);
                point.setProperty (TableIDs::x, 1.0e-5 + 8.9e-5 * p / LineSource::maxPoints + 1.234567e-19, nullptr);
                point.setProperty (TableIDs::y, longestText (p, salt + position), nullptr);
                point.setProperty (TableIDs::power, -longestText (p + 1, salt + position), nullptr);
                source.appendChild (point, nullptr);
            }
            table.appendChild (source, nullptr);
        }
        return table;
    }

    inline juce::ValueTree fullWavetableData()
    {
        juce::ValueTree data (TableIDs::wavetableData);
        data.appendChild (fullWavetable (1), nullptr);
        data.appendChild (fullWavetable (2), nullptr);
        data.appendChild (fullLFOTable (3), nullptr);
        data.appendChild (fullLFOTable (4), nullptr);
        return data;
    }

    // The given patch with its tables replaced by full ones.
    inline juce::ValueTree largestPatch (const juce::ValueTree& base)
    {
        auto patch = base.createCopy();
        patch.removeChild (patch.getChildWithName (TableIDs::wavetableData), nullptr);
        patch.appendChild (fullWavetableData(), nullptr);
        return patch;
    }
}
