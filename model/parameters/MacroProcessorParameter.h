#pragma once

// The host side of the four macro controls: plain framework float parameters 0..1 in
// steps of 0.001, shown as percentages. Each macro also owns a tree of mappings to its
// target parameters; this class is the home of that tree and of its editing operations.
//
// Mapping tree: type = the macro's identifier ("macro1".."macro4"), property "name" (the
// macro's name), one child "Mapping" per target with "id" (the target's identifier) and
// "amount" (normalised units, -1..1). Edits go through the parameter tree's undo manager;
// the tree is changed on the message thread only. The engine never reads it: the
// engine-side macro publishes its own snapshot of it.
//
// Whenever a mapping's properties change the macro re-announces its value to its
// listeners, so the engine side re-applies the macro with the new amounts. A patch load
// holds these back: it announces every parameter once when it is done.

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace tessel
{
class WriteOrder;

class MacroProcessorParameter : public juce::AudioParameterFloat,
                                public juce::ValueTree::Listener
{
public:
    MacroProcessorParameter (const juce::String& identifier, const juce::String& name,
                             juce::NormalisableRange<float> range, float defaultValue,
                             juce::UndoManager* undoManager, const juce::String& label,
                             std::function<juce::String (float, int)> textFromValue,
                             std::function<float (const juce::String&)> valueFromText);
    ~MacroProcessorParameter() override;

    // A macro moves other parameters, so hosts must not treat it as an ordinary control.
    bool isMetaParameter() const override { return true; }

    // Removes every mapping at once (one undoable change).
    virtual void removeAllMappings();

    //==============================================================================
    // Mapping edits, message thread.

    // Begins a new undo transaction and appends a mapping of amount 0.
    void addMapping (const juce::String& targetIdentifier);
    // The first mapping of the target, or an invalid tree.
    juce::ValueTree findMapping (const juce::String& targetIdentifier) const;
    // 0 when the target is not mapped.
    float getMappingAmount (const juce::String& targetIdentifier) const;
    // Stores the amount clamped so that the target, from where it stands now, never moves
    // beyond 0 or 1, and to -1..1. Joins the current undo transaction.
    void setMappingAmount (const juce::String& targetIdentifier, float amount);
    // One undo transaction: the amount goes to 0, then the mapping is removed.
    void removeMapping (const juce::String& targetIdentifier);

    juce::ValueTree& getMappings() noexcept { return mappings; }
    const juce::ValueTree& getMappings() const noexcept { return mappings; }

    // The parameter tree's undo manager, through which mapping edits go; may be null.
    juce::UndoManager* getUndoManager() const noexcept { return undoManager; }

    // Set by the macro manager: the tree whose parameters the mappings name.
    void setParameterTree (juce::AudioProcessorValueTreeState* tree) noexcept { parameterTree = tree; }
    juce::AudioProcessorValueTreeState* getParameterTree() const noexcept { return parameterTree; }

    // The keys of the mappings tree, spelled once: each child is a "Mapping" with the
    // target's "id" and its "amount"; the tree's "name" is the macro's name.
    static const juce::Identifier mappingType, idProperty, amountProperty, nameProperty;

    // The instance's order of writes and loads, told of every value the macro takes outside
    // a patch load (see WriteOrder.h). Set and cleared by the order.
    std::atomic<WriteOrder*> writeOrder { nullptr };

    //==============================================================================
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeRedirected (juce::ValueTree&) override;

protected:
    // The framework's setter has stored a value.
    void valueChanged (float newValue) override;

private:
    // Tells every listener of the host parameter its present (snapped) value again.
    void reannounceValue();

    juce::UndoManager* const undoManager;
    juce::ValueTree mappings;
    juce::AudioProcessorValueTreeState* parameterTree = nullptr;
};
}

class Zen_MacroProcessorParameter : public tessel::MacroProcessorParameter
{
public:
    using tessel::MacroProcessorParameter::MacroProcessorParameter;

    // Removes the mappings one by one, each as its own undo transaction that first brings
    // its amount to 0.
    void removeAllMappings() override;

    // A macro as the instrument builds it: range 0..1, interval 0.001, skew 1, default 0,
    // no unit, percentage texts.
    static std::unique_ptr<Zen_MacroProcessorParameter> create (const juce::String& identifier,
                                                                const juce::String& name,
                                                                juce::UndoManager* undoManager);

    // 0.5 gives "50 %", 0.1234 "12.34 %": the value rounded to 1/10000, as a percentage in
    // the shortest form with at most six significant digits.
    static juce::String valueToText (float value, int maximumLength);
    // The number at the start of the text, divided by 100.
    static float textToValue (const juce::String& text);
};
