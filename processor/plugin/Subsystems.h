#pragma once

// The types of the processor's members that belong to other subsystems. Until a
// subsystem joins, its name here is a stand-in with the same operations (see standins/);
// joining means pointing the name at the real class and deleting the stand-in.

#include "processor/model/macros/MacroManager.h"
#include "processor/model/midicc/MidiCCManager.h"
#include "patches/manager/Zen_PatchManager.h"
#include "processor/plugin/standins/SynthStandIn.h"

namespace zen::plugin
{
using MacroManager = tessel::MacroManager;
using MidiCCManager = ::Zen_MidiCCManager;
using Synth = ::ZentrovaSynth;
using Voice = zen::standin::Voice;                         // the engine's Voice
using PatchManager = ::Zen_PatchManager;

using zen::standin::createWavetableData;                   // the table model's createWavetableData
}
