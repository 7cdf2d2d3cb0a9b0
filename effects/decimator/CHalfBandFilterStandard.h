#pragma once

// Polyphase half-band decimator: two chains of six all-pass sections on z^-2
// (y[k] = c (x[k] - y[k-2]) + x[k-2]). Chain A takes the odd engine samples, chain B the
// even ones; each output is (A + B) x gain. Order 12, steep: flat to about 0.245 of the
// engine rate and more than 100 dB down from about 0.255.
//
// Because every delay spans two engine samples, the even and odd samples of a channel
// are independent streams inside each chain; only chain A's odd stream and chain B's even
// stream reach the output, so those are the ones computed. Each stream keeps its last
// input and its six last section outputs.
//
// The states are flushed against denormals (x + 1e-16 - 1e-16) every `roomAfterMove`
// engine samples (108 stereo frames, 236 mono samples), the rhythm of the sliding state
// window this filter was designed around; `room` counts down to that point.
//
// Audio thread only; never allocates after construction.

#include "effects/decimator/CHalfBandFilter.h"

#include <array>

class CHalfBandFilterStandard : public CHalfBandFilter
{
public:
    static constexpr int numSections = 6;
    static const std::array<float, numSections> coefficientsA;
    static const std::array<float, numSections> coefficientsB;

    CHalfBandFilterStandard();

    void process (const float* input, float* outLeft, float* outRight, int numOutputFrames, bool replace) override;
    void setStereo() override;
    void setMono() override;
    void reset() override;
    void setGain (float value) override;

    float getGain() const noexcept { return gain; }
    bool isStereo() const noexcept { return stereo; }
    int getRoom() const noexcept { return room; }
    int getRoomAfterMove() const noexcept { return roomAfterMove; }

private:
    // Last input (index 0) and last output of each section (1..6) of one stream.
    using StreamState = std::array<float, numSections + 1>;

    template <bool Stereo, bool Replace>
    void kernel (const float*& input, float*& outLeft, float*& outRight, int numSamples) noexcept;
    void moveWindow() noexcept;

    // [0] left (or mono), [1] right.
    StreamState streamA[2] {};   // odd engine samples through chain A
    StreamState streamB[2] {};   // even engine samples through chain B

    // The window of states spans 20 floats per channel in a 256-float buffer; it moves
    // one stream set (two engine samples) per step.
    static constexpr int size = 256;
    static constexpr int windowBase = 20;
    static constexpr int monoRoom = size - windowBase;               // 236 samples
    static constexpr int stereoRoom = (size - 2 * windowBase) / 2;   // 108 frames

    int room = monoRoom;
    bool stereo = false;
    int roomAfterMove = monoRoom;
    float gain = 0.5f;
};
