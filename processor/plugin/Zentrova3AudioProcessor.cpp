#include "processor/plugin/Zentrova3AudioProcessor.h"

Zentrova3AudioProcessor::Zentrova3AudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

Zentrova3AudioProcessor::~Zentrova3AudioProcessor() = default;

void Zentrova3AudioProcessor::prepareToPlay (double, int) {}
void Zentrova3AudioProcessor::releaseResources() {}

bool Zentrova3AudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

void Zentrova3AudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
    midi.clear();
}

void Zentrova3AudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement state ("STATE");
    copyXmlToBinary (state, destData);
}

void Zentrova3AudioProcessor::setStateInformation (const void*, int) {}
