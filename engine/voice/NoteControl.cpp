/*
 * Holds the state of one note slot and passes it on to the voices the slot owns. Events write
 * controller levels, keys and gates into `sources` and the two envelopes; update then moves bend,
 * glide, envelopes and LFO intros on by one step, turns the controllers into modulation terms and
 * lets each voice read the result. Voices move between the slot and a free stack through giveVoice
 * and takeVoice, which keep the voice list, the slot's bit set and the unassigned set in step. Pan
 * for a starting voice combines a choice made for the note with the voice's unison position.
 */
#include "engine/voice/NoteControl.h"

#include "engine/envelopes/AmpEnvelope.h"
#include "engine/events/EventCodes.h"
#include "engine/lfo/LfoSettings.h"
#include "engine/voice/VoiceSlot.h"
#include "model/Numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ModDestination = tessel::ModDestination;
namespace ModSource = tessel::ModSource;
using tessel::AuxModulation;
using tessel::FreeVoiceStack;
using tessel::ModulationBlock;
using tessel::VoiceBitSet;
using tessel::VoiceList;

// Keeps plain pointers to blocks owned elsewhere, so they must outlive their use here. The
// envelopes are built anew on their settings, which is why this has to come before the events and
// updates that use them.
void NoteControl::attach (ModulationBlock* modulationBlock, LfoSettings* lfo1, LfoSettings* lfo2,
                          ModEnvelopeSettings* envelope1Block, ModEnvelopeSettings* envelope2Block,
                          OscillatorSettings* oscillatorSettings, const DualFilterBank::Parameters* filterKnobs,
                          const AuxModulation* auxBlock, VoiceBitSet* unassignedVoices) noexcept
{
    modulation = modulationBlock;
    lfoSettings[0] = lfo1;
    lfoSettings[1] = lfo2;
    envelope1Settings = envelope1Block;
    envelope2Settings = envelope2Block;
    envelope1 = ModEnvelope (envelope1Block);
    envelope2 = ModEnvelope (envelope2Block);
    oscillators = oscillatorSettings;
    filter = filterKnobs;
    aux = auxBlock;
    unassigned = unassignedVoices;
}

// Reads the low byte alone, so an event value that carries more above it can be passed whole. 127
// gives 2599.69 + 0.5, cut to 2600, and 64 gives 1310.
int NoteControl::controllerLevel (int value) noexcept
{
    // MIDI 0..127 onto the engine's controller scale 0..2600.
    return static_cast<int> (static_cast<float> (value & 0xFF) * 20.47f + 0.5f);
}

