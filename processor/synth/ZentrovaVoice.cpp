/*
 * Passes the framework voice's stop and rate calls on to the engine bases. A stop with tail-off
 * does nothing here, and a new rate reaches the parameter base before the engine reads from it.
 */
#include "processor/synth/ZentrovaVoice.h"

#include "model/tree/Zen_ValueTreeState.h"

ZentrovaVoice::ZentrovaVoice (Zen_ValueTreeState& parameterTree, tessel::MacroManager& macroManager)
    : Zen_AudioProcessorBase (48000.0f, &parameterTree, &macroManager),
      Voice (&parameterAccess),   // stored only: read at the first rate change
      parameterAccess (parameterTree)
{
}

ZentrovaVoice::~ZentrovaVoice() = default;

void ZentrovaVoice::stopNote (float, bool allowTailOff)
{
    if (! allowTailOff)
        stopAll();
}

void ZentrovaVoice::setSampleRate (float fs)
{
    Zen_AudioProcessorBase::setSampleRate (fs);
    Voice::setSampleRate (fs);
}
