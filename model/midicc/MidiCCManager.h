#pragma once

// MIDI-controller learn and mapping.
//
// State: the tree "MIDICC" ("instrument", "learn", "param" = the learn target, "name" of
// the layout, one child "MAPPING" {"id", "cc"} per bound parameter). It lives in the user
// settings file, so every instance on the machine starts from the same mappings. Mapping
// layouts are ".tscc" files in the mapping folder, listed in the tree "CCLayouts".
//
// Threads:
//  - Message thread: everything that touches a tree (learning, assignments, files, the
//    listeners). Every change of the mappings publishes an immutable ControllerMap.
//  - Audio thread: collectLearnMessages() and handleControllerMessage(). They never read a
//    tree: controller handling reads the published ControllerMap, and learning hands the
//    controller numbers to the message thread through a lock-free ring that a 1 ms timer
//    empties, assigning them in arrival order (the last one wins). Numbers still in the
//    ring when learning stops are discarded.

#include "model/RealtimeHandoff.h"
#include "model/midicc/ControllerMap.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace tessel
{
class MidiCCManager : public juce::Timer,
                      public juce::ValueTree::Listener
{
public:
    // The editor's MIDI-mappable controls.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void learnModeChanged (bool learning) = 0;
        virtual void learnTargetChanged (const juce::String& parameterIdentifier) = 0;
        // An existing mapping got another controller number.
        virtual void mappingChanged (const juce::String& parameterIdentifier, int controller) = 0;
        virtual void mappingAdded (const juce::String& parameterIdentifier, int controller) = 0;
        virtual void mappingRemoved (const juce::String& parameterIdentifier) = 0;
    };

    // Message thread. Takes the "MIDICC" child of the user settings file when there is one;
    // learning is off afterwards.
    MidiCCManager (juce::AudioProcessorValueTreeState& parameterTree, const juce::String& userSettingsFilePath,
                   const juce::String& initialLearnTarget);
    ~MidiCCManager() override;

    void timerCallback() override;
    // Binds the learn target to the controller (undoable, its own transaction).
    virtual void assignMapping (int controller);
    virtual void removeMapping (const juce::String& parameterIdentifier);
    virtual void removeAllMappings();
    // Audio thread, every block: while learning, passes the block's controller numbers on
    // to the message thread. The buffer is not changed.
    virtual void collectLearnMessages (const juce::MidiBuffer& midi);
    // Where the audio thread's controller values go: the instrument stores them, tells its
    // engine at once and tells host and listeners later, from the message thread.
    class ValueSink
    {
    public:
        virtual ~ValueSink() = default;
        virtual void setFromAudioThread (juce::AudioProcessorParameter& parameter, float normalised) noexcept = 0;
    };

    // Message thread, while no block runs. Without a sink a controller sets its
    // parameters with setValueNotifyingHost.
    void setValueSink (ValueSink* sink) noexcept { valueSink.store (sink); }

    // Audio thread: sets every parameter mapped to the controller from its value.
    virtual void handleControllerMessage (int channel, int controller, int value);
    // The controller mapped to the parameter, or -1.
    virtual int getMappedCC (const juce::String& parameterIdentifier) const;
    // "instrument", "learn" = false and "param" = the target, without undo.
    virtual void initialiseState (const juce::String& learnTarget);

    // Called from the processor's prepare step.
    void setSampleRate (float rate);
    float getSampleRate() const noexcept { return sampleRate.load(); }

    void addListener (Listener* listener)    { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    // The "MIDICC" tree itself (not a copy), for the settings writer and the editor.
    juce::ValueTree getState() const { return state; }
    const juce::ValueTree& getLayouts() const noexcept { return layouts; }

    // Learning. setLearnMode is undoable and begins its own transaction.
    void setLearnMode (bool shouldLearn);
    bool isLearning() const noexcept { return learning.load(); }
    void setLearnTarget (const juce::String& parameterIdentifier);
    bool isLearnTarget (const juce::String& parameterIdentifier) const;

    // Mapping files and layouts.
    juce::File getMidiMappingFolder() const;
    // The file's root tree when it is a mapping file of this instrument, else invalid.
    juce::ValueTree readMappingFile (const juce::File& file) const;
    // Moves a valid mapping file into the mapping folder and lists it; the current
    // mappings stay as they are.
    juce::Result importMappingFile (const juce::File& file);
    // Names the mappings after the file and writes them to it.
    juce::Result exportMappingFile (const juce::File& file);
    void rescanMappingLayouts();
    // Replaces the mappings by those of the listed layout (undoable); learn mode and the
    // learn target stay.
    void selectMappingLayout (int index);

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int formerIndex) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;

    static constexpr const char* instrumentName = "Zentrova3";
    static constexpr const char* fileExtension = ".tscc";

protected:
    // Sets the mapping of the identifier to the controller: changes an existing mapping's
    // number or appends a new mapping (undoable, no new transaction).
    void bind (const juce::String& parameterIdentifier, int controller);
    // Removes the identifier's mapping (undoable, no new transaction).
    void unbind (const juce::String& parameterIdentifier);
    juce::ValueTree findMapping (const juce::String& parameterIdentifier) const;
    void beginNewTransaction();

    juce::UndoManager* getUndoManager() const noexcept { return undoManager; }

private:
    void learnModeSwitched (bool on);
    void publishMappings();
    void discardLearnedControllers();

    juce::ValueTree layouts;
    juce::ValueTree state;
    std::atomic<bool> learning { false };
    SpscFifo<int, 4096> learnedControllers;   // audio thread -> message thread
    std::atomic<float> sampleRate { 48000.0f };
    juce::AudioProcessorValueTreeState* parameterTree;
    juce::UndoManager* undoManager;
    juce::ListenerList<Listener> listeners;
    SnapshotPublisher<ControllerMap> controllerMap;
    std::atomic<ValueSink*> valueSink { nullptr };

    JUCE_DECLARE_NON_COPYABLE (MidiCCManager)
};
}

// The instrument's manager: a delay length is bound and unbound together with its
// partner (free and tempo-synchronised), so a controller moves the delay time in both modes.
class Zen_MidiCCManager : public tessel::MidiCCManager
{
public:
    using tessel::MidiCCManager::MidiCCManager;

    void assignMapping (int controller) override;
    void removeMapping (const juce::String& parameterIdentifier) override;

    // The other form of a delay length ("DelayLengthLeft" <-> "DelayLengthLeftSync", the same
    // for Right), or an empty string.
    static juce::String delayLengthPartner (const juce::String& parameterIdentifier);
};
