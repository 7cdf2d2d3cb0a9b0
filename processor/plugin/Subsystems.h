#pragma once

// The types of the processor's members that belong to other subsystems, named in one
// place.

#include "processor/synth/EngineVoice.h"
#include "processor/synth/ZentrovaSynth.h"
#include "patches/manager/Zen_PatchManager.h"
#include "model/macros/MacroManager.h"
#include "model/midicc/MidiCCManager.h"

namespace tessel::plugin
{
using MacroManager = tessel::MacroManager;
using MidiCCManager = ::Zen_MidiCCManager;
using Synth = ::ZentrovaSynth;
using Voice = tessel::EngineCore;                          // the engine, where its tables live
using PatchManager = ::Zen_PatchManager;

// "wavetable_data": the engine's four tables.
inline juce::ValueTree createWavetableData (Voice& voice) { return voice.tables.createWavetableData(); }
}
