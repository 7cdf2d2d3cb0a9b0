// The plug-in's entry points: the framework's client code asks for the processor here,
// and the processor asks for its editor here. Compiled with the interface, so the
// instrument core builds and tests without any GUI code of ours.

#include "editor/container/Zentrova3AudioProcessorEditor.h"
#include "processor/plugin/Zentrova3AudioProcessor.h"

juce::AudioProcessorEditor* Zentrova3AudioProcessor::createEditor()
{
    return new Zentrova3AudioProcessorEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new Zentrova3AudioProcessor();
}
