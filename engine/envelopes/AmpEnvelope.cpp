/*
 * Scales a voice's mono input by a level that moves along a ladder of 16 fixed levels, and writes
 * it panned as interleaved stereo. The shape turns times and velocities into per-sample
 * multipliers; Amp is a state machine that picks the multiplier by stage and segment. noteOn,
 * noteOff and sustainChanged leave flags and a target that process acts on at its next call. Each
 * pass of its loop outputs samples or changes the stage, so one span can cross several stages.
 * Level and segment persist between calls.
 */
#include "engine/envelopes/AmpEnvelope.h"

#include <cmath>

// Level k is 10 to the power of minus entry k: entry 0 gives about 0.0000808, entry 15 exactly 1.
// The entries must keep falling, since the attack and runDecay rely on each level lying above the
// one before.
const float AmpEnvelopeShape::levelExponents[numLevels] = {
    4.092789649963379f, 3.4569385051727295f, 3.129795789718628f, 2.8006672859191895f,
    2.472017765045166f, 2.1459460258483887f, 1.8259837627410889f, 1.5164406299591064f,
    1.2239238023757935f, 0.9563175439834595f, 0.7212681770324707f, 0.5210884213447571f,
    0.35407036542892456f, 0.21513871848583221f, 0.09862116724252701f, 0.0f,
};

const float AmpEnvelopeShape::levelDb[numSegments] = {
    -69.13877f, -62.59592f, -56.01335f, -49.44035f, -42.91892f, -36.51968f, -30.32881f, -24.47848f,
    -19.12635f, -14.42536f, -10.42177f, -7.08141f, -4.30277f, -1.97242f, 0.0f,
};

namespace
{
    // A per-sample multiplier that changes the level by db decibels over the given number
    // of samples.
    float gainPerSample (double db, double samples) noexcept
    {
        // For example, -20 dB over 1000 samples gives 10 to the power -0.001, about 0.9977 per
        // sample.
        return static_cast<float> (std::pow (10.0, db / samples / 20.0));
    }
}

AmpEnvelopeShape::AmpEnvelopeShape() noexcept
{
    for (int k = 0; k < numLevels; ++k)
        levels[k] = static_cast<float> (std::pow (10.0, -static_cast<double> (levelExponents[k])));
    sustain = levels[0];
}

void AmpEnvelopeShape::computeStepGains (float* out, int velocity) const noexcept
{
    // Segment k + 1 climbs from level k to level k + 1 in (k + 1) x c samples (the first
    // in 2c), so the whole attack takes 121c samples: the attack time times g.
    const float g = std::exp (static_cast<float> (64 - velocity) * velocityToAttack);
    // The constant is 1 / 121. With an attack of 0.121 s at 48000 Hz and velocity 64 (g = 1), c is
    // 48 samples: the first two segments take 96 samples each and the last, 15c, takes 720.
    const float c = g * attack * engineRate * 0.008264462f;
    out[0] = gainPerSample (bottomRungDb, 2.0 * static_cast<double> (c));
    for (int k = 1; k < numSegments; ++k)
        out[k] = gainPerSample (static_cast<double> (levelDb[k]) - static_cast<double> (levelDb[k - 1]),
                                (k + 1) * static_cast<double> (c));
}

void AmpEnvelopeShape::computeDecay (float* out) const noexcept
{
    computeSegment (decay, out, 1.0f);
}

void AmpEnvelopeShape::computeRelease (float* out, int releaseVelocity) const noexcept
{
    // Hold scales the release time itself, while the release velocity acts as a separate factor,
    // which is 1 at velocity 64.
    const float m = hold != 0 ? holdMultiplier : 1.0f;
    computeSegment (m * release, out, std::exp (static_cast<float> (64 - releaseVelocity) * velocityToRelease));
}

