/*
 * Holds the control side of the chorus: it turns rates, levels and modes into filter coefficients,
 * per-frame gain steps and fixed-point tap steps. process cuts the host buffer where a level fade
 * ends, processInChunks cuts it again to the scratch size, and the derived class renders each
 * piece in processBlock. The centre, depth limit and steps build on each other, so they are
 * recomputed in that order.
 */
#include "effects/chorus/Chorus.h"

#include <cmath>
#include <cstring>
#include <utility>

const std::array<Chorus::ModeSettings, 4> Chorus::modeTable { {
    { 180.0f, 280.0f, 3000.0f },   // 1: two taps, cross gain
    { 180.0f, 280.0f, 3000.0f },   // 2: four taps
    { 45.0f, 280.0f, 750.0f },     // 3: four taps, its own mix
    { 45.0f, 560.0f, 750.0f },     // 4: four taps on smoothed positions
} };

Chorus::Chorus()
    : buffer (static_cast<Entry*> (::operator new[] (sizeof (Entry) * bufferEntries, std::align_val_t (16))))
{
    // Not cleared here: reset() clears the ring before use.
}

Chorus::~Chorus() = default;

void Chorus::setSampleRate (float newHostRate)
{
    hostRate = newHostRate;
    rampLength = static_cast<int> (hostRate * 0.1f);
    rampStep = 1.0f / static_cast<float> (rampLength);
    updateFilters();

    const float smoothing = 1.0f - std::exp (-tessel::chorus::twoPi * 1.5f / hostRate);
    for (auto* s : { &smootherA, &smootherC, &smootherB, &smootherD })
        s->k = smoothing;

    // The order matters: setDepth adds the depth to the centre, and setRate then rebuilds the
    // steps from the new depthSamples and rateNorm.
    setCentreDelay();
    setDepth (depthMs);
    setRate (rateHz);
}

void Chorus::updateFilters()
{
    setCentreDelay();
    inputHighpassLeft.setCoefficients (inputHighpassHz, inputHighpassQ, hostRate);
    inputHighpassRight.setCoefficients (inputHighpassHz, inputHighpassQ, hostRate);
    outputHighpassRight.setCoefficients (outputHighpassHz, outputHighpassQ, hostRate);
    outputHighpassLeft.setCoefficients (outputHighpassHz, outputHighpassQ, hostRate);

    const float tone = 1.0f - std::exp (-tessel::chorus::twoPi * toneHz * 0.5f / hostRate);
    toneLeft.k = tone;
    toneRight.k = tone;
}

void Chorus::setMode (int newMode)
{
    if (newMode < 1 || newMode > static_cast<int> (modeTable.size()))
        return;

    mode = newMode;
    const auto& m = modeTable[static_cast<size_t> (newMode - 1)];
    inputHighpassHz = m.inputHighpassHz;
    outputHighpassHz = m.outputHighpassHz;
    toneHz = m.toneHz;
    inputHighpassQ = highpassDamping;
    outputHighpassQ = highpassDamping;
    centreMs = centreDelayMs;
    if (newMode == 1)
        crossGain = modeOneCrossGain;
    // This also puts the tap offsets back to the centre, while the filter states run on under the
    // new coefficients.
    updateFilters();
}

void Chorus::setRate (float hz)
{
    rateHz = hz;
    rateNorm = 2.0f * hz / hostRate;
}

void Chorus::setLevel (int percent)
{
    if (percent != 0)
        active = 1;
    levelPercent = percent;
    rampRemaining = rampLength;

    const float r = static_cast<float> (percent) * 0.01f;
    // Each step starts from the present gain, so a new level during a fade causes no jump. For 50
    // percent the targets are tone 0.25 (at a levelScale of 1), dry 0.75 and wet 0.25.
    toneAmountStep = (r * r * levelScale - toneAmount) * rampStep;
    dryGainStep = (1.0f - r / 2.0f - dryGain) * rampStep;
    wetGainStep = (r / 2.0f - wetGain) * rampStep;
}

void Chorus::reset()
{
    writeIndex = 1;
    std::memset (static_cast<void*> (buffer.get()), 0, sizeof (Entry) * bufferEntries);
}

void Chorus::processInChunks (const float* input, float* output, int numHostFrames)
{
    // The scratch arrays hold one chunk, so 300 host frames go out as 128, 128 and 44. Each host
    // frame is two stereo engine frames, hence four floats.
    while (numHostFrames >= chunkFrames)
    {
        processBlock (input, output, chunkFrames);
        input += 4 * chunkFrames;
        output += 4 * chunkFrames;
        numHostFrames -= chunkFrames;
    }
    if (numHostFrames > 0)
        processBlock (input, output, numHostFrames);
}

int Chorus::process (const float* input, float* output, int numHostFrames)
{
    if (rampRemaining == 0)
    {
        processInChunks (input, output, numHostFrames);
    }
    else if (numHostFrames < rampRemaining)
    {
        processInChunks (input, output, numHostFrames);
        rampRemaining -= numHostFrames;
    }
    else
    {
        const int rampFrames = rampRemaining;
        processInChunks (input, output, rampFrames);
        // processBlock adds the steps on each host frame, so leaving them set would carry the
        // gains past their targets.
        toneAmountStep = 0.0f;
        dryGainStep = 0.0f;
        wetGainStep = 0.0f;
        rampFinished();
        if (numHostFrames > rampFrames)
            processInChunks (input + 4 * rampFrames, output + 4 * rampFrames, numHostFrames - rampFrames);
        rampRemaining = 0;
        if (levelPercent == 0)
        {
            active = 0;
            return 0;
        }
    }
    return active;
}

// ---------------------------------------------------------------------------------------

void ChorusIntIndex::setCentreDelay()
{
    const float centreSamples = centreMs * 2.0f * hostRate / 1000.0f;
    // Truncated to whole entries: 9.5 ms at 44100 Hz is 837.9 engine samples and becomes 837 in
    // the upper 16 bits.
    centre = static_cast<std::uint32_t> (static_cast<std::int64_t> (centreSamples) * 65536);
    offsets.fill (centre);
}

void ChorusIntIndex::setDepth (float ms)
{
    depthMs = ms;
    depthSamples = 2.0f * ms * hostRate / 1000.0f;
    upperLimit = static_cast<std::uint32_t> (centre + static_cast<std::int64_t> (depthSamples * 65536.0f));
    updateSteps();
}

void ChorusIntIndex::setRate (float hz)
{
    Chorus::setRate (hz);
    updateSteps();
}

// The host rate cancels out: 1 ms at 1 Hz gives about 0.004 entries per frame, or 262 in 16.16,
// which covers the depth in a quarter of a second. A zero step counts as rising.
void ChorusIntIndex::updateSteps() noexcept
{
    // A running modulation keeps its direction.
    const auto a = static_cast<std::int32_t> (depthSamples * rateNorm * 65536.0f);
    steps[tapA] = steps[tapA] >= 0 ? a : -a;
    // Opposite steps from a common centre keep the offsets of A and C summing to twice the centre,
    // so one upper limit bounds both ends.
    steps[tapC] = -steps[tapA];

    const auto b = static_cast<std::int32_t> (static_cast<double> (rateNorm) * 1.21 * static_cast<double> (depthSamples) * 65536.0);
    steps[tapB] = steps[tapB] >= 0 ? b : -b;
    steps[tapD] = -steps[tapB];
}
