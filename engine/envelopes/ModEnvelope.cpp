/*
 * Steps an integer level through a gated state machine, one stage action per update. gateOn
 * chooses the entry stage, whereas gateOff only clears the gate, which update notices at its next
 * step. setVelocity and updateHoldFactor prepare the factors that scale the attack and release
 * rates; decay is not scaled. The settings are read through a pointer at each step, so a changed
 * rate or sustain acts on running envelopes.
 */
#include "engine/envelopes/ModEnvelope.h"

#include <algorithm>
#include <cmath>

void ModEnvelope::gateOn() noexcept
{
    // A polyphonic slot re-gated while its gate is still on starts over from zero; in
    // Mono the envelope continues from where it stands (legato phrases).
    if (settings->polyphonic && gate)
        level = 0;
    gate = true;
    if (stage == idle)
    {
        // Only an idle envelope waits out the delay; one still sounding goes straight to attack.
        stage = delaying;
        delayCounter = settings->delay;
    }
    else
    {
        stage = attacking;
    }
}

void ModEnvelope::setVelocity (int velocity) noexcept
{
    if (velocity <= 0)
        return;
    // Velocity 64 gives a factor of 1. With velocityToAttack at log(2)/64, velocity 127 gives
    // about 1.98 and velocity 1 about 0.51.
    attackFactor = std::exp (static_cast<float> (velocity - 64) * settings->velocityToAttack);
    const float r = std::exp (static_cast<float> (velocity - 64) * settings->velocityToRelease);
    unscaledReleaseFactor = r;
    releaseFactor = r * settings->releaseMultiplier;
}

void ModEnvelope::updateHoldFactor() noexcept
{
    // The multiplier is shared but releaseFactor is not, so each envelope needs its own call.
    // Starting from the unscaled factor keeps repeated calls from compounding.
    settings->releaseMultiplier = settings->hold ? settings->holdMultiplier : 1.0f;
    releaseFactor = unscaledReleaseFactor * settings->releaseMultiplier;
}

void ModEnvelope::update() noexcept
{
    const ModEnvelopeSettings& s = *settings;
    switch (stage)
    {
        case delaying:
            if (gate)
            {
                // A delay of d keeps the envelope here for d + 1 steps; the attack's
                // first step runs in the same call that leaves.
                if (delayCounter-- >= 0)
                    break;
            }
            else
            {
                stage = idle;
            }
            [[fallthrough]];

        case attacking:
            if (gate)
            {
                level += static_cast<std::int32_t> (static_cast<float> (s.attackRate) * attackFactor + 0.5f);
                // Full scale is one below 2^24, so the sum is clamped. From 0, a scaled rate of
                // 111836 gets here on step 151.
                if (level >= (1 << 24))
                {
                    level = fullScale;
                    stage = decaying;
                }
                else
                {
                    stage = attacking;
                }
            }
            else
            {
                // Released below the sustain level, the envelope spends this step and the next
                // changing stage, and the level first falls on the third.
                stage = decaying;
            }
            break;

        case decaying:
            if (level >= s.sustain)
            {
                level -= s.decayRate;
                if (level < s.sustain)
                {
                    level = s.sustain;
                    stage = sustaining;
                }
                // Without a gate the faster of the two unscaled rates wins; a slower release waits
                // until decay has reached sustain.
                if (! gate && s.releaseRate > s.decayRate)
                    stage = releasing;
            }
            else
            {
                stage = releasing;
            }
            break;

        case sustaining:
            if (gate)
            {
                // Follows a moved sustain by at most 1/256 of the scale per step, and the clamp
                // prevents overshoot.
                if (level < s.sustain)
                    level = std::min (level + 0x10000, s.sustain);
                else if (level > s.sustain)
                    level = std::max (level - 0x10000, s.sustain);
            }
            else
            {
                stage = releasing;
            }
            break;

        case releasing:
            if (gate)
            {
                stage = attacking;
            }
            else
            {
                level -= static_cast<std::int32_t> (static_cast<float> (s.releaseRate) * releaseFactor + 0.5f);
                // A level of exactly 0 stays in this stage for one more step before going idle.
                if (level < 0)
                {
                    level = 0;
                    stage = idle;
                }
            }
            break;

        default:
            break;
    }
}
