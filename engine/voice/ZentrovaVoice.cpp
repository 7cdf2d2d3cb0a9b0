/*
 * Passes sample-rate changes to both the base class and the engine it owns, and stops the engine's
 * amp section when a note must end without a tail.
 */
#include "engine/voice/ZentrovaVoice.h"

ZentrovaVoice::ZentrovaVoice (juce::AudioProcessorValueTreeState& parameterTree, tessel::MacroManager* macroManager)
    : Zen_AudioProcessorBase (48000.0f, &parameterTree, macroManager),
      engine (std::make_unique<Voice> (&parameterTree))
{
}

ZentrovaVoice::~ZentrovaVoice() = default;

void ZentrovaVoice::stopNote (float, bool allowTailOff)
{
    if (! allowTailOff)
        engine->getAmpSection().stopAll();
}

void ZentrovaVoice::setSampleRate (float fs)
{
    Zen_AudioProcessorBase::setSampleRate (fs);
    engine->setSampleRate (fs);
}
