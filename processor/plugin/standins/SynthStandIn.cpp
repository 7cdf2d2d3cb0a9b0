/*
 * Keeps a synth's outward behaviour without making sound: the constructor adds one voice to hold
 * the tables, each MIDI pass overwrites the previous pass's record, and rendering only counts
 * calls and silences the requested range.
 */
#include "processor/plugin/standins/SynthStandIn.h"

#include "processor/model/tree/Zen_ValueTreeState.h"

namespace zen::standin
{
juce::ValueTree createWavetableData (Voice& voice)
{
    return voice.tables.createWavetableData();
}
}

using zen::standin::ZentrovaVoice;

ZentrovaSynth::ZentrovaSynth (Zen_ValueTreeState& parameterTree, tessel::MacroManager&, ::Zen_MidiCCManager&,
                              std::shared_ptr<juce::ValueTree> settings)
    : effects (parameterTree), userSettings (std::move (settings))
{
    // The synthesiser owns the voice and deletes it.
    addVoice (new ZentrovaVoice());
}

ZentrovaSynth::~ZentrovaSynth() = default;

void ZentrovaSynth::prepareToPlay (float sampleRate, int)
{
    setCurrentPlaybackSampleRate (sampleRate);
}

void ZentrovaSynth::processMidi (juce::MidiBuffer& midi) noexcept
{
    // Old entries stay in the array, so only indices below numReceived belong to this pass.
    numReceived = 0;
    for (const auto metadata : midi)
    {
        if (numReceived == maxRecorded)
            break;

        auto& entry = received[static_cast<size_t> (numReceived++)];
        // Entries are reused, so missing bytes must be zeroed: C0 05 is stored as C0 05 00. Longer
        // messages keep their first three bytes.
        for (int i = 0; i < 3; ++i)
            entry.bytes[i] = i < metadata.numBytes ? metadata.data[i] : 0;
        entry.position = metadata.samplePosition;
    }
    midi.clear();
}

void ZentrovaSynth::renderVoices (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    ++renderedBlocks;
    buffer.clear (startSample, numSamples);
}
