// The voice engine's block path: the control pass per sub-block, then the stages over the
// whole block, then the carry into the next block.

#include "engine/voice/Voice.h"

#include "engine/events/EventCodes.h"

#include <algorithm>
#include <cstring>

namespace EventCode = tessel::EventCode;
using tessel::KnobSmoothing;
using tessel::NoteSlotLevels;
using tessel::NoteSlotStatus;
using tessel::SynthQueues;
using tessel::VoiceBitSet;

void Voice::process (SynthQueues& queues, const float* const* /*inputs: the synth hands none*/, float* out, int n, int triggered,
                     NoteSlotStatus* slotStatus, NoteSlotLevels* slotLevels) noexcept
{
    std::uint32_t* status = slotStatus->word;
    float* levels = slotLevels->level;
    if (n <= 0)
        return;

    if (preparedSize == 0)
    {
        std::fill (out, out + 4 * n, 0.0f);
        return;
    }

    // A caller that breaks the prepared size still gets every sample: the block is
    // rendered in prepared-size pieces, the events all taking effect in the first.
    for (int done = 0; done < n;)
    {
        const int chunk = std::min (n - done, preparedSize);
        processBlock (queues, out + 4 * done, chunk, done == 0 ? triggered : 0, status, levels);
        done += chunk;
    }
}

void Voice::processBlock (SynthQueues& queues, float* out, int n, int triggered, std::uint32_t* status, float* levels) noexcept
{
    const int m = carry;
    const int total = 2 * n;
    subBlockCount = (n - (m >> 1) + 31) >> 5;
    parameterQueue = &queues.parameterQueue;
    noteQueue = &queues.noteQueue;

    processControl (status[0]);

    for (int s = 0; s < numNoteSlots; ++s)
    {
        if ((triggered & (1 << s)) != 0)
        {
            const VoiceBitSet& set = noteControls[s].voiceSet();
            active.words[0] |= set.words[0];
            active.words[1] |= set.words[1];
        }
    }
    active.words[0] &= ~unassigned.words[0];
    active.words[1] &= ~unassigned.words[1];

    if (subBlockCount > 0)
        oscillators->renderSegments (active.words);

    mixer->mixActiveVoices (total, m, active.words);
    filterBank.process (active.words, m, total);
    ampSection.render (queues.amplifierQueue, out, n, active.words, status, levels, m);

    carry = m - total;
    if (carry < 0)
    {
        carry += subBlockCount * subBlockSize;
        moveCarry();
    }

    auto& mipMap = oscillators->getMipMap();
    if (mipMap.isBuilding())
        mipMap.runBuildStep();
}

void Voice::moveCarry() noexcept
{
    if (carry == 0)
        return;

    const int end = subBlockCount * subBlockSize;
    const size_t bytes = sizeof (float) * static_cast<size_t> (carry);
    for (int v = 0; v < numVoices; ++v)
    {
        float* buffers[3] = { wiring[v].osc1Output, wiring[v].osc2Output, wiring[v].noiseOutput };
        const bool sounding = active.test (v);
        for (float* b : buffers)
        {
            if (sounding)
                std::memmove (b - carry, b + end - carry, bytes);
            else
                std::memset (b - carry, 0, bytes);
        }
    }
}

//==============================================================================
void Voice::processControl (std::uint32_t silentSlots) noexcept
{
    filterBank.clearTypeSegments();
    oscillatorSettings.clearSegments();
    parameterHead = parameterQueue->pop();
    noteHead = noteQueue->pop();

    for (int i = 0; i < subBlockCount; ++i)
    {
        while (parameterHead.code >= 0 && parameterHead.time == i)
        {
            applyParameterEvent (i);
            parameterHead = parameterQueue->pop();
        }

        dispatchNoteEvents (i);
        smoothKnobs();

        if (oscillatorSettings.oscMixPending != oscillatorSettings.oscMix
            || oscillatorSettings.noiseMixPending != oscillatorSettings.noiseMix)
            oscillatorSettings.applyMixChanges();

        globalLfos[0].process();
        globalLfos[1].process();

        for (int s = 0; s < numNoteSlots; ++s)
            noteControls[s].update (i, ((silentSlots >> s) & 1u) != 0);
    }

    filterBank.closeTypeSegments (subBlockCount);
    oscillatorSettings.closeSegment (subBlockCount);

    // Whatever is left (timed beyond the block, or out of time order) takes effect now,
    // before rendering.
    while (parameterHead.code >= 0 || noteHead.code >= 0)
    {
        if (parameterHead.code >= 0)
        {
            applyParameterEvent (subBlockCount);
            parameterHead = parameterQueue->pop();
        }
        else
        {
            dispatchNoteEvent (noteHead);
            noteHead = noteQueue->pop();
        }
    }

    if (smoothing.counter == KnobSmoothing::jumpKnobs)
    {
        smoothKnobs();   // the first block's late events jump too
        smoothing.counter = 0;
    }
}

void Voice::dispatchNoteEvents (int i) noexcept
{
    while (noteHead.code >= 0 && noteHead.time == i)
    {
        dispatchNoteEvent (noteHead);
        noteHead = noteQueue->pop();
    }
}

void Voice::dispatchNoteEvent (const VoiceEvent& e) noexcept
{
    if (e.code == EventCode::Hold2Pedal)
        envelopeSettings[0].hold = envelopeSettings[1].hold = e.value.i > 0;

    for (auto& n : noteControls)
        n.handleEvent (e.code, e.value.i);
}

void Voice::smoothKnobs() noexcept
{
    KnobSmoothing& k = smoothing;
    if (k.flags == 0)
        return;

    auto& p = filterBank.parameters;
    if (k.counter == KnobSmoothing::jumpKnobs)
    {
        if ((k.flags & KnobSmoothing::cutoffFlag) != 0)
            p.frequency = static_cast<std::uint8_t> (k.cutoffTarget);
        if ((k.flags & KnobSmoothing::resonanceFlag) != 0)
            p.resonance = static_cast<std::uint8_t> (k.resonanceTarget);
        if ((k.flags & KnobSmoothing::separationFlag) != 0)
            p.separation = static_cast<std::int16_t> (k.separationTarget);
        k.flags = 0;
        k.cutoffStep = k.resonanceStep = k.separationStep = 0;
        return;
    }
    if ((k.counter & 3) == 0 && (k.flags & KnobSmoothing::cutoffFlag) != 0)
    {
        p.frequency = static_cast<std::uint8_t> (p.frequency + k.cutoffStep);
        if (p.frequency == k.cutoffTarget)
        {
            k.cutoffStep = 0;
            k.flags &= ~KnobSmoothing::cutoffFlag;
        }
    }
    if ((k.counter & 1) == 0)
    {
        if ((k.flags & KnobSmoothing::resonanceFlag) != 0)
        {
            p.resonance = static_cast<std::uint8_t> (p.resonance + k.resonanceStep);
            if (p.resonance == k.resonanceTarget)
            {
                k.resonanceStep = 0;
                k.flags &= ~KnobSmoothing::resonanceFlag;
            }
        }
        if ((k.flags & KnobSmoothing::separationFlag) != 0)
        {
            p.separation = static_cast<std::int16_t> (p.separation + k.separationStep);
            if (p.separation == k.separationTarget)
            {
                k.separationStep = 0;
                k.flags &= ~KnobSmoothing::separationFlag;
            }
        }
    }
    ++k.counter;
}
