#include "processor/plugin/standins/SynthStandIn.h"

#include "processor/model/tree/Zen_ValueTreeState.h"

namespace zen::standin
{
TableSet::TableSet()
{
    for (auto& table : tables)
        table = juce::ValueTree ("Table", { { "interpolation-type", 1 } });
}

juce::ValueTree TableSet::getState (int index) const
{
    return juce::isPositiveAndBelow (index, numTables) ? tables[static_cast<size_t> (index)].createCopy()
                                                       : juce::ValueTree();
}

void TableSet::setState (int index, const juce::ValueTree& table)
{
    if (juce::isPositiveAndBelow (index, numTables))
        tables[static_cast<size_t> (index)] = table.createCopy();
}

juce::ValueTree createWavetableData (const Voice& voice)
{
    juce::ValueTree data ("wavetable_data");
    for (int i = 0; i < TableSet::numTables; ++i)
        data.appendChild (voice.tables.getState (i), nullptr);
    return data;
}

ZentrovaSynth::ZentrovaSynth (Zen_ValueTreeState& parameterTree, tessel::MacroManager&, ::Zen_MidiCCManager&,
                              std::shared_ptr<juce::ValueTree> settings)
    : effects (parameterTree), userSettings (std::move (settings))
{
    addVoice (new ZentrovaVoice());
}

ZentrovaSynth::~ZentrovaSynth() = default;

void ZentrovaSynth::prepareToPlay (float sampleRate, int)
{
    setCurrentPlaybackSampleRate (sampleRate);
}

void ZentrovaSynth::processMidi (juce::MidiBuffer& midi) noexcept
{
    numReceived = 0;
    for (const auto metadata : midi)
    {
        if (numReceived == maxRecorded)
            break;

        auto& entry = received[static_cast<size_t> (numReceived++)];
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
}