void AmpEnvelopeShape::computeSegment (float time, float* out, float factor) const noexcept
{
    // From the top, each pair of rungs takes an eighth of the fall; the 51.5 dB from
    // level 7 down to level 0 take the other half: slow at first, faster further down.
    const double a = static_cast<double> (time * factor * engineRate);
    const float bottom = gainPerSample (-static_cast<double> (lowerFallDb), a);
    for (int k = 0; k < 7; ++k)
        out[k] = bottom;
    // Entry s - 1 is the multiplier for falling from level s to level s - 1. For j = 3 the fall
    // from level 15 to level 13 is 4.30 dB; times 8 that is a rate of 34.4 dB per a samples, so
    // the pair is done in a / 8.
    for (int j = 0; j < 4; ++j)
        out[7 + 2 * j] = out[8 + 2 * j]
            = gainPerSample ((static_cast<double> (levelDb[6 + 2 * j]) - static_cast<double> (levelDb[8 + 2 * j])) * 8.0, a);
}

//==============================================================================
void Amp::noteOn (int v, float pan) noexcept
{
    velocity = releaseVelocity = v;
    // A note that arrives while the stage is already attacking never passes through startAttack,
    // so its velocity has to reach the gains here.
    shape->computeStepGains (attackGains, v);
    notePending = true;
    gate = true;
    target = shape->sustain;
    sustainGlide = false;
    setPan (pan);
}

void Amp::noteOff (int v) noexcept
{
    gate = false;
    // A velocity of 0 leaves the note-on velocity, stored by noteOn, in charge of the release
    // speed.
    if (v > 0)
        releaseVelocity = v;
}

void Amp::sustainChanged() noexcept
{
    target = shape->sustain;
    sustainGlide = true;
}

// Refreshes only the multipliers that a running stage may be using. Those skipped here are
// computed when their stage begins: the attack gains in startAttack, the decay and release sets
// where process enters those stages.
void Amp::updateCoefficients (int flags) noexcept
{
    if ((flags & attackChanged) != 0 && stage == attacking)
        shape->computeStepGains (attackGains, velocity);
    if ((flags & decayChanged) != 0 && stage != idle)
        shape->computeDecay (decaySet);
    if ((flags & releaseChanged) != 0 && stage != idle)
        shape->computeRelease (releaseSet, releaseVelocity);

    // A release keeps the decay's speed only while the release is the longer of the two:
    // once the times change, a 5 ms release must not fall over a 0.8 s decay.
    if ((flags & (decayChanged | releaseChanged)) != 0 && stage == releasing)
        useDecayForRelease = shape->release > shape->decay;
}

void Amp::setPan (float x) noexcept
{
    const float left = (1.0f - x) * 0.5f;
    const float right = (1.0f + x) * 0.5f;
    // An idle voice is silent, so the pan can jump without a click, and any unfinished ramp is
    // dropped. The gains are linear and sum to 1: x = 0.5 gives 0.25 left and 0.75 right.
    if (stage == idle)
    {
        panLeft = left;
        panRight = right;
        panStepsRemaining = 0;
        return;
    }
    const auto length = static_cast<float> (shape->panRampLength);
    panTargetLeft = left;
    panTargetRight = right;
    panStepLeft = (left - panLeft) / length;
    panStepRight = (right - panRight) / length;
    panStepsRemaining = shape->panRampLength;
}

void Amp::stepRamp() noexcept
{
    if (panStepsRemaining == 0)
        return;
    // The last step takes the stored target instead of adding once more, so rounding errors from
    // the additions do not remain in the pan.
    if (--panStepsRemaining == 0)
    {
        panLeft = panTargetLeft;
        panRight = panTargetRight;
    }
    else
    {
        panLeft += panStepLeft;
        panRight += panStepRight;
    }
}

void Amp::stop() noexcept
{
    level = 0.0f;
    stage = idle;
    segment = 0;
    notePending = false;
    gate = false;
}

void Amp::outputSample (int position, float sample) noexcept
{
    const float v = level * sample;
    const float left = v * panLeft;
    const float right = v * panRight;
    float* frame = out + 2 * position;
    if (accumulating)
    {
        frame[0] += left;
        frame[1] += right;
    }
    else
    {
        frame[0] = left;
        frame[1] = right;
    }
    // The ramp moves after the sample is written, so this sample still used the pan from before
    // the step.
    stepRamp();
}

