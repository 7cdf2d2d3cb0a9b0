#pragma once

// Cross-channel chorus at the engine rate (twice the host rate).
//
// Each input channel is high-passed into one shared ring of 65,536 {right, left} entries
// (a 16-bit write index counting down, so ring arithmetic needs no wrap test). Up to four
// read taps on 16.16 fixed-point positions (A and B on the right-input half, C and D on
// the left-input half) are read with 4-point cubic interpolation; every output mixes a
// tone-shaped dry signal with the other channel's taps minus a high-passed tap of its own.
// The level fades over 100 ms; at the end of a fade to 0 the chorus reports itself
// inactive so the chain stops calling it.
//
// Class tree: Chorus (level, ramps, filters, modes) -> ChorusIntIndex (the fixed-point
// positions and their triangle modulation) -> ChorusIntReference (the sample loop).
//
// Audio thread only (setSampleRate in the host's prepare call). The delay buffer is the
// only allocation, made at construction; processing works in chunks of 128 host frames
// through scratch arrays inside the object.

#include "effects/chorus/ChorusFilters.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

// Base that gives a class 16-byte aligned heap allocation.
struct AlignedNew
{
    static void* operator new (std::size_t size) { return ::operator new (size, std::align_val_t (16)); }
    static void operator delete (void* p) noexcept { ::operator delete (p, std::align_val_t (16)); }
};

class Chorus
{
public:
    static constexpr int ringSize = 65536;
    static constexpr int bufferEntries = ringSize + 4;   // the last four are spare
    static constexpr int chunkFrames = 128;              // host frames per processBlock

    // The settings a ChorusMode value selects.
    struct ModeSettings
    {
        float inputHighpassHz, outputHighpassHz, toneHz;
    };
    static const std::array<ModeSettings, 4> modeTable;   // modes 1..4
    static constexpr float highpassDamping = 0.5f;
    static constexpr float centreDelayMs = 9.5f;
    static constexpr float modeOneCrossGain = 0.21f;

    Chorus();
    virtual ~Chorus();

    // Returns the active flag.
    virtual int process (const float* input, float* output, int numHostFrames);
    virtual void processInChunks (const float* input, float* output, int numHostFrames);
    virtual void reset();
    virtual void setLevel (int percent);
    virtual void setSampleRate (float hostRate);
    virtual void setDepth (float ms) = 0;
    virtual void setRate (float hz);
    virtual void rampFinished() {}
    virtual void processBlock (const float* input, float* output, int numHostFrames) = 0;
    virtual void setCentreDelay() = 0;
    virtual void updateFilters();

    // ChorusMode 1..4: the mode's filter settings, then updateFilters. Other values are
    // ignored.
    void setMode (int newMode);
    void setOn (bool shouldBeOn) noexcept { on = shouldBeOn; }

    bool isOn() const noexcept { return on; }
    int isActive() const noexcept { return active; }
    int getMode() const noexcept { return mode; }
    float getDryGain() const noexcept { return dryGain; }
    float getWetGain() const noexcept { return wetGain; }
    float getToneAmount() const noexcept { return toneAmount; }
    int getRampRemaining() const noexcept { return rampRemaining; }
    int getRampLength() const noexcept { return rampLength; }

protected:
    struct Entry
    {
        float right, left;
    };

    struct BufferFree
    {
        void operator() (Entry* p) const noexcept { ::operator delete[] (p, std::align_val_t (16)); }
    };

    std::unique_ptr<Entry[], BufferFree> buffer;
    std::uint16_t writeIndex = 1;
    float dryGain = 1.0f, dryGainStep = 0.0f;
    int mode = 1;
    tessel::chorus::Resonator outputHighpassRight, outputHighpassLeft;   // Q (right output), P (left output)
    tessel::chorus::Resonator inputHighpassLeft, inputHighpassRight;
    tessel::chorus::OnePole toneLeft, toneRight;
    tessel::chorus::OnePole smootherA, smootherC, smootherB, smootherD;
    float toneAmount = 0.0f, toneAmountStep = 0.0f;
    float rateHz = 0.0f, rateNorm = 0.0f;
    float depthMs = 0.0f;
    float wetGain = 0.0f, wetGainStep = 0.0f;
    float depthSamples = 1.0f;   // in engine samples
    int levelPercent = 0;
    float hostRate = 44100.0f;
    int active = 0;
    int rampRemaining = 0;       // host frames
    int rampLength = 32;         // host frames
    float rampStep = 1.0f / 32.0f;
    bool on = false;
    float crossGain = modeOneCrossGain;
    float levelScale = 1.0f;
    float inputHighpassHz = 180.0f, inputHighpassQ = highpassDamping;
    float outputHighpassHz = 280.0f, outputHighpassQ = highpassDamping;
    float toneHz = 3000.0f, centreMs = centreDelayMs;
};

class ChorusIntIndex : public Chorus, public AlignedNew
{
public:
    void setDepth (float ms) override;
    void setRate (float hz) override;
    void setCentreDelay() override;

    std::uint32_t getCentre() const noexcept { return centre; }
    std::uint32_t getUpperLimit() const noexcept { return upperLimit; }
    float getDepthSamples() const noexcept { return depthSamples; }
    // Taps in the order A, C, B, D.
    std::uint32_t getOffset (int tap) const noexcept { return offsets[static_cast<size_t> (tap)]; }
    std::int32_t getStep (int tap) const noexcept { return steps[static_cast<size_t> (tap)]; }

    enum Tap { tapA = 0, tapC = 1, tapB = 2, tapD = 3 };

protected:
    void updateSteps() noexcept;

    std::uint32_t centre = 0;       // 16.16 engine samples
    std::uint32_t upperLimit = 0;
    std::array<std::uint32_t, 4> offsets {};   // A, C, B, D
    std::array<std::int32_t, 4> steps {};      // per engine frame
};

class ChorusIntReference : public ChorusIntIndex
{
public:
    int process (const float* input, float* output, int numHostFrames) override;
    void processBlock (const float* input, float* output, int numHostFrames) override;

    // The taps are read four at a time in vector registers; the per-tap scalar loop they
    // must match bit for bit can be switched on for comparison.
    void useScalarTaps (bool shouldUseScalar) noexcept { scalarTaps = shouldUseScalar; }

private:
    template <bool Smoothed>
    void readTapsTogether (std::uint16_t firstEntry, int frames, bool fourTaps) noexcept;
    bool scalarTaps = false;

    void flushFilterStates() noexcept;
    template <bool Smoothed>
    void readTap (const float* half, std::uint16_t firstEntry, std::uint32_t& offset, std::uint32_t step,
                  tessel::chorus::OnePole& smoother, int tap, int frames) noexcept;

    // One chunk at the engine rate: tap values {A, C, B, D} and dry values {left, right}.
    alignas (16) float tapScratch[2 * chunkFrames][4] {};
    alignas (16) float dryScratch[2 * chunkFrames][2] {};
    float wetScratch[chunkFrames] {};
};
