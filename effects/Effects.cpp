/*
 * Turns the voice engine's double-rate block into host-rate output while applying queued parameter
 * events at their sample times. render pops events into the shared `pending` slot and alternates
 * processEvents, which applies what is due, with process, which runs the audio up to the next
 * event. The events set the chorus and echo flags, from which `mode` is built; process picks the
 * stages by `mode` and refreshes it from what they report. Rates and buffers must be set before
 * render produces sound.
 */
#include "effects/Effects.h"

#include "effects/decimator/CHalfBandFilterStandard.h"
#include "engine/events/EventCodes.h"
#include "model/ParameterIndex.h"
#include "model/StoredNumbers.h"
#include "model/settings/SettingsIds.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace EventCode = tessel::EventCode;
namespace ParamIndex = tessel::ParamIndex;

// Memory from the aligned operator new[] must go back through the aligned operator delete[] with
// the same alignment, which the default deleter would not do.
void Effects::AlignedFree::operator() (float* p) const noexcept
{
    ::operator delete[] (p, std::align_val_t (16));
}

Effects::Effects (tessel::ParameterAccess& parameters)
    : reverb (parameters, 48000.0f)
{
    echo = std::make_unique<Echo>();

    decimator = std::make_unique<CHalfBandFilterStandard>();
    decimator->setStereo();
    decimator->setGain (0.5f);   // 0.25 until the first Volume event

    chorus = std::make_unique<ChorusIntReference>();

    // The standalone program sets the application factory; a plug-in never does.
    isPlugin = juce::JUCEApplicationBase::createInstance == nullptr;
}

Effects::~Effects() = default;

void Effects::setSampleRate (float hostRate)
{
    // The chorus is given the host rate and host frame counts, the echo twice both; these calls
    // and the frame counts in process must stay consistent.
    chorus->setSampleRate (hostRate);
    echo->setSampleRate (2.0f * hostRate);
    reverb.setSampleRate (hostRate);
}

void Effects::prepare (int newMaxBlockSize)
{
    // A size of zero or less leaves no buffer, and render then answers with silence.
    maxBlockSize = std::max (0, newMaxBlockSize);
    workBuffer.reset();
    if (maxBlockSize > 0)
    {
        // Each host frame is two engine frames of two channels: 512 host frames need 2048 floats.
        const auto floats = 4 * static_cast<size_t> (maxBlockSize);
        workBuffer.reset (static_cast<float*> (::operator new[] (floats * sizeof (float), std::align_val_t (16))));
        std::fill (workBuffer.get(), workBuffer.get() + floats, 0.0f);
    }
    reverb.prepare (4 * maxBlockSize);
}

void Effects::reset()
{
    echo->resetDelayLines();
    chorus->reset();
    // This clears more than a reset request would: none is left for the first block.
    resetRequested.store (false);
}

void Effects::setTempo (float bpm) noexcept
{
    // Clamp before truncating so that no host value (0, huge, not a number) is out of
    // range for the conversion.
    float clamped = static_cast<float> (Echo::minTempo);
    // A value that is not a number fails this comparison and keeps the minimum. With the limits 16
    // and 768, 120.7 becomes 120, 0 becomes 16 and 1000 becomes 768.
    if (bpm > clamped)
        clamped = std::min (bpm, static_cast<float> (Echo::maxTempo));
    echo->setTempo (static_cast<int> (clamped));
}

void Effects::requestReset() noexcept
{
    // Several requests before the next chunk merge into one, because the flag is taken and cleared
    // in a single exchange.
    resetRequested.store (true);
}

void Effects::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property == tessel::settings::ids::reverbPreset)
        reverb.loadPreset (tessel::storedInt (tree.getProperty (property), -1));   // ignores values outside 0..4
}

// ---------------------------------------------------------------------------------------