// The loops below are outputSample's arithmetic for spans without a pan ramp, with the
// voice's fields in locals: the output may alias any float, so the generic loop reloads
// them every sample. Same operations in the same order, so the same bits.
void Amp::steadyRun (int& position, int end) noexcept
{
    const float l = level, pl = panLeft, pr = panRight;
    const float* x = in;
    float* o = out;
    int p = position;
    if (accumulating)
    {
        for (; p < end; ++p)
        {
            const float v = l * x[p];
            o[2 * p] += v * pl;
            o[2 * p + 1] += v * pr;
        }
    }
    else
    {
        for (; p < end; ++p)
        {
            const float v = l * x[p];
            o[2 * p] = v * pl;
            o[2 * p + 1] = v * pr;
        }
    }
    position = p;
}

// The condition is tested before each multiplication, so the final level can pass its bound by up
// to one step. Level and position are written back at the end, which lets the caller's
// sample-by-sample loop continue from there or find nothing left to do.
template <typename Condition>
void Amp::scaleRun (int& position, int end, float factor, Condition goOn) noexcept
{
    float l = level;
    const float pl = panLeft, pr = panRight;
    const float* x = in;
    float* o = out;
    int p = position;
    if (accumulating)
    {
        for (; p < end && goOn (l); ++p)
        {
            l *= factor;
            const float v = l * x[p];
            o[2 * p] += v * pl;
            o[2 * p + 1] += v * pr;
        }
    }
    else
    {
        for (; p < end && goOn (l); ++p)
        {
            l *= factor;
            const float v = l * x[p];
            o[2 * p] = v * pl;
            o[2 * p + 1] = v * pr;
        }
    }
    level = l;
    position = p;
}

// Leaves level and segment alone, so a note that interrupts a sounding one climbs on from the
// current level instead of dropping to the bottom.
void Amp::startAttack() noexcept
{
    stage = attacking;
    shape->computeStepGains (attackGains, velocity);
}

// Falls rung by rung towards floor and returns true once it is reached, or false if the span ends
// first; segment keeps the place for the next call. With a floor of 0.5 from the top, segments 15
// and 14 end at levels 0.797 and 0.609. Segment 13 would end at 0.443, below the floor, so it
// stops at 0.5 instead.
bool Amp::runDecay (int& position, int end, const float* set, float floor) noexcept
{
    const float* levels = shape->levels;
    for (;;)
    {
        const int s = segment < 1 ? 1 : segment;
        const bool lastRung = floor >= levels[s - 1] && floor < levels[s];
        const float bound = lastRung ? floor : levels[s - 1];
        const float coefficient = set[s - 1];

        // The fast loop assumes a constant pan; during a ramp the loop below does the whole job
        // through outputSample.
        if (panStepsRemaining == 0)
            scaleRun (position, end, coefficient, [bound] (float l) { return l > bound; });
        while (position < end && level > bound)
        {
            level *= coefficient;
            outputSample (position, in[position]);
            ++position;
        }

        if (level > bound)
            return false;   // the block ended first
        // The second test ends the fall at level 0 even for a floor below the ladder, where no
        // rung contains it.
        if (lastRung || s == 1)
            return true;    // at the floor, or at the bottom of the ladder
        segment = s - 1;
    }
}

