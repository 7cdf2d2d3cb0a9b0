// The parameter listener and the rules by which some parameters follow others.

#include "processor/synth/ZentrovaSynth.h"

#include "engine/events/EventCodes.h"
#include "model/parameters/ChoiceParameters.h"
#include "model/parameters/CurvedParameters.h"
#include "model/parameters/FloatParameters.h"
#include "model/parameters/LogParameters.h"
#include "model/parameters/ParameterAnnouncements.h"
#include "model/tree/Zen_ValueTreeState.h"

#include <algorithm>
#include <cmath>

namespace
{
namespace P = tessel::ParamIndex;

// The parameter's value in its own units at a normalised value, snapped to its range.
float realValue (const ZentrovaParameter& p, float normalised)
{
    const ZentrovaParameter::ScopedRangeRead range (p);
    return range->snapToLegalValue (range->convertFrom0to1 (normalised));
}

int choiceOf (ZentrovaParameter* p) noexcept
{
    auto* choice = dynamic_cast<StringParameter*> (p);
    return choice != nullptr ? choice->getChoiceIndex() : 0;
}

void setModeOf (ZentrovaParameter* p, int mode)
{
    if (auto* modal = dynamic_cast<ModalFloatParameter*> (p))
        modal->setMode (juce::jlimit (0, modal->getModeCount() - 1, mode));
}

// A modulation destination and the amount that follows the aux destination when the
// modulation goes to "Aux LFO Amount" (choice 12).
struct AuxFollower
{
    int destination;
    int amount;
};

constexpr AuxFollower auxFollowers[] = {
    { P::ModWheelDest, P::ModWheelAuxAmount },
    { P::AftertouchDest, P::AftertouchAuxAmount },
    { P::ExpressionDest, P::ExpressionAuxAmount },
    { P::VelocityDest, P::VelocityAuxAmount },
};

constexpr int auxLfoAmountChoice = 12;
// An amount that follows the aux destination takes amount mode (destination + 11).
constexpr int auxModeOffset = 11;
// FilterType below this normalised value is one of the six single filters.
constexpr float firstDualFilterType = 0.6875f;
}

ZentrovaParameter* ZentrovaSynth::parameter (int index) const noexcept
{
    return index >= 0 && index < P::NumIndexed ? parameterTree.parametersByIndex[static_cast<std::size_t> (index)] : nullptr;
}

void ZentrovaSynth::postParameter (ControlCueType row, int index) noexcept
{
    if (auto* p = parameter (index))
        postEvent (row, index, p->getEngineValue(), 0);
}

ParameterValue ZentrovaSynth::eventValueOf (const ZentrovaParameter& p) noexcept
{
    const auto value = p.getEngineValue();

    // The bend as a signed 16-bit number, centred: the parameter's range runs from -16384
    // to 16382, so its middle (the wheel at rest) is -1, which would put every note a
    // fraction of a semitone low (the oscillators' pitch steps are 1/32 semitone, taken
    // downward). Shifted by one, rest gives exactly 0 and the two ends +-16383. The top
    // then goes out as 16384, which the engine turns into exactly the full range up; 16383
    // would fall just short of it and the pitch steps would take it a whole 1/32 semitone
    // lower. (The bottom needs no such help: taken downward it lands on the full range.)
    if (p.getIndex() == P::PitchBend)
    {
        const long bend = std::clamp (std::lround (realValue (p, value.f)) + 1, -16383L, 16383L);
        return ParameterValue (static_cast<int> (bend == 16383 ? 16384 : bend) & 0xFFFF);
    }

    if (p.getIndex() == P::ModWheelInput)
        return ParameterValue (static_cast<int> (realValue (p, value.f)) & 0x7F);

    return value;
}