//==============================================================================
void NoteControl::handleEvent (int code, int v) noexcept
{
    using namespace tessel::EventCode;
    // The pedal, duo and voices-per-note codes act in slot 0 alone, so the callback and the writes
    // to the modulation block happen once even if several slots receive the event.
    const bool slot0 = number == 0;

    switch (code)
    {
        case VoiceModWheel:
            if (isFor (v))
                sources[modWheel] = controllerLevel (v);
            break;

        case EnvelopeGateOn:
            if (isFor (v))
            {
                confirmVoices();
                envelope1.gateOn();
                envelope2.gateOn();
                // Level and delay both go back to 0, so the LFO fade-in starts over with its
                // silent part on each gate on.
                sources[lfo1Intro] = sources[lfo2Intro] = 0;
                sources[lfo1IntroDelay] = sources[lfo2IntroDelay] = 0;
                for (int i = 0; i < voices->count; ++i)
                    voices->items[i]->resetLfos();
            }
            break;

        case EnvelopeGateOff:
            if (isFor (v))
            {
                envelope1.gateOff();
                envelope2.gateOff();
            }
            break;

        case EnvelopeRestart:
            if (isFor (v))
            {
                envelope1.stop();
                envelope2.stop();
            }
            break;

        case PhraseStart:
            jump = true;
            break;

        case NoteStart:
            if (isFor (v))
            {
                confirmVoices();
                key = v & 0xFF;
                // The key sits in the low byte and the velocity in the next: with 0x643C in the
                // low 16 bits the key is 60 and the velocity 100.
                const int vel = (v >> 8) & 0xFF;
                sources[velocity] = vel;
                velocityDrive = static_cast<float> (vel) * modulation->velocityDriveScale + modulation->velocityDriveOffset;
                velocityFactor = static_cast<float> (vel) * modulation->velocityEnv2Scale + modulation->velocityEnv2Offset;
                envelope1.setVelocity (vel);
                envelope2.setVelocity (vel);
                // Outside duo mode the second key follows the first; in duo mode it keeps the key
                // last set by NoteTarget.
                if (! modulation->duo)
                    secondKey = key;
            }
            break;

        case NoteTarget:
            if (isFor (v))
                secondKey = v & 0xFF;
            break;

        case NoteExpression:
            if (isFor (v))
                sources[expression] = controllerLevel (v);
            break;

        case NoteChannelPressure:
            if (isFor (v))
            {
                // The two pressures are stored apart, so a change of one keeps the other's share.
                // Their sum stops at the controller full scale: 2000 + 1000 gives 2600.
                channelPressure = controllerLevel (v);
                sources[aftertouch] = std::min (polyPressure + channelPressure, 2600);
            }
            break;

        case NotePressure:
            if (isFor (v))
            {
                polyPressure = controllerLevel (v);
                sources[aftertouch] = std::min (polyPressure + channelPressure, 2600);
            }
            break;

        case DuoMode:
            if (slot0)
            {
                modulation->duo = v == 1;
                if (v != 1)
                    secondKey = key;
            }
            break;

        case VoicesPerNote:
            if (slot0)
            {
                // The low byte is the voice count and the bits above it go to the callback as its
                // first argument. A count of 0 switches the global bend off.
                const int count = v & 0xFF;
                if (voicesPerNote)
                    voicesPerNote (v >> 8, count);
                modulation->globalBend = count != 0;
            }
            break;

        case PortamentoPedal:
            if (slot0)
            {
                modulation->glideSwitch = v;
                // The stored glide rate itself is left alone, so releasing the pedal and pressing
                // it again brings the same rate back.
                modulation->effectiveGlideRate = v != 0 ? modulation->glideRate : ModulationBlock::immediateGlide;
            }
            break;

        case Hold2Pedal:
            if (slot0)
            {
                envelope1.updateHoldFactor();
                envelope2.updateHoldFactor();
            }
            break;

        default:
            break;
    }
}

// Sets only the goal and the flag; update moves `bend` there in steps. An unchanged value does not
// raise the flag.
void NoteControl::setTargetBend (int v) noexcept
{
    if (v != sources[targetBend])
    {
        sources[targetBend] = v;
        sources[bendChanged] = 1;
    }
}

// Clears controllers and pressures and stops the envelopes. The key, the velocity, the bend and
// the owned voices stay as they are.
void NoteControl::reset() noexcept
{
    sources[modWheel] = sources[expression] = sources[aftertouch] = 0;
    polyPressure = channelPressure = 0;
    envelope1.stop();
    envelope2.stop();
    sources[lfo1IntroDelay] = sources[lfo2IntroDelay] = 0;
}

//==============================================================================
void NoteControl::advanceIntro (int k) noexcept
{
    // The level stays 0 for the intro time after a gate on (the delay fills first), then
    // rises to full scale over the same time again.
    constexpr std::int64_t full = 0xFFFFFF;
    const std::int64_t n = lfoSettings[k]->introIncrement;
    // With an increment of 0x100000 the 16th update is the first to pass full scale and to raise
    // the level, and the 31st brings the level to full. Capping the delay at full scale makes each
    // later update with a positive increment pass it again, so the level keeps rising.
    std::int64_t delay = sources[lfo1IntroDelay + k] + n;
    if (delay > full)
    {
        delay = full;
        sources[lfo1Intro + k] = static_cast<std::int32_t> (std::min (full, sources[lfo1Intro + k] + n));
    }
    sources[lfo1IntroDelay + k] = static_cast<std::int32_t> (delay);
}