void Amp::process (const float* input, float* output, int start, int end, bool& accumulate) noexcept
{
    in = input;
    out = output;
    accumulating = accumulate;
    const float* levels = shape->levels;

    int position = start;
    while (position < end)
    {
        switch (stage)
        {
            case idle:
                level = 0.0f;
                if (notePending)
                {
                    startAttack();
                    break;
                }
                // Silence adds nothing to a buffer that already holds sound. Otherwise the span
                // must be zeroed, as nothing has been written to it yet.
                if (accumulating)
                {
                    position = end;
                    break;
                }
                for (; position < end; ++position)
                {
                    out[2 * position] = 0.0f;
                    out[2 * position + 1] = 0.0f;
                    stepRamp();
                }
                break;

            case attacking:
            {
                notePending = false;
                // Segment 0 means a start from silence. The level must be lifted to the lowest
                // rung first, because multiplying 0 would never leave 0.
                if (segment == 0)
                {
                    segment = 1;
                    level = levels[0];
                }
                // A note released during its attack goes through decaying, which passes it on to
                // the release at its current level.
                if (! gate)
                {
                    stage = decaying;
                    shape->computeDecay (decaySet);
                    break;
                }

                bool complete = false;
                for (;;)
                {
                    const float rung = levels[segment];
                    const float gain = attackGains[segment - 1];
                    // A level already at or above the rung outputs nothing here, and the segment
                    // moves up until its rung lies above the level.
                    if (panStepsRemaining == 0)
                        scaleRun (position, end, gain, [rung] (float l) { return l < rung; });
                    while (level < rung && position < end)
                    {
                        level *= gain;
                        outputSample (position, in[position]);
                        ++position;
                    }
                    if (level < rung)
                        break;   // the attack goes on in the next call
                    if (segment >= AmpEnvelopeShape::numLevels - 1)
                    {
                        complete = true;
                        break;
                    }
                    ++segment;
                }
                if (! complete)
                    break;

                target = shape->sustain;
                // The last multiplication may have overshot the top rung, so the level is pinned
                // to exactly 1 before the decay or sustain.
                level = 1.0f;
                if (shape->sustain != 1.0f)
                {
                    stage = decaying;
                    shape->computeDecay (decaySet);
                }
                else
                {
                    useDecayForRelease = false;
                    stage = sustaining;
                }
                break;
            }

            case decaying:
                if (notePending)
                {
                    startAttack();
                    break;
                }
                // Happens when the sustain was raised above the falling level; the glide in the
                // sustaining stage then closes the gap.
                if (target >= level)
                {
                    useDecayForRelease = false;
                    stage = sustaining;
                    break;
                }
                if (! gate)
                {
                    // A release longer than the decay would slow the fall down; it keeps the
                    // decay's speed instead.
                    shape->computeDecay (decaySet);
                    shape->computeRelease (releaseSet, releaseVelocity);
                    stage = releasing;
                    useDecayForRelease = shape->release > shape->decay;
                    break;
                }
                useDecayForRelease = false;
                if (runDecay (position, end, decaySet, target))
                    stage = sustaining;
                break;

            case sustaining:
                if (! gate)
                {
                    stage = releasing;
                    shape->computeRelease (releaseSet, releaseVelocity);
                    break;
                }
                if (notePending)
                {
                    startAttack();
                    break;
                }
                // The flag stays set until the next noteOn. Once the level equals the target, both
                // loops end at once and the assignment changes nothing.
                if (sustainGlide)
                {
                    // A sustain change glides at 240 dB per second at most to the end of
                    // this span, then takes its new value.
                    while (level < target && position < end)
                    {
                        outputSample (position, in[position]);
                        ++position;
                        level *= shape->sustainGlideUp;
                    }
                    while (level > target && position < end)
                    {
                        outputSample (position, in[position]);
                        ++position;
                        level *= shape->sustainGlideDown;
                    }
                    level = target;
                }
                if (panStepsRemaining == 0)
                    steadyRun (position, end);
                for (; position < end; ++position)
                    outputSample (position, in[position]);
                break;

            case releasing:
                if (notePending)
                {
                    startAttack();
                    break;
                }
                // The release runs to the lowest rung, about -82 dB, and is then cut to zero.
                // Setting segment to 0 makes the next note start from the bottom of the ladder.
                if (runDecay (position, end, useDecayForRelease ? decaySet : releaseSet, levels[0]))
                {
                    level = 0.0f;
                    stage = idle;
                    segment = 0;
                }
                break;

            default:
                // Going idle lets the loop finish the span as silence instead of spinning on an
                // unknown stage.
                stop();
                break;
        }
    }

    // The span now holds valid samples, so whoever renders into it next with this flag adds to
    // them instead of overwriting them.
    accumulate = true;
}
