// The tables that converted patches carry: the two user waves of the old patch and the
// default LFO table.

#include "legacy/LegacyPatchConverter.h"

#include "engine/oscillators/HarmonicWaveform.h"
#include "engine/tables/KeySources.h"
#include "engine/tables/TableIdentifiers.h"

#include <memory>

namespace TableIDs = tessel::TableIDs;

juce::ValueTree LegacyPatchConverter::createUserWaveTable (const int (&levels)[24])
{
    // The old user waves were 8-bit: 24 harmonic levels rendered into the first half of
    // the cycle, the second half its mirror image with every bit inverted.
    HarmonicWaveform harmonics;
    for (int h = 1; h <= 24; ++h)
        harmonics.setLevel (h, juce::jlimit (0, 255, levels[h - 1]));

    signed char half[128];
    harmonics.render (half);

    const auto source = std::make_unique<WaveSource>();
    float* wave = source->getWave();
    for (int k = 0; k < 128; ++k)
    {
        wave[k] = float (half[k]) / 128.0f;
        wave[255 - k] = float (static_cast<signed char> (~half[k])) / 128.0f;
    }
    source->updateHarmonicsFromWave();

    const auto state = source->getState();
    auto last = state.createCopy();
    last.setProperty (TableIDs::position, 255, nullptr);

    juce::ValueTree table (TableIDs::table);
    table.setProperty (TableIDs::interpolationType, 0, nullptr);
    table.appendChild (state.createCopy(), nullptr);
    table.appendChild (last, nullptr);
    return table;
}

juce::ValueTree LegacyPatchConverter::createDefaultLineSources()
{
    struct Point
    {
        float x, y, power;
    };

    auto lineSource = [] (int position, std::initializer_list<Point> points) {
        LineSource source (position);
        auto state = source.getState();
        state.removeAllChildren (nullptr);
        for (const auto& p : points)
            source.addPoint (p.x, p.y, p.power);
        return state.createCopy();
    };

    juce::ValueTree table (TableIDs::table);
    table.appendChild (lineSource (0, { { 0.0f, 0.5f, 0.0f }, { 0.25f, 1.0f, 0.0f }, { 0.75f, 0.0f, 0.0f }, { 1.0f, 0.5f, 0.0f } }), nullptr);
    table.appendChild (lineSource (255, { { 0.0f, 0.5f, 0.0f }, { 0.0f, 1.0f, 0.0f }, { 1.0f, 0.0f, 0.0f }, { 1.0f, 0.5f, 0.0f } }), nullptr);
    return table;
}
