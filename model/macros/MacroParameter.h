#pragma once

// The engine side of a macro.
//
// A MacroParameter follows one host macro parameter and that macro's mapping tree. When
// the macro moves, its notifier posts the macro's value as a macro event; the posting
// (on the posting thread) calls applyValue(), which writes macro value x amount into the
// modulation offset of every target and hands back the targets' indices so the posting
// can send each target's new engine value.
//
// Threads and data:
//  - The mapping tree lives on the message thread. Every change of it is turned into an
//    immutable MacroMappingSnapshot (target identifiers, amounts, indices) that is
//    published atomically; the posting thread reads only the snapshot, and replaced
//    snapshots are freed on the message thread.
//  - applyValue() and applyMappings() run on the posting thread (the message thread for
//    editor and mapping changes, the host's thread for automation); they allocate nothing
//    and take no lock. The last value and the mappings-changed flag are atomic; a target's
//    modulation offset is atomic.
//  - A macro change is never ramped: the value to post is the last change, held in the
//    atomic pending target, so two posting threads never share the smoother.

#include "model/RealtimeHandoff.h"
#include "model/engineparams/EngineParameter.h"
#include "model/macros/MacroTargets.h"

namespace tessel
{
class MacroManager;
class MacroProcessorParameter;

class MacroParameter : public RampedQueueableParameter,
                       public juce::ValueTree::Listener
{
public:
    MacroParameter (juce::AudioProcessorValueTreeState& parameterTree, MacroManager& macroManager);
    // Stops following the mapping tree, then the host parameter.
    ~MacroParameter() override;

    // The pending target becomes the macro's value; on the message thread the message-
    // thread notifier is called, elsewhere the value is produced at once through update().
    void parameterValueChanged (int parameterIndex, float newValue) override;
    // Follows the macro parameter with this identifier and its mapping tree.
    void attach (juce::AudioProcessorValueTreeState& tree, const juce::String& identifier) override;
    // Calls the value callback with the next value, then posts one event per ramp step.
    void update (float numSamples) override;

    // Posting thread: gives every mapped target the offset last value x amount.
    virtual void applyMappings();
    // Message thread: publishes a snapshot of the tree and asks for it to be applied.
    // Does nothing until a message-thread notifier is installed; ignores an invalid tree.
    virtual void setMappings (const juce::ValueTree& mappingTree);
    // Sets the offset of the engine-side parameter registered for the identifier.
    virtual void setTarget (const juce::String& identifier, float value);

    float getLastValue() const noexcept { return lastValue.load(); }

    void valueTreePropertyChanged (juce::ValueTree& mapping, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int formerIndex) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;

protected:
    // The snapshot of a mapping tree (an invalid tree gives an empty one). The base leaves
    // the index list empty.
    virtual std::shared_ptr<MacroMappingSnapshot> makeSnapshot (const juce::ValueTree& mappingTree) const;
    // Publishes the tree's snapshot, raises the mappings-changed flag and calls the
    // message-thread notifier.
    void installMappings (const juce::ValueTree& mappingTree);

    // The macro value in the macro range for a normalised value (clamped, not snapped).
    float macroValueAt (float normalised) const;

    MacroManager& macroManager;
    juce::AudioProcessorValueTreeState& parameterTree;
    int targetIndex = 0;
    std::atomic<float> lastValue { 0.0f };
    std::atomic<bool> mappingsChanged { false };
    SnapshotPublisher<MacroMappingSnapshot> front;
    MacroProcessorParameter* macro = nullptr;   // the followed host macro, once attached
};
}

// The product's engine-side macro: targets are the indexed parameters of the tree, whose
// modulation offsets it writes directly.
class Zen_MacroParameter : public tessel::MacroParameter
{
public:
    Zen_MacroParameter (juce::AudioProcessorValueTreeState& parameterTree, tessel::MacroManager& macroManager);

    // Any thread: records the macro value and calls the notifier of the calling thread.
    void parameterValueChanged (int parameterIndex, float newValue) override;
    // The last recorded macro value (never ramped).
    float getNextValue() override;
    // An invalid tree counts as a tree without mappings.
    void setMappings (const juce::ValueTree& mappingTree) override;
    // Writes the offset of the named indexed parameter; other identifiers are ignored.
    void setTarget (const juce::String& identifier, float value) override;

    // Posting thread, for a macro event: applies the value when it differs from the last
    // one (or when the mappings changed since) and returns the targets to re-post.
    tessel::MacroTargetList applyValue (float macroValue);

protected:
    std::shared_ptr<tessel::MacroMappingSnapshot> makeSnapshot (const juce::ValueTree& mappingTree) const override;
};
