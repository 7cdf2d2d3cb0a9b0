#include "effects/echo/Echo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

const std::array<float, 14> Echo::syncBeatsTable {
    0.125f, 1.0f / 6.0f, 0.25f, 0.375f, 1.0f / 3.0f, 0.5f, 0.75f,
    2.0f / 3.0f, 1.0f, 1.5f, 4.0f / 3.0f, 2.0f, 3.0f, 4.0f
};

float Echo::beatsForChoice (int choice) noexcept
{
    return choice >= 0 && choice < static_cast<int> (syncBeatsTable.size()) ? syncBeatsTable[static_cast<size_t> (choice)] : 0.0f;
}

Echo::Echo()
{
    for (auto& line : lines)
        line.reserve (30);
}

Echo::~Echo() = default;

// ---------------------------------------------------------------------------------------
// Setters

void Echo::setLength (int channel, float ms)
{
    lengthMs[static_cast<size_t> (channel)] = ms;
    updateDelayTimes (1 << channel);
}

void Echo::setSyncLength (int channel, int choice)
{
    syncBeats[static_cast<size_t> (channel)] = beatsForChoice (choice);
    updateDelayTimes (1 << channel);
}

void Echo::setSync (bool shouldSync)
{
    syncOn = shouldSync;
    updateDelayTimes (3);
}

void Echo::setTempo (int bpm) noexcept
{
    // Clamped where it is set, so a very slow host tempo never asks the audio thread to
    // grow the line.
    const int clamped = std::clamp (bpm, minTempo, maxTempo);
    if (clamped != tempo.load())
    {
        tempo.store (clamped);
        tempoChanged.store (true);
    }
}

void Echo::setHighpass (float hz)
{
    highpassHz = hz;
    flags = hz >= 10.0f ? (flags | highpassOn) : (flags & ~highpassOn);
    updateFilters();
}

void Echo::setLowpass (float hz)
{
    lowpassHz = hz;
    flags = hz <= 19000.0f ? (flags | lowpassOn) : (flags & ~lowpassOn);
    updateFilters();
}

void Echo::setMix (int channel, float percent)
{
    storedMix[static_cast<size_t> (channel)] = percent * 0.01f;
    activeMix[static_cast<size_t> (channel)] = percent * 0.01f;
}

void Echo::setFeedback (int channel, float percent)
{
    feedback[static_cast<size_t> (channel)] = percent * 0.01f;
}

void Echo::setDucking (int percent)
{
    flags = percent != 0 ? (flags | duckingOn) : (flags & ~duckingOn);
    duckDepth = static_cast<float> (percent) * 0.01f;
    duckOffset = percent < 0 ? 1.0f : 1.0f - duckDepth;
}

void Echo::setFeedbackMode (int value)
{
    // 0: each channel feeds itself; anything else: the channels feed each other.
    feedbackMode = value != 0 ? 1 : 0;
}

void Echo::setState (int value)
{
    on = value != 0 ? 1 : 0;
    activeMix = storedMix;
}

void Echo::restartTaps() noexcept
{
    // What resetDelayLines leaves, but for the line's old samples: the taps skip those.
    tapState = { 1, 1 };
    validHistory = { 0, 0 };
    lastTap = { 0.0f, 0.0f };
    envelope = 0.0f;
}

void Echo::clearFilters() noexcept
{
    for (auto* f : { &highpass[0], &highpass[1], &lowpass[0], &lowpass[1] })
        f->y1 = f->y2 = 0.0f;
}

// ---------------------------------------------------------------------------------------
// Rates, lines and filters

void Echo::setSampleRate (float newEngineRate)
{
    engineRate = newEngineRate;
    allocateBuffers();
    updateDelayTimes (3);
    updateFilters();
    updateSmoothing();
    fadeLength = std::max (1, static_cast<int> (engineRate * 0.02f));
    fadeStep = 1.0f / static_cast<float> (fadeLength);
}

void Echo::allocateBuffers()
{
    const int length = static_cast<int> (engineRate * lineSeconds);
    for (size_t ch = 0; ch < 2; ++ch)
    {
        lines[ch].clear();
        lines[ch].push_back ({ std::shared_ptr<float[]> (new float[static_cast<size_t> (length)]), 0, length });
        lineLength[ch] = length;
        writePos[ch] = 0;
        writeSegment[ch] = 0;
    }
    linesReady = false;
}

