// The instrument core's tests link no interface code: the processor's editor is the
// framework's generic one here.

#include "processor/plugin/Zentrova3AudioProcessor.h"

juce::AudioProcessorEditor* Zentrova3AudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}
