#pragma once

// The amplitude envelope of one voice, and the shape its 128 instances share.
//
// What it computes: the voice's filtered signal times a level that climbs and falls
// through a fixed ladder of 16 levels (-81.86 dB .. 0 dB), one exponential segment per
// rung, then split into the stereo frame with the voice's pan gains. Per sample that is
// one multiplication of the level, one of the input and two of the pan gains; every
// exponential is computed when a parameter, the velocity or the stage changes.
//
// Data: AmpEnvelopeShape holds the times, sustain, velocity sensitivities and the level
// ladder; each Amp keeps its stage, rung, level and per-rung multipliers (attack gains,
// decay and release sets) and its pan ramp.
//
// Thread: audio thread (inside the amplitude section). Never allocates or blocks.

#include <cstdint>

struct AmpEnvelopeShape
{
    static constexpr int numLevels = 16;
    static constexpr int numSegments = 15;

    // Exponents x of the ladder, level k = 10^-x_k.
    static const float levelExponents[numLevels];
    // The dB value of levels 1..15.
    static const float levelDb[numSegments];
    // Level 0 lies this far below level 1.
    static constexpr float bottomRungDb = 12.717018f;
    // Twice the 51.527 dB from level 7 down to level 0.
    static constexpr float lowerFallDb = 103.053955f;

    AmpEnvelopeShape() noexcept;

    // Attack gains for velocity v: segment k + 1 multiplies by gain k per sample.
    void computeStepGains (float* out, int velocity) const noexcept;
    void computeDecay (float* out) const noexcept;
    void computeRelease (float* out, int releaseVelocity) const noexcept;
    // Per-rung multipliers of a fall from level 15 to level 0 in time x factor seconds.
    void computeSegment (float time, float* out, float factor) const noexcept;

    float sustain = 0.0f;                 // linear, at least level 0
    std::int32_t panRampLength = 1;       // samples of a pan change
    float levels[numLevels] = {};
    float engineRate = 96000.0f;          // 2 fs
    float attack = 0.001f, decay = 0.001f, release = 0.001f;   // seconds
    float velocityToAttack = 0.0f;        // log(1/x)/64
    float velocityToRelease = 0.0f;
    float sustainGlideUp = 0.0f;          // per engine sample, 240 dB per second
    float sustainGlideDown = 0.0f;
    float holdMultiplier = 2.0f;
    std::int32_t hold = 0;                // Hold 2 pedal
};

class Amp
{
public:
    enum Stage : std::int32_t { idle = 0, releasing = 1, sustaining = 2, decaying = 3, attacking = 4 };

    enum CoefficientChange : int { attackChanged = 1, decayChanged = 2, releaseChanged = 4 };

    void setShape (const AmpEnvelopeShape* s) noexcept { shape = s; }

    void noteOn (int velocity, float pan) noexcept;
    void noteOff (int releaseVelocity) noexcept;
    void restart() noexcept { segment = 0; }
    void sustainChanged() noexcept;
    void updateCoefficients (int flags) noexcept;

    // x in -1..1 (not clamped): left (1 - x)/2, right (1 + x)/2, ramped while sounding.
    void setPan (float x) noexcept;

    // Renders engine samples [start, end) of input into interleaved stereo frames of
    // output (frame i at output[2i]); stores into the frames, or adds to them when
    // accumulate is set. Sets accumulate afterwards, so later voices add.
    void process (const float* input, float* output, int start, int end, bool& accumulate) noexcept;

    // Silent and idle at once.
    void stop() noexcept;

    int getStage() const noexcept { return stage; }
    int getSegment() const noexcept { return segment; }
    float getLevel() const noexcept { return level; }
    bool isGateOn() const noexcept { return gate; }
    float leftGain() const noexcept { return panLeft; }
    float rightGain() const noexcept { return panRight; }

private:
    void outputSample (int position, float sample) noexcept;
    void steadyRun (int& position, int end) noexcept;
    template <typename Condition>
    void scaleRun (int& position, int end, float factor, Condition goOn) noexcept;
    void stepRamp() noexcept;
    void startAttack() noexcept;
    bool runDecay (int& position, int end, const float* set, float floor) noexcept;

    const AmpEnvelopeShape* shape = nullptr;
    const float* in = nullptr;
    float* out = nullptr;

    bool useDecayForRelease = false;
    bool accumulating = false;
    bool notePending = false;
    bool gate = false;

    float level = 0.0f;
    std::int32_t stage = idle;
    std::int32_t segment = 0;

    float attackGains[AmpEnvelopeShape::numSegments] = {};
    float decaySet[AmpEnvelopeShape::numSegments] = {};
    float releaseSet[AmpEnvelopeShape::numSegments] = {};

    float target = 0.0f;
    std::int32_t velocity = 0;
    std::int32_t releaseVelocity = 0;
    bool sustainGlide = false;

    float panLeft = 0.5f, panRight = 0.5f;
    float panTargetLeft = 0.5f, panTargetRight = 0.5f;
    float panStepLeft = 0.0f, panStepRight = 0.0f;
    std::int32_t panStepsRemaining = 0;
};
