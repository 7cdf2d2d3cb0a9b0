#pragma once

// The one place where the synth and the processor name the voice engine: the framework
// voice that holds it (EngineVoice) and the engine itself (EngineCore, what the processor's
// firstVoice points at and where the tables live).

#include "processor/synth/ZentrovaVoice.h"

namespace tessel
{
using EngineVoice = ::ZentrovaVoice;
using EngineCore = ::Voice;

// The engine inside a framework voice; null for anything that is not the engine's voice.
inline EngineCore* engineCoreOf (juce::SynthesiserVoice* voice) noexcept
{
    return dynamic_cast<EngineVoice*> (voice);
}
}
