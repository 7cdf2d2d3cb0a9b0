/*
 * Turns timed events into changes of one shared envelope shape and cuts each block at those
 * events, so a change takes hold on its own host sample. One event is held ahead in current;
 * parameter events write the shape, some also raising a flag, while gate events go straight to the
 * envelopes. Raised flags reach the active voices before the next span is rendered and are then
 * cleared. Events can only be popped once render has stored its queue, and active voices need
 * their inputs connected first.
 */
#include "engine/envelopes/AmpSection.h"

#include "model/ParameterIndex.h"

#include <algorithm>
#include <cmath>

namespace ParamIndex = tessel::ParamIndex;

AmpSection::AmpSection() noexcept
{
    // Each envelope keeps a pointer to the shape inside this object, so a copied section would
    // have envelopes that read the original's shape.
    for (auto& a : amps)
        a.setShape (&envelopeShape);
    stopAll();
}

void AmpSection::setSampleRate (double fs) noexcept
{
    envelopeShape.engineRate = static_cast<float> (2.0 * fs);
    envelopeShape.sustainGlideUp = static_cast<float> (std::pow (10.0, 240.0 / fs / 20.0));
    envelopeShape.sustainGlideDown = 1.0f / envelopeShape.sustainGlideUp;
    // Ten milliseconds counted in host samples, for example 480 at 48000 Hz; the cast drops any
    // fraction.
    envelopeShape.panRampLength = static_cast<std::int32_t> (fs * 0.01);
}

void AmpSection::connectInputs (const float* const* voiceInputs) noexcept
{
    for (int v = 0; v < numVoices; ++v)
        inputs[v] = voiceInputs[v];
}

void AmpSection::stopAll() noexcept
{
    for (auto& a : amps)
        a.stop();
    changeFlags = 0;
    sustainFlag = false;
}

void AmpSection::nextEvent() noexcept
{
    current = queue->pop();
}

void AmpSection::handleEvent (int position, int n) noexcept
{
    // Events that arrive out of time order (a later row served first) are applied as
    // soon as they are seen rather than never.
    while (current.code >= 0 && current.time <= position)
    {
        applyEvent (current);
        nextEvent();
    }
}

void AmpSection::forEachVoiceOfMaskedSlots (int value, int code) noexcept
{
    if (noteSlots == nullptr)
        return;

    // The low byte is the velocity and bits 16 to 31 select slots: 0x00050064 means velocity 100
    // for slots 0 and 2.
    const int velocity = value & 0xFF;
    for (int slot = 0; slot < numNoteSlots; ++slot)
    {
        if ((value & (1 << (16 + slot))) == 0)
            continue;
        const int count = noteSlots->voiceCount (slot);
        for (int i = 0; i < count; ++i)
        {
            const int voice = noteSlots->voiceAt (slot, i);
            Amp& a = amps[voice];
            if (code == envelopeGateOn)
                noteSlots->startVoice (a, voice, velocity);
            else if (code == envelopeGateOff)
                a.noteOff (velocity);
            else
                a.restart();
        }
    }
}

void AmpSection::applyEvent (const VoiceEvent& e) noexcept
{
    switch (e.code)
    {
        case ParamIndex::KbdVelToAttack:
            envelopeShape.velocityToAttack = std::log (1.0f / e.value.f) / 64.0f;
            break;
        case ParamIndex::KbdVelToRelease:
            envelopeShape.velocityToRelease = std::log (1.0f / e.value.f) / 64.0f;
            break;
        case ParamIndex::AmpAttack:
            envelopeShape.attack = e.value.f;
            changeFlags |= Amp::attackChanged;
            break;
        case ParamIndex::AmpDecay:
            envelopeShape.decay = e.value.f;
            changeFlags |= Amp::decayChanged;
            break;
        case ParamIndex::AmpSustain:
            // The lowest rung is the floor, so a sustain of 0 becomes levels[0] and not true zero.
            envelopeShape.sustain = std::max (envelopeShape.levels[0], e.value.f);
            sustainFlag = true;
            break;
        case ParamIndex::AmpRelease:
            envelopeShape.release = e.value.f;
            changeFlags |= Amp::releaseChanged;
            break;
        case envelopeGateOn:
        case envelopeGateOff:
        case envelopeRestart:
            forEachVoiceOfMaskedSlots (e.value.i, e.code);
            break;
        case hold2Pedal:
            envelopeShape.hold = e.value.i;
            changeFlags |= Amp::releaseChanged;
            break;
        default:
            break;   // Function and UnisonMode also arrive here and change nothing
    }
}

void AmpSection::render (ControlCue<VoiceEvent>& amplifierQueue, float* output, int n, std::uint64_t* active,
                         std::uint32_t* status, float* levels, int carry) noexcept
{
    queue = &amplifierQueue;
    nextEvent();

    if ((active[0] | active[1]) != 0 && n > 0)
    {
        for (int d = 0;;)
        {
            handleEvent (d, n);

            if (changeFlags != 0 || sustainFlag)
            {
                for (int v = 0; v < numVoices; ++v)
                {
                    if (! isActive (active, v))
                        continue;
                    amps[v].updateCoefficients (changeFlags);
                    if (sustainFlag)
                        amps[v].sustainChanged();
                }
                changeFlags = 0;
                sustainFlag = false;
            }

            // handleEvent has left current either empty or later than d, so the span has at least
            // one sample and the loop moves on. With n = 64 and events at 0 and 20, the spans are
            // 0 to 20 and 20 to 64, or engine samples 0 to 40 and 40 to 128.
            const int f = current.code >= 0 ? std::min (current.time, n) : n;

            // Cleared for each span because its frames still hold old data, which the first active
            // voice must overwrite. Moving an input back by carry makes index 0 its oldest carried
            // sample.
            bool accumulate = false;
            for (int v = 0; v < numVoices; ++v)
                if (isActive (active, v))
                    amps[v].process (inputs[v] - carry, output, 2 * d, 2 * f, accumulate);

            if (f >= n)
                break;
            d = f;
        }
    }
    else if (n > 0)
    {
        std::fill (output, output + 4 * n, 0.0f);
    }

    // Whatever is left (no voice sounding, or timed at or beyond the block's end) takes
    // effect now.
    while (current.code >= 0)
    {
        // A gate-on that finds no active voice is applied here, after the silence was written, so
        // its voice can be heard from the next block at the earliest. Flags raised here wait for
        // that block too.
        applyEvent (current);
        nextEvent();
    }

    for (int k = 0; k < numStatusWords; ++k)
        status[k] = 0;
    for (int slot = 0; slot < numNoteSlots; ++slot)
    {
        const int count = noteSlots != nullptr ? noteSlots->voiceCount (slot) : 0;
        int highest = 0;
        for (int i = 0; i < count; ++i)
            highest = std::max (highest, amps[noteSlots->voiceAt (slot, i)].getStage());
        // A slot with voices in stages 1 and 4 counts as stage 4; a slot without voices lands in
        // word 0.
        status[highest] |= 1u << slot;
        levels[slot] = count > 0 ? amps[noteSlots->voiceAt (slot, 0)].getLevel() : 0.0f;
    }

    // Rebuilt from the stages after the last events, so finished voices drop out and newly started
    // ones join; voice 70 is bit 6 of word 1.
    active[0] = active[1] = 0;
    for (int v = 0; v < numVoices; ++v)
        if (amps[v].getStage() != Amp::idle)
            active[v >> 6] |= std::uint64_t { 1 } << (v & 63);
}