// Host automation arrives here on the audio thread through the framework parameter, which
// holds its own listener lock (and the parameter tree's adapter its own) while it tells
// its listeners. Those two locks are the framework's and stay: a host's automation cannot
// bypass them. The message thread takes a parameter's locks only to add or remove a
// listener (an editor opening or closing) or while it changes that same parameter itself
// (an edit, a patch load), and then only for its listeners' calls, which post to a queue,
// store an atomic or update a display. What this listener adds takes no lock: the row
// comes from the thread's role.
void ZentrovaSynth::parameterValueChanged (int parameterIndex, float)
{
    if (parameterIndex < 0 || parameterIndex >= static_cast<int> (byHostIndex.size()))
        return;

    auto* p = byHostIndex[static_cast<std::size_t> (parameterIndex)];
    if (p == nullptr)
        return;   // the host's macro parameters reach the engine through the macros

    // A value the audio thread set has reached the engine already: its delivery on the
    // message thread is for everyone else. So has a patch's: the patch manager told the
    // synth each step of the load, and the outcome it announces is for everyone else.
    const auto row = rowForCallingThread();
    if (row == MessageThreadRow && delivery.isDelivering (parameterIndex))
        return;
    if (tessel::ParameterAnnouncements::isAnnouncingOutcome (parameterIndex))
        return;
    const auto value = eventValueOf (*p);
    const int index = p->getIndex();

    if (index == P::ModWheelInput)
    {
        // Straight to the keyboard handler, as the wheel's own event.
        pushKeyboard (row, VoiceEvent (tessel::EventCode::ModWheel, value, 0));
        return;
    }

    postEvent (row, index, value, 0);
    if (index != P::PitchBend)
        updateDependentParameters (index, row, false);
}

void ZentrovaSynth::updateDependentParameters (int index, int row, bool keepHold)
{
    const auto applies = [index] (int i) { return index == allParameters || index == i; };
    const auto post = [this, row] (int i)
    {
        if (row != noPosting)
            postParameter (static_cast<ControlCueType> (row), i);
    };

    // An LFO rate reads and shows cycles per bar while its LFO is synced (ENV Rate Clock
    // or Midi), hertz otherwise.
    for (const auto& [sync, rate] : { std::pair { P::LFO1Sync, P::LFO1Rate }, std::pair { P::LFO2Sync, P::LFO2Rate } })
    {
        if (! applies (sync))
            continue;
        if (auto* lfoRate = dynamic_cast<Zen_LfoRateParameter*> (parameter (rate)))
            lfoRate->setSyncMode (choiceOf (parameter (sync)) >= 2);
        post (rate);
    }

    // The dual filter types let the separation go down to -24 semitones.
    if (applies (P::FilterType))
    {
        auto* type = parameter (P::FilterType);
        if (auto* separation = dynamic_cast<FloatParameter*> (parameter (P::FilterSep)); type != nullptr && separation != nullptr)
        {
            separation->setMinimum (type->getValue() < firstDualFilterType ? 0.0f : -24.0f);
            parameterValueChanged (separation->getParameterIndex(), separation->getValue());
        }
    }

    if (applies (P::AuxModDestination))
    {
        const int destination = choiceOf (parameter (P::AuxModDestination));
        setModeOf (parameter (P::AuxModAmount), destination);
        setModeOf (parameter (P::AuxModEnvelope), destination);
        for (const auto& follower : auxFollowers)
            if (choiceOf (parameter (follower.destination)) == auxLfoAmountChoice)
                setModeOf (parameter (follower.amount), destination + auxModeOffset);
    }

    for (const auto& follower : auxFollowers)
        if (applies (follower.destination) && choiceOf (parameter (follower.destination)) >= auxLfoAmountChoice)
            setModeOf (parameter (follower.amount), choiceOf (parameter (P::AuxModDestination)) + auxModeOffset);

    // Chord memory and Keyboard Hold exclude each other, except as a patch set them.
    if (applies (P::ChordMemory) && ! keepHold)
    {
        auto* chordMemory = parameter (P::ChordMemory);
        if (auto* hold = parameter (P::KeyboardHold); chordMemory != nullptr && hold != nullptr && chordMemory->getValue() > 0.5f)
        {
            hold->setValue (0.0f);
            if (row != noPosting)
                postEvent (static_cast<ControlCueType> (row), P::KeyboardHold, ParameterValue (0), 0);
        }
    }
}
