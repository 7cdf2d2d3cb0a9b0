#pragma once

// The choice display inside a wave screen, bound to its waveform parameter.

#include <juce_audio_processors/juce_audio_processors.h>

std::unique_ptr<juce::Component> makeWaveScreenDisplay (juce::Image image, const juce::String& parameterID,
                                                       juce::AudioProcessorValueTreeState& parameters);