void Echo::resetDelayLines()
{
    if (engineRate <= 0.0f)
        return;

    for (int ch = 0; ch < 2; ++ch)
    {
        const auto c = static_cast<size_t> (ch);
        auto& line = lines[c];

        for (auto& segment : line)
            std::memset (segment.samples.get(), 0, sizeof (float) * static_cast<size_t> (segment.length));

        validHistory[c] = lineLength[c];
        lastTap[c] = 0.0f;
        writePos[c] = lineLength[c];
        writeSegment[c] = static_cast<int> (line.size()) - 1;
        newReadPos[c] = 0;
        newReadSegment[c] = 0;
        readPositionFor (ch, delaySamples[c], readPos[c], readSegment[c]);
        appliedDelay[c] = delaySamples[c];
        tapState[c] = 0;
    }

    linesReady = true;
    envelope = 0.0f;
    updateSmoothing();
    clearFilters();
}

void Echo::updateDelayTimes (int channelMask)
{
    const int bpm = tempo.load();
    if (engineRate == 0.0f || bpm == 0)
        return;

    for (int ch = 0; ch < 2; ++ch)
    {
        if ((channelMask & (1 << ch)) == 0)
            continue;
        const auto c = static_cast<size_t> (ch);
        const float ms = syncOn ? 60000.0f / static_cast<float> (bpm) * syncBeats[c] : lengthMs[c];
        // A negative length would put the tap outside the line; one longer than the line
        // (beyond every parameter range) is held at the longest delay the line holds: the
        // line never grows while processing.
        const int wanted = std::max (0, static_cast<int> ((ms / 1000.0f) * engineRate));
        delaySamples[c] = lineLength[c] > 0 ? std::min (wanted, lineLength[c] - 1) : wanted;
    }
}

void Echo::setTwoPole (TwoPole& f, float hz, float q, bool isLowpass) const noexcept
{
    constexpr float twoPi = 6.2831855f;
    constexpr float pi = 3.1415927f;
    const float w = hz / engineRate;
    f.c1 = static_cast<float> (2.0 * std::cos (static_cast<double> (twoPi * w))
                               * std::exp (-static_cast<double> (pi * w) / static_cast<double> (q)));
    f.c2 = static_cast<float> (std::exp (-static_cast<double> (twoPi * w) / static_cast<double> (q)));
    f.g = isLowpass ? 1.0f - f.c1 + f.c2 : 1.0f;
}

void Echo::updateFilters()
{
    const float q = dampingFor (highpassHz);
    for (auto& f : highpass)
        setTwoPole (f, highpassHz, q, false);
    for (auto& f : lowpass)
        setTwoPole (f, lowpassHz, q, true);
}

void Echo::updateSmoothing()
{
    attackCoef = (1.0f - std::exp (-1.0f / (engineRate * 0.01f))) * 0.5f;
    releaseCoef = (1.0f - std::exp (-1.0f / (engineRate * 0.02f))) * 0.5f;
}

// ---------------------------------------------------------------------------------------
// Positions

int Echo::segmentOf (int channel, int position) const noexcept
{
    const auto& line = lines[static_cast<size_t> (channel)];
    for (int k = static_cast<int> (line.size()) - 1; k > 0; --k)
        if (position > line[static_cast<size_t> (k)].start)
            return k;
    return 0;
}

void Echo::readPositionFor (int channel, int delay, int& position, int& segment) const noexcept
{
    const int length = lineLength[static_cast<size_t> (channel)];
    int r = writePos[static_cast<size_t> (channel)] + delay;
    while (r > length)
        r -= length;
    position = r;
    segment = segmentOf (channel, r);
}

int Echo::distanceToSegmentStart (int channel, int position, int segment) const noexcept
{
    return position - lines[static_cast<size_t> (channel)][static_cast<size_t> (segment)].start;
}

void Echo::moveDown (int channel, int& position, int& segment, int frames) const noexcept
{
    position -= frames;
    if (position == lines[static_cast<size_t> (channel)][static_cast<size_t> (segment)].start)
    {
        if (segment > 0)
        {
            --segment;
        }
        else
        {
            position = lineLength[static_cast<size_t> (channel)];
            segment = static_cast<int> (lines[static_cast<size_t> (channel)].size()) - 1;
        }
    }
}

