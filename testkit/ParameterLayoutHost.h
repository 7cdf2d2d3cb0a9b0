#pragma once

// A bare processor that owns the instrument's full parameter layout the way the parameter
// tree does (host order, groups, macros), without anything else of the instrument. Tools,
// tests and benchmarks that need real parameters but no engine use it.

#include "model/parameters/ZentrovaParameter.h"
#include "model/parameterset/ParameterSet.h"
#include "model/parameterset/TreeParameterAccess.h"

#include <stdexcept>
#include <string>

namespace tessel
{
// An audio processor that does nothing: a place for parameter trees to live.
class BareAudioProcessor : public juce::AudioProcessor
{
public:
    const juce::String getName() const override { return "parameters"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

// The parameter of a tree by identifier, as its own class; throws for an unknown identifier.
template <typename Parameter = ZentrovaParameter>
Parameter& parameterOf (juce::AudioProcessorValueTreeState& tree, const char* identifier)
{
    auto* p = dynamic_cast<Parameter*> (tree.getParameter (identifier));
    if (p == nullptr)
        throw std::runtime_error (std::string ("no such parameter: ") + identifier);
    return *p;
}

class ParameterLayoutHost : public BareAudioProcessor
{
public:
    ParameterLayoutHost() : state (*this, &undoManager, "parameter_data", ParameterSet::createLayout (&undoManager)) {}

    // The parameter by identifier, as its own class; throws for an unknown identifier.
    template <typename Parameter = ZentrovaParameter>
    Parameter& get (const char* identifier) { return parameterOf<Parameter> (state, identifier); }

    // The parameter's framework value: its value in its own units only where the range is
    // linear (see StoredValue.h).
    float plain (const char* identifier)
    {
        auto* p = state.getParameter (identifier);
        return p->convertFrom0to1 (p->getValue());
    }


    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState state;
    // The engine's and the effects' narrow view of these parameters.
    tessel::TreeParameterAccess access { state };
};
}
