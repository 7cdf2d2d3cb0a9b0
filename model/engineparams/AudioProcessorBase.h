#pragma once

// The engine's base: a registry of engine-side parameters, two queues of parameters that
// changed, and the engine's sample rate.
//
// A registered parameter gets two notifiers: one pushes it onto the queue fed from the
// message thread, the other onto the queue fed from every other thread. The audio thread
// drains both in processParameterChanges() and lets each queued parameter produce its next
// value. Each queue is a single-producer single-consumer ring of 8192 slots of which 8191
// are usable; a full queue drops the new entry and keeps what it holds.
//
// Queues and drain buffers are fixed arrays inside the object, so nothing allocates after
// construction except registration (message thread, before processing). The registry is
// not changed once processing runs. Registered parameters are not owned.

#include "model/RealtimeHandoff.h"
#include "model/engineparams/EngineParameter.h"

#include <array>
#include <vector>

namespace tessel
{
class MacroManager;

class AudioProcessorBase
{
public:
    static constexpr int queueSlots = 8192;

    AudioProcessorBase (float sampleRate, juce::AudioProcessorValueTreeState* parameterTree,
                        MacroManager* macroManager);
    virtual ~AudioProcessorBase();

    // Stores the rate and hands it to every registered parameter, in registry order.
    virtual void setSampleRate (float rate);
    virtual void setValueTreeState (juce::AudioProcessorValueTreeState* tree);
    virtual void setMacroManager (MacroManager* manager);
    // Lets every registered parameter produce its next value.
    virtual void updateAllParameters (int numSamples);
    // Audio thread: drains the message-thread queue, then the other one, updating each
    // queued parameter in queue order. Entries pushed meanwhile wait for the next call.
    virtual void processParameterChanges (int numSamples);
    virtual void snapAllParameters();

    // Message thread, before processing: registers the parameter, gives it the value
    // callback and the name, and installs the two queue notifiers.
    void initialiseParameter (Parameter& parameter, std::function<void (float)> valueCallback,
                              const juce::String& name);

    float getSampleRate() const noexcept                                  { return sampleRate; }
    juce::AudioProcessorValueTreeState* getValueTreeState() const noexcept { return parameterTree; }
    MacroManager* getMacroManager() const noexcept                        { return macroManager; }

private:
    using ChangeQueue = SpscFifo<Parameter*, (size_t) queueSlots>;
    using DrainBuffer = std::array<Parameter*, (size_t) queueSlots>;

    // Copies the entries ready now into the buffer and returns their number.
    static int drain (ChangeQueue& queue, DrainBuffer& buffer) noexcept;

    juce::AudioProcessorValueTreeState* parameterTree;
    std::vector<Parameter*> registry;
    ChangeQueue messageThreadChanges;
    DrainBuffer messageThreadDrain {};
    ChangeQueue otherThreadChanges;
    DrainBuffer otherThreadDrain {};
    MacroManager* macroManager;
    float sampleRate;

    JUCE_DECLARE_NON_COPYABLE (AudioProcessorBase)
};
}

// The product's engine base; the voice derives from it.
class Zen_AudioProcessorBase : public tessel::AudioProcessorBase
{
public:
    using tessel::AudioProcessorBase::AudioProcessorBase;
};