float* Echo::slotOf (int channel, int position, int segment) const noexcept
{
    const auto& s = lines[static_cast<size_t> (channel)][static_cast<size_t> (segment)];
    return s.samples.get() + (position - 1 - s.start);
}

// ---------------------------------------------------------------------------------------
// Processing

int Echo::process (const float* input, float* output, int numEngineFrames)
{
    if (! linesReady)
    {
        if (output != input)
            std::memmove (output, input, sizeof (float) * 2 * static_cast<size_t> (numEngineFrames));
        return on;
    }

    if (tempoChanged.exchange (false))
    {
        tempo.store (std::clamp (tempo.load(), minTempo, maxTempo));
        updateDelayTimes (3);
    }

    for (auto* f : { &highpass[0], &highpass[1], &lowpass[0], &lowpass[1] })
    {
        f->y1 = (f->y1 + 1e-16f) - 1e-16f;
        f->y2 = (f->y2 + 1e-16f) - 1e-16f;
    }

    int remaining = numEngineFrames;
    while (remaining > 0)
    {
        int chunk = remaining;

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto c = static_cast<size_t> (ch);

            const int toWrite = distanceToSegmentStart (ch, writePos[c], writeSegment[c]);
            const int toRead = distanceToSegmentStart (ch, readPos[c], readSegment[c]);

            switch (tapState[c])
            {
                case 0:
                    if (delaySamples[c] != appliedDelay[c] && delaySamples[c] < validHistory[c])
                    {
                        readPositionFor (ch, delaySamples[c], newReadPos[c], newReadSegment[c]);
                        fadeRemaining[c] = fadeLength;
                        pendingDelay[c] = delaySamples[c];
                        fadePos[c] = 0.0f;
                        tapState[c] = 2;
                        chunk = std::min ({ chunk, toWrite, toRead, fadeRemaining[c],
                                            distanceToSegmentStart (ch, newReadPos[c], newReadSegment[c]) });
                    }
                    else
                    {
                        chunk = std::min ({ chunk, toWrite, toRead });
                    }
                    break;

                case 1:
                    // The tap of delay D reads the sample written D frames before: the
                    // first one written since the restart once D samples are. From that
                    // frame on it plays, as from a cleared line; the pass ends there.
                    if (delaySamples[c] <= validHistory[c])
                    {
                        readPositionFor (ch, delaySamples[c], readPos[c], readSegment[c]);
                        appliedDelay[c] = pendingDelay[c] = delaySamples[c];
                        tapState[c] = 0;
                        chunk = std::min ({ chunk, toWrite, distanceToSegmentStart (ch, readPos[c], readSegment[c]) });
                    }
                    else
                    {
                        chunk = std::min ({ chunk, toWrite, toRead, delaySamples[c] - validHistory[c] });
                    }
                    break;

                default:
                    chunk = std::min ({ chunk, toWrite, toRead, fadeRemaining[c],
                                        distanceToSegmentStart (ch, newReadPos[c], newReadSegment[c]) });
                    break;
            }
        }

        const bool anySilent = tapState[0] == 1 || tapState[1] == 1;
        const bool anyFade = tapState[0] == 2 || tapState[1] == 2;
        const int situation = anySilent ? (anyFade ? mixed : silent) : (anyFade ? fading : plain);
        (this->*frameLoops[situation][flags & 7]) (input, output, chunk);

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto c = static_cast<size_t> (ch);
            validHistory[c] = std::min (validHistory[c] + chunk, lineLength[c]);
            moveDown (ch, writePos[c], writeSegment[c], chunk);
            moveDown (ch, readPos[c], readSegment[c], chunk);

            if (tapState[c] == 2)
            {
                moveDown (ch, newReadPos[c], newReadSegment[c], chunk);
                fadeRemaining[c] -= chunk;
                if (fadeRemaining[c] == 0)
                {
                    readPos[c] = newReadPos[c];
                    readSegment[c] = newReadSegment[c];
                    appliedDelay[c] = pendingDelay[c];
                    newReadPos[c] = 0;
                    newReadSegment[c] = 0;
                    tapState[c] = 0;
                }
            }
        }

        remaining -= chunk;
        input += 2 * chunk;
        output += 2 * chunk;
    }

    return on;
}