void Effects::render (Queue& queue, const float* engineBlock, float* outLeft, float* outRight, int numSamples) noexcept
{
    if (maxBlockSize <= 0 || numSamples <= 0)
    {
        // Not prepared: silence, and the queued events wait for the first prepared block.
        if (numSamples > 0)
        {
            std::fill (outLeft, outLeft + numSamples, 0.0f);
            std::fill (outRight, outRight + numSamples, 0.0f);
        }
        return;
    }

    // Primes the slot that processEvents reads; it must be filled before the loop starts.
    pending = queue.pop();

    int position = 0;
    while (position < numSamples)
    {
        // Afterwards pending.time lies beyond position, either as the next event's time or as the
        // block length, so each chunk has at least one frame and the loop ends.
        processEvents (queue, position, numSamples);
        // A block longer than the prepared size runs in chunks of the prepared size.
        const int chunkEnd = std::min ({ pending.time, numSamples, position + maxBlockSize });
        // With a prepared size of 256, a block of 512 and one event at 100, the chunks are 0 to
        // 100, 100 to 356 and 356 to 512.
        process (engineBlock, outLeft, outRight, position, chunkEnd);
        position = chunkEnd;
    }

    // Events timed at or beyond the block's end still take effect, before the next block.
    while (! pending.isEmpty())
    {
        // The slot must be drained here, since the next render call overwrites it and would lose
        // the event.
        applyEvent (pending, numSamples);
        pending = queue.pop();
    }
}

void Effects::processEvents (Queue& queue, int position, int blockLength) noexcept
{
    // An event whose time has already passed (out of order) is applied at once.
    while (! pending.isEmpty() && pending.time <= position)
    {
        applyEvent (pending, position);
        pending = queue.pop();
    }

    // With no event left, the block's end takes the place of the next event time in render's chunk
    // calculation.
    if (pending.isEmpty())
        pending.time = blockLength;
}

void Effects::process (const float* engineBlock, float* outLeft, float* outRight, int start, int end) noexcept
{
    const int n = end - start;
    if (n <= 0)
        return;

    // A reset takes effect before the chunk's input reaches the echo and the reverb, so a
    // note that starts with a patch change keeps its tails.
    if (resetRequested.exchange (false))
        clearTails (start);

    // Input and outputs are addressed from the block's start, but the work buffer is refilled from
    // its beginning for every chunk. A chunk may therefore not exceed maxBlockSize.
    const float* input = engineBlock + 4 * static_cast<size_t> (start);
    float* work = workBuffer.get();
    float* left = outLeft + start;
    float* right = outRight + start;

    // Bit 0 of the mode stands for the chorus and bit 1 for the echo. Each stage returns whether
    // it is still active.
    switch (mode)
    {
        case 1:
            chorusActive = chorus->process (input, work, n);
            break;
        case 2:
            echoActive = echo->process (input, work, 2 * n);
            break;
        case 3:
            chorusActive = chorus->process (input, work, n);
            // The echo works in place on the chorus output, so the chorus has to run first.
            echoActive = echo->process (work, work, 2 * n);
            break;
        default:
            break;
    }

    if (mode == 0)
    {
        // With both stages idle the work buffer holds nothing of this chunk, so the decimator
        // reads the engine block directly.
        decimator->process (input, left, right, n, true);
    }
    else
    {
        decimator->process (work, left, right, n, true);
        // Updated after decimation, so a stage that has just finished still contributes this
        // chunk. If the echo returns 0 in mode 3, the next chunk runs in mode 1. A stage dropped
        // here is no longer called and returns only through an event.
        mode = chorusActive + 2 * echoActive;
    }

    if (reverbOn != 0)
        reverb.process (left, right, left, right, n);
}

void Effects::clearTails (int position) noexcept
{
    // The position is used for the record alone; the clearing itself happens immediately. The
    // chorus is left as it is.
    if (record != nullptr)
        record->add (tessel::SoundRecord::Kind::TailsCleared, tessel::SoundRecord::AudioThread, 0, 0, position);
    echo->clearFilters();
    echo->restartTaps();
    reverb.clearGradually();
}

