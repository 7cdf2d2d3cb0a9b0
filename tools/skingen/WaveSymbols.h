#pragma once

// Small line drawings of waveforms and filter responses, fitted into an area, keyed by
// the choice texts of the parameter set ("Sawtooth", "Tri 3 step", "LP 2 Pole" ...).

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace tessel::skin
{
juce::Path oscWaveSymbol (const juce::String& name, juce::Rectangle<float> area);
juce::Path lfoWaveSymbol (const juce::String& name, juce::Rectangle<float> area);
juce::Path filterSymbol (const juce::String& name, juce::Rectangle<float> area);

// A function of the phase (0..1) drawn over the area, value -1 at the bottom and 1 at the top.
juce::Path plotWave (const std::function<float (float)>& wave, juce::Rectangle<float> area, float cycles = 1.0f,
                     int points = 200);
}