// The order matters: the voices are updated last, so they read the bend, envelopes, intros and
// terms of the same step. With lfoOnly set, the terms of the last full update stay in force.
void NoteControl::update (int subBlock, bool lfoOnly) noexcept
{
    if (sources[bendChanged] != 0)
    {
        const int diff = sources[targetBend] - bend;
        if (diff == 0)
        {
            sources[bendChanged] = 0;
        }
        else
        {
            // Moves by 1/32 of the remaining distance but by at least 2047, so the approach also
            // ends. A distance of 131072 first shrinks by 4096; one of 2048 takes steps of 2047
            // and 1. The clamp prevents overshoot, and the update after arrival clears the flag.
            const int m = std::max (std::abs (diff) >> 5, 2047);
            bend += std::clamp (diff, -m, m);
        }
    }

    const int count = voices->count;
    for (int i = 0; i < count; ++i)
        voices->items[i]->updateGlide();
    // Cleared after the glides have run, so a phrase start lasts for one update and every voice of
    // the slot is passed while it is set.
    jump = false;

    envelope1.update();
    envelope2.update();

    advanceIntro (0);
    advanceIntro (1);

    if (! lfoOnly)
        computeTerms();
    for (int i = 0; i < count; ++i)
        voices->items[i]->update (subBlock, lfoOnly);
}

void NoteControl::computeTerms() noexcept
{
    for (int d = 0; d < ModDestination::count; ++d)
        terms[d] = controllerTerm (d);
    rates[0] = controllerRate (ModDestination::lfo1Rate);
    rates[1] = controllerRate (ModDestination::lfo2Rate);
    drive = controllerDrive();
}

//==============================================================================
void NoteControl::confirmVoices() noexcept
{
    // Voices handed over stay marked as unassigned until the slot's next gate on or note start,
    // and only then leave that set. The flag spares the loop when nothing was added since.
    if (! voicesChanged)
        return;
    for (int i = 0; i < voices->count; ++i)
        unassigned->clear (voices->items[i]->getIndex());
    voicesChanged = false;
}

void NoteControl::giveVoice (VoiceSlot* voice) noexcept
{
    const int c = voices->count;
    voice->note = this;
    // By the number of voices already held, the factors run 0, 1, -2, 3, -4, so added voices glide
    // with growing offsets of alternating sign.
    voice->glideSpreadFactor = static_cast<float> ((c & 1) != 0 ? c : -c);
    // A voice that joins others takes over the glide state of the first, so it starts from where
    // the note is now. The first voice has nothing to copy from and keeps its own.
    if (c > 0)
        voice->copyGlide (*voices->items[0]);
    if (voices->append (voice))
        voiceBits.set (voice->getIndex());
    voicesChanged = true;
}

// Gives up the voice added last, so the first one, whose glide new voices copy, goes last. The
// voice loses its link to this slot and is marked unassigned at once; an empty slot returns null.
VoiceSlot* NoteControl::takeVoice() noexcept
{
    if (voices->count == 0)
        return nullptr;
    VoiceSlot* voice = voices->items[--voices->count];
    voices->items[voices->count] = nullptr;
    voice->note = nullptr;
    voiceBits.clear (voice->getIndex());
    unassigned->set (voice->getIndex());
    return voice;
}

// `d` must be 0 or more, since the count cannot fall below 0 to end the loop. The remaining voices
// keep their old unison positions until fillVoices sets them again.
void NoteControl::trimVoices (int d, FreeVoiceStack& stack) noexcept
{
    while (voices->count > d)
        stack.push (takeVoice());
}

// May end with fewer than `d` voices when the stack runs out or the list is full. Positions are
// set even if nothing was added, so a call after trimVoices also respaces a smaller group.
void NoteControl::fillVoices (int d, FreeVoiceStack& stack) noexcept
{
    while (voices->count < d && voices->count < VoiceList::capacity)
    {
        VoiceSlot* voice = stack.pop();
        if (voice == nullptr)
            break;
        giveVoice (voice);
    }
    setUnisonPositions();
}