void Effects::updateChorusActive() noexcept
{
    // Level and state events both come here, after the chorus has taken the new value. The sum
    // below relies on both flags being 0 or 1.
    chorusActive = chorus->isOn() ? chorus->isActive() : 0;
    mode = chorusActive + 2 * echoActive;
}

void Effects::applyEvent (const VoiceEvent& event, int position) noexcept
{
    // Both readings of the value are taken up front; the event code decides which one is
    // meaningful.
    const float f = event.value.f;
    const int i = event.value.i;

    switch (event.code)
    {
        // A value of 4 gives a gain of 0.5, the same as the constructor sets.
        case ParamIndex::Volume:             decimator->setGain (f * 0.125f); break;
        case ParamIndex::ChorusLevel:        chorus->setLevel (i); updateChorusActive(); break;
        case ParamIndex::ChorusMode:         chorus->setMode (i); break;
        case ParamIndex::ChorusRate:         chorus->setRate (f); break;
        case ParamIndex::ChorusDepth:        chorus->setDepth (f); break;
        case ParamIndex::ChorusState:        chorus->setOn (i != 0); updateChorusActive(); break;
        case ParamIndex::DelayMixLeft:       echo->setMix (0, f); break;
        case ParamIndex::DelayMixRight:      echo->setMix (1, f); break;
        case ParamIndex::DelayFeedbackLeft:  echo->setFeedback (0, static_cast<float> (i)); break;
        case ParamIndex::DelayFeedbackRight: echo->setFeedback (1, static_cast<float> (i)); break;
        case ParamIndex::DelayLengthLeft:    echo->setLength (0, static_cast<float> (i)); break;
        case ParamIndex::DelayLengthRight:   echo->setLength (1, static_cast<float> (i)); break;
        case ParamIndex::DelayLengthLeftSync:  echo->setSyncLength (0, i); break;
        case ParamIndex::DelayLengthRightSync: echo->setSyncLength (1, i); break;
        case ParamIndex::DelayHighpass:      echo->setHighpass (f); break;
        // The value is scaled by 1000, so 8.5 sets 8500.
        case ParamIndex::DelayLowpass:       echo->setLowpass (f * 1000.0f); break;
        case ParamIndex::DelayDucking:       echo->setDucking (i); break;
        case ParamIndex::DelayFeedbackMode:  echo->setFeedbackMode (i); break;
        case ParamIndex::DelayState:
            echo->setState (i);
            // Any nonzero state counts as 1, which keeps the mode within 0 to 3: with the chorus
            // active it becomes 1 + 2 = 3. Switching off removes the echo from the next chunk on.
            echoActive = i != 0 ? 1 : 0;
            mode = chorusActive + 2 * echoActive;
            break;
        case ParamIndex::DelaySync:
            // The copy serves isDelaySyncOn, so the caller need not ask the echo.
            delaySync = i != 0;
            echo->setSync (delaySync);
            break;
        case ParamIndex::ReverbSize:         reverb.size = f; break;
        case ParamIndex::ReverbPredelay:     reverb.predelay = f; break;
        case ParamIndex::ReverbModFreq:      reverb.modFreq = f; break;
        case ParamIndex::ReverbModDepth:     reverb.modDepth = f; break;
        case ParamIndex::ReverbDamping:      reverb.damping = f; break;
        case ParamIndex::ReverbDecay:        reverb.decay = f; break;
        case ParamIndex::ReverbMix:          reverb.mix = f; break;
        // Any nonzero value switches the reverb on; while it is 0, process leaves the decimated
        // signal untouched.
        case ParamIndex::ReverbState:        reverbOn = i; break;
        case EventCode::EffectsReset:        clearTails (position); break;
        default:                             break;   // DelayLink is the editor's business
    }
}
