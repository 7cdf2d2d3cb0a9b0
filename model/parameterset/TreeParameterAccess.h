#pragma once

// The engine's narrow view of the host parameters (ParameterAccess) over a parameter
// tree. Holds a reference; the tree outlives it.

#include "model/ParameterAccess.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tessel
{
class TreeParameterAccess : public ParameterAccess
{
public:
    explicit TreeParameterAccess (juce::AudioProcessorValueTreeState& parameterTree) : tree (parameterTree) {}

    bool getEngineValue (const juce::String& identifier, ParameterValue& value) const override;
    void setValueNotifyingHost (const juce::String& identifier, float value) override;

private:
    juce::AudioProcessorValueTreeState& tree;
};
}
