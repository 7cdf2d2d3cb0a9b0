/*
 * Stands silent in the synth's render path: a block empties the event queues and zeroes the
 * output, while requests to stop or refresh just raise atomic counters that can be read from
 * outside.
 */
#include "engine/synth/standins/VoiceStandIn.h"

#include <algorithm>

namespace zen::standin
{
void Voice::process (SynthQueues& queues, const float* const*, float* out, int n, int, NoteSlotStatus*, NoteSlotLevels*) noexcept
{
    for (auto* queue : { &queues.parameterQueue, &queues.noteQueue, &queues.amplifierQueue })
        while (! queue->pop().isEmpty())
        {
        }

    // The n > 0 test must come before the cast, as a negative n would turn into a huge length.
    if (out != nullptr && n > 0)
        std::fill (out, out + 4 * static_cast<std::size_t> (n), 0.0f);
}

void Voice::prepare (int maximumBlockSize)
{
    preparedBlockSize = std::max (0, maximumBlockSize);
}

void Voice::reset()
{
}

void Voice::refreshVoices() noexcept
{
    refreshes.fetch_add (1);
}

void Voice::stopAll() noexcept
{
    stopAlls.fetch_add (1);
}

ZentrovaVoice::ZentrovaVoice (Zen_ValueTreeState&, tessel::MacroManager&)
{
}

void ZentrovaVoice::setSampleRate (double sampleRate)
{
    tables.setSampleRate (static_cast<float> (sampleRate));
}

void ZentrovaVoice::stopNote (float, bool allowTailOff)
{
    if (! allowTailOff)
        stopAll();
}
}
