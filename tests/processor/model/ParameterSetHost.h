/*
 * Gives tests a real parameter tree without audio, editor or saved state: constructing the host
 * builds the layout, and get() looks parameters up in it. The overrides do nothing or return fixed
 * values, present because AudioProcessor declares them pure virtual.
 */
#pragma once

// A bare processor that owns the instrument's parameter layout the way the parameter tree
// does, so tests see the parameters in host order.

#include "processor/model/parameters/ZentrovaParameter.h"
#include "processor/model/parameterset/ParameterSet.h"

namespace zen::test
{
struct ParameterSetHost : juce::AudioProcessor
{
    ParameterSetHost() : state (*this, &undoManager, "parameter_data", ParameterSet::createLayout (&undoManager)) {}

    const juce::String getName() const override { return "test"; }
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

    // An unknown identifier and a parameter of a type other than Parameter both leave the cast
    // null, so both throw with the same message.
    template <typename Parameter = ZentrovaParameter>
    Parameter& get (const char* identifier)
    {
        auto* p = dynamic_cast<Parameter*> (state.getParameter (identifier));
        if (p == nullptr)
            throw std::runtime_error (std::string ("no such parameter: ") + identifier);
        return *p;
    }

    // Must stay declared before state, which receives its address: members are destroyed in
    // reverse order, so the undo manager outlives the tree.
    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState state;
};
}
