#pragma once

// The two modulation envelopes of a note slot: envelope 1 follows the amplitude
// envelope's parameters, envelope 2 is the filter envelope with a delay.
//
// What it computes: a level on a 24-bit integer scale (0..0xFFFFFF), stepped once per
// control step (64 engine samples) through delay, attack, decay, sustain and release with
// integer rates. A rate crosses the whole scale in t seconds when it is
// int(536870880 / (fs x t + 0.5)) (2^24 per 32 host samples).
//
// Data: ModEnvelopeSettings (one per envelope, owned by the voice engine and shared by
// the 16 note slots' envelopes of that kind); ModEnvelope (two per note slot).
//
// Thread: audio thread; integer steps only, nothing allocated.

#include <cstdint>

struct ModEnvelopeSettings
{
    std::int32_t delay = 0;           // control steps (envelope 1: always 0)
    std::int32_t attackRate = 0;      // per control step on the 24-bit scale
    std::int32_t decayRate = 0;
    std::int32_t sustain = 0;         // 0..0xFFFFFF
    std::int32_t releaseRate = 0;
    float velocityToAttack = 0.0f;    // log(1/x)/64
    float velocityToRelease = 0.0f;
    bool hold = false;                // Hold 2 pedal
    float holdMultiplier = 2.0f;
    float releaseMultiplier = 1.0f;   // 1, or the hold multiplier while the pedal is down
    bool polyphonic = false;          // every keyboard mode but Mono

    // The rate that crosses the full scale in `seconds` at host rate fs.
    static std::int32_t rateForTime (float fs, float seconds) noexcept
    {
        return static_cast<std::int32_t> (536870880.0f / (fs * seconds + 0.5f));
    }
};

class ModEnvelope
{
public:
    enum Stage : std::int32_t { idle = 0, releasing = 1, sustaining = 2, decaying = 3, attacking = 4, delaying = 5 };

    static constexpr std::int32_t fullScale = 0xFFFFFF;

    // The settings are shared with the other envelopes of the same kind; the hold update
    // writes their current release multiplier.
    explicit ModEnvelope (ModEnvelopeSettings* s) noexcept : settings (s) {}

    void gateOn() noexcept;
    void gateOff() noexcept { gate = false; }
    void setVelocity (int velocity) noexcept;
    void updateHoldFactor() noexcept;
    void resetLevel() noexcept { level = 0; }

    // Idle at level 0 (a note slot's reset and the envelope restart event).
    void stop() noexcept
    {
        level = 0;
        stage = idle;
    }

    // One control step.
    void update() noexcept;

    std::int32_t getLevel() const noexcept { return level; }
    int getStage() const noexcept { return stage; }
    bool isGateOn() const noexcept { return gate; }
    float getAttackFactor() const noexcept { return attackFactor; }
    float getReleaseFactor() const noexcept { return releaseFactor; }

private:
    ModEnvelopeSettings* settings;
    std::int32_t level = 0;
    std::int32_t stage = idle;
    bool gate = false;
    std::int32_t delayCounter = 0;
    float attackFactor = 1.0f;
    float releaseFactor = 1.0f;
    float unscaledReleaseFactor = 1.0f;
};
