#pragma once

// The reverb's signal path at the host rate. Each channel passes a pre-delay and then its
// own feedback delay network: eight modulated delay lines (one second of capacity each,
// read with 4-point cubic interpolation) mixed through the 8 x 8 Hadamard sign matrix,
// with a high-pass and a low-pass on line 0 inside the loop. The two networks differ only
// by a +-0.5 ms offset of their line lengths.
//
// Buffers are allocated in setSampleRate and prepare (the host's prepare call); process
// never allocates. Audio thread only.

#include <array>
#include <cstddef>
#include <vector>

class ReverbDelayLine
{
public:
    void setSampleRate (float newRate);
    void reset() noexcept;
    // The write position and the last output back to their start; the samples stay.
    void resetState() noexcept;
    float* data() noexcept { return buffer.data(); }
    std::size_t length() const noexcept { return buffer.size(); }

    // Writes the input, then reads `delaySeconds` behind it (clamped to 0..1 s).
    float process (float input, float delaySeconds) noexcept;
    // How many samples behind the write position process reads at most for delays up to
    // `delaySeconds`: the four neighbours around the clamped read position, one more for
    // rounding.
    std::size_t reach (float delaySeconds) const noexcept;

private:
    std::vector<float> buffer;
    int size = 0;
    int writeIndex = 0;
    float rate = 48000.0f;
    int maxDelay = 0;
    float capacitySeconds = 1.0f;
    float lastOutput = 0.0f;

    friend class ReverbNetwork;
};

class ReverbPreDelay
{
public:
    void setSampleRate (float newRate);
    void reset() noexcept;
    void resetState() noexcept { writeIndex = 0; }
    float* data() noexcept { return buffer.data(); }
    std::size_t length() const noexcept { return buffer.size(); }
    void process (const float* input, float* output, int n, float delaySeconds) noexcept;
    // How many samples behind the write position process reads: exactly its delay.
    std::size_t reach (float delaySeconds) const noexcept { return static_cast<std::size_t> (delaySamples (delaySeconds)); }

private:
    int delaySamples (float delaySeconds) const noexcept;

    std::vector<float> buffer;
    int size = 0;
    int writeIndex = 0;
    float rate = 48000.0f;
    int delay = 0;
    int maxDelay = 0;
};

class ReverbNetwork
{
public:
    static constexpr int numLines = 8;
    // Line lengths in seconds at size 0, before the offset.
    static constexpr std::array<float, numLines> lineFactors { 0.007f, 0.011f, 0.013f, 0.017f,
                                                               0.019f, 0.023f, 0.029f, 0.031f };
    static constexpr float outputGain = 0.35f;
    // The offset of the right network's lines; the left network's is its negative.
    static constexpr float channelOffset = 0.0005f;

    void setSampleRate (float rate);
    void reset() noexcept;
    // Every state but the lines' samples back to its start.
    void resetState() noexcept;
    ReverbDelayLine& line (int k) noexcept { return lines[static_cast<std::size_t> (k)]; }

    // Line k's delay in seconds without modulation: even lines are longer by the offset,
    // odd lines shorter.
    std::array<float, numLines> lineDelays (float size, float offset) const noexcept;
    // Each line's reach (ReverbDelayLine::reach) with its modulation up to `depth` seconds.
    std::array<std::size_t, numLines> lineReach (float size, float offset, float depth) const noexcept;

    // In place on x; g and m are per-sample gains and modulation (seconds). Runs the eight
    // lines side by side in SSE2 registers; the result is bit-identical to
    // processReference, the plain per-line form (a test compares them).
    void process (float* x, int n, float size, const float* g, const float* m, float damping, float offset) noexcept;
    void processReference (float* x, int n, float size, const float* g, const float* m, float damping, float offset) noexcept;

private:
    void updateTone (float damping) noexcept;
    float tone (float o) noexcept;

    std::array<ReverbDelayLine, numLines> lines;
    float lowpassState = 0.0f, lowpassCoef = 0.0f, lowpassHz = -1.0f;
    float highpassState = 0.0f, highpassCoef = 0.0f, highpassHz = -1.0f;
    float twoPiOverRate = 0.0f;
    std::array<float, numLines> inputs {};
    std::array<float, numLines> outputs {};
    std::array<float, numLines> previous {};
    float sizeScale = 1.0f;
};

class ReverbCore
{
public:
    static constexpr int sineTableSize = 2048;

    ReverbCore();

    void setSampleRate (float rate);
    void prepare (int maxSamples);
    void reset() noexcept;

    // The same clear as reset without its cost in one block (3.5 MB of lines at 48 kHz):
    // beginClear puts every state back at once, and from then on each process call first
    // zeroes the stretches of line that its block writes and reads, plus a share of the
    // rest (clearSharePerFrame samples of each store per frame), until nothing of the old
    // sound is left. The reverb takes its input and sounds from the very first block, and
    // every output is the one a full reset would have given. Audio thread; nothing
    // allocates.
    static constexpr std::size_t clearSharePerFrame = 64;
    void beginClear() noexcept;
    bool isClearing() const noexcept { return clearing; }

    void process (const float* inLeft, const float* inRight, float predelay, float size, float decay,
                  float modFreq, float modDepth, float damping, float* wetLeft, float* wetRight, int n) noexcept;

    const ReverbNetwork& network (int channel) const noexcept { return channel == 0 ? left : right; }
    int getMaxBlock() const noexcept { return maxBlock; }

private:
    ReverbNetwork left, right;
    float phase = 0.0f;
    float phaseStep = 1.0f / 48000.0f;
    std::array<float, sineTableSize> sineTable {};
    ReverbPreDelay preDelayLeft, preDelayRight;
    int maxBlock = 16384;
    std::vector<float> gains, modulation;

    // The sample stores: the 16 lines, then the two pre-delays.
    static constexpr int numStores = 2 * ReverbNetwork::numLines + 2;
    float* storeData (int i) noexcept;
    std::size_t storeLength (int i) noexcept;

    // While clearing, store i holds only what a full reset would have left in it below
    // cleanLow[i] (zeroed, or written since) and from cleanHigh[i] on (zeroed); written
    // counts the samples processed since beginClear (the write position of every store).
    void clearForBlock (int n, float predelay, float size, float modDepth) noexcept;
    void zeroStore (int i, std::size_t from, std::size_t to) noexcept;
    bool clearing = false;
    std::size_t written = 0;
    std::array<std::size_t, numStores> cleanLow {}, cleanHigh {};
};