// An odd count puts the first voice in the centre, and the others form pairs spread evenly out to
// 1. Four voices get 0.5, -0.5, 1, -1; three get 0, 1, -1.
void NoteControl::setUnisonPositions() noexcept
{
    const int n = voices->count;
    int first = 0;
    if ((n & 1) != 0)
    {
        voices->items[0]->spreadFactor = 0.0f;
        first = 1;
    }

    const int m = n - first;
    if (m <= 0)
        return;
    const float c = 2.0f / static_cast<float> (m);
    for (int j = 0; j < m; ++j)
    {
        const float magnitude = static_cast<float> (j / 2 + 1) * c;
        voices->items[first + j]->spreadFactor = (j & 1) == 0 ? magnitude : -magnitude;
    }
}

//==============================================================================
float NoteControl::controllerSum (int destination, float k) const noexcept
{
    const float* a = modulation->matrix[destination];
    // Times 20 brings velocity close to the controllers' range: 127 becomes 2540 beside their
    // 2600.
    const float velocitySource = static_cast<float> (sources[velocity] * 20);
    float sum = 0.0f;
    // Each product is cut to a whole number before it is added, so two shares of 0.9 give 0 and
    // not 1. Adding first and cutting once would change the result.
    sum += static_cast<float> (static_cast<int> (a[ModSource::modWheel] * k * static_cast<float> (sources[modWheel])));
    sum += static_cast<float> (static_cast<int> (a[ModSource::aftertouch] * k * static_cast<float> (sources[aftertouch])));
    sum += static_cast<float> (static_cast<int> (a[ModSource::expression] * k * static_cast<float> (sources[expression])));
    sum += static_cast<float> (static_cast<int> (velocitySource * (a[ModSource::velocity] * k)));
    return sum;
}

// Each destination has its own scale, and the sum is cut to an integer. Amounts of 0 return early,
// which saves the sum for unused destinations.
int NoteControl::controllerTerm (int destination) const noexcept
{
    const float* a = modulation->matrix[destination];
    if (a[0] == 0.0f && a[1] == 0.0f && a[2] == 0.0f && a[3] == 0.0f)
        return 0;

    switch (destination)
    {
        case ModDestination::osc1TablePosition:
        case ModDestination::osc2TablePosition:
        case ModDestination::lfo1TablePosition:
        case ModDestination::lfo2TablePosition:
        {
            // Limited to the controller full scale first, then mapped to -255..255 table steps:
            // half of full scale gives 127.
            const int c = std::clamp (static_cast<int> (controllerSum (destination, 111.0f)), -controllerFullScale, controllerFullScale);
            return std::clamp (static_cast<int> (static_cast<float> (c) / static_cast<float> (controllerFullScale) * 255.0f), -255, 255);
        }
        case ModDestination::aux:
        case ModDestination::pitch:
            return static_cast<int> (controllerSum (destination, 111.0f));
        case ModDestination::filter:
            return static_cast<int> (controllerSum (destination, 127.0f));
        case ModDestination::filterSep:
            return static_cast<int> (controllerSum (destination, 409.6f));
        case ModDestination::filterQ:
            // The shift rounds down where the cast before it rounds toward zero: 65536 gives 2,
            // but -1 gives -1.
            return static_cast<int> (controllerSum (destination, 3276.8f)) >> 15;
        case ModDestination::filterFreq:
            return static_cast<int> (controllerSum (destination, 3276.8f));
        default:
            return 0;
    }
}

float NoteControl::controllerRate (int destination) const noexcept
{
    const float* a = modulation->matrix[destination];
    if (a[0] == 0.0f && a[1] == 0.0f && a[2] == 0.0f && a[3] == 0.0f)
        return 0.0f;
    // The limit keeps the returned rate within -1..1, however many sources add up.
    const int c = std::clamp (static_cast<int> (controllerSum (destination, 111.0f)), -controllerFullScale, controllerFullScale);
    return static_cast<float> (c) / static_cast<float> (controllerFullScale);
}

// Unlike controllerSum this keeps the fractions and sets no limit. A full mod wheel at an amount
// of 1 gives 2600 / 2560, about 1.016.
float NoteControl::controllerDrive() const noexcept
{
    constexpr float k = 1.0f / 2560.0f;
    const float* a = modulation->matrix[ModDestination::drive];
    float sum = 0.0f;
    sum += a[ModSource::modWheel] * k * static_cast<float> (sources[modWheel]);
    sum += a[ModSource::aftertouch] * k * static_cast<float> (sources[aftertouch]);
    sum += a[ModSource::expression] * k * static_cast<float> (sources[expression]);
    sum += a[ModSource::velocity] * k * static_cast<float> (sources[velocity] * 20);
    return sum;
}

//==============================================================================
void NoteControl::applyVoicePan (Amp& amp, const VoiceSlot& voice, int vel) noexcept
{
    ModulationBlock& m = *modulation;
    const float s = m.panSpread;
    float b = 0.0f;

    switch (m.panMode)
    {
        case 1:   // left to right across the keyboard
            // Key 60 is the centre and 24 keys reach the full spread: with a spread of 100, key 84
            // gives 1 and key 36 gives -1. Keys further out go beyond that, as nothing is limited
            // here.
            b = static_cast<float> (key - 60) * 0.041666668f * (s * 0.01f);
            break;
        case 2:   // random
            // A draw of 0 gives -s / 100 and one of 32767 gives +s / 100. Each call draws anew, so
            // voices of one note can land apart.
            b = static_cast<float> (tessel::Random15::next()) * (s * 0.02f / 32767.0f) - s * 0.01f;
            break;
        case 3:   // alternate by slot
            // Even slots get +s / 100 and odd slots -s / 100.
            b = static_cast<float> (static_cast<double> (s - static_cast<float> (number & 1) * 2.0f * s) * 0.01);
            break;
        case 4:   // a fixed side per key
            b = m.keyPanFlags[key & 0x7F] ? -(s * 0.01f) : s * 0.01f;
            break;
        case 5:   // towards the lighter side
        {
            const float d = m.panSum >= 0.0f ? -1.0f : 1.0f;
            // The slot's previous side is taken out of the sum before the new one goes in, so a
            // reused slot is not counted twice. From zero, a first slot gets -1 and a second one
            // then +1, which brings the sum back to 0.
            m.panSum = m.panSum - m.panLast[number] + d;
            m.panLast[number] = d;
            b = d * (s * 0.01f);
            break;
        }
        default:
            break;
    }

    const float w = static_cast<float> (m.unisonSpread) * 0.01f;
    const float p = voice.spreadFactor;
    float u;
    // A width of 50 scales the positions 0.5, -0.5, 1, -1 to 0.25, -0.25, 0.5, -0.5. A width of
    // -50 uses only their sign and gives 0.5, -0.5, 0.5, -0.5; a centred voice stays in the
    // centre.
    if (w >= 0.0f)
        u = p * w;
    else
        u = p > 0.0f ? std::abs (w) : (p < 0.0f ? -std::abs (w) : 0.0f);

    amp.noteOn (vel, b + u);
}

// Needs room for 128 flags. The sequence starts from the same value on each call, so a key gets
// the same side whenever the table is built.
void NoteControl::buildKeyPanFlags (bool* flags) noexcept
{
    static constexpr bool pattern[8] = { false, true, true, false, false, false, true, true };
    int v = 0;
    for (int i = 0; i < 128; ++i)
    {
        // The remainder keeps v below 128, so the product stays small. From 0 it goes to 1007 %
        // 128 = 111, then to 6890 % 128 = 106.
        v = ((v + 19) * 53) % 128;
        // For key 0, 111 % 34 = 9 passes the test but the pattern holds false, so the flag is
        // false. For key 1, 106 % 34 = 4 passes and the pattern holds true, so it is true.
        flags[i] = ((v % 34) <= 17) == pattern[i % 8];
    }
}
