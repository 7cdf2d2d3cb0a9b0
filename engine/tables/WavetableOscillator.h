#pragma once

// One reader of one table: holds a band-limited copy of one frame and plays it with a
// 4-point Hermite read. Used per voice and oscillator by the oscillator bank (wavetable
// mode) and by every LFO for its table waveform. Audio thread only, apart from set-up.
//
// The extracted frame depends only on the table's content, the frame index and the
// table's bin limit at the frequency. The oscillator remembers the last two and the
// table's reader flag tells it about new content, so a frequency change that keeps the
// bin limit (vibrato, glide) costs no transform, and the output is the same as if it
// had re-extracted.

#include "engine/tables/TableBase.h"

class WavetableOscillator
{
public:
    static constexpr int numCentRatios = 100;

    WavetableOscillator() noexcept;

    // Nothing when the rate is unchanged; else both counters become int (rate / 10).
    void setSampleRate (float newRate) noexcept;
    float getSampleRate() const noexcept { return sampleRate; }

    // Unchanged frequency: re-extracts only when the table raised this reader's flag.
    // A new frequency re-extracts when its bin limit differs from the frame held.
    void setFrequency (float newFrequency) noexcept;
    float getFrequency() const noexcept { return frequency; }

    // One sample: 0 without a table; otherwise the Hermite read, then the phase moves
    // on; the value is clamped to -1..1.
    float renderSample() noexcept;
    // numSamples samples of renderSample into out. The phases run one after the other;
    // the reads go four at a time (SSE2), identical bit for bit to renderScalar.
    void render (float* out, int numSamples) noexcept;
    void renderScalar (float* out, int numSamples) noexcept;
    // render for four readers at once (numSamples a multiple of four), one reader per
    // vector lane: their phases step side by side instead of one after another. The same
    // bits as render on each; a reader without a table gets silence, as there.
    static void renderFour (WavetableOscillator* const* readers, float* const* outs, int numSamples) noexcept;
    // The same for eight readers (numSamples a multiple of eight), on processors where
    // eightAtOnce() is true: 256-bit registers, the same bits again.
    static bool eightAtOnce() noexcept;
    static void renderEight (WavetableOscillator* const* readers, float* const* outs, int numSamples) noexcept;

    // increment = 256 / sampleRate * frequency, at most 128 (0 until a rate is set).
    void updateIncrement() noexcept;
    void advancePhase() noexcept;

    // Set-up by the owner. The table is not owned.
    void setTable (const TableBase* newTable) noexcept;
    const TableBase* getTable() const noexcept { return table; }
    void setReaderIndex (int slot) noexcept { readerIndex = slot; }
    int getReaderIndex() const noexcept { return readerIndex; }

    // The frame to read (clamped to 0..255); takes effect at the next extraction.
    void setFrame (int newFrame) noexcept { frame = newFrame < 0 ? 0 : (newFrame > 255 ? 255 : newFrame); }
    int getFrame() const noexcept { return frame; }
    // Makes the frame buffer hold the frame at the current frequency: extracts when the
    // frame, the bin limit or the table's content changed since the last extraction.
    void extractFrame() noexcept;
    // The oscillator bank's per-sub-block step: takes the frequency (and the increment
    // that follows from it) without extracting, then extractFrame().
    void retune (float newFrequency) noexcept;

    float getPhase() const noexcept { return phase; }
    void setPhase (float newPhase) noexcept { phase = newPhase; }
    float getIncrement() const noexcept { return increment; }
    const float* getFrameBuffer() const noexcept { return frameBuffer; }

    // 2^(c/1200) for c = 0..99 cents.
    static float centRatio (int cents) noexcept { return centRatios()[cents]; }

    // Bookkeeping of the oscillator bank: the pitch word that gave the frequency, the
    // wavetable-position offset and base frame in use, the samples rendered.
    int pitch = 0;
    int positionOffset = 0;
    int baseFrame = 0;
    int sampleCounter = 0;
    int counterReload = 0;

private:
    static const float* centRatios() noexcept;
    float readHermite (float x) const noexcept;
    static float clampUnit (float value) noexcept { return value < -1.0f ? -1.0f : (value > 1.0f ? 1.0f : value); }

    float sampleRate = -1.0f;
    float phase = 0.0f;
    float increment = 0.0f;
    int frame = 0;
    // The inverse transform works on 512 floats; 256..259 also serve as guard samples.
    alignas (16) float frameBuffer[TableBase::outputFloats + 1] {};
    const TableBase* table = nullptr;
    float frequency = 440.0f;
    int readerIndex = -1;

    int extractedFrame = -1;   // -1: nothing extracted from this table yet
    int extractedBins = -2;
};

inline float WavetableOscillator::readHermite (float x) const noexcept
{
    const int whole = (int) x;
    const int i0 = whole & 255;
    const int i1 = (int) (x + 1.0f) & 255;
    const int i2 = (int) (x + 2.0f) & 255;
    const int i3 = (int) (x + 3.0f) & 255;
    const float fr = x - (float) whole;

    const float y0 = frameBuffer[i0], y1 = frameBuffer[i1], y2 = frameBuffer[i2], y3 = frameBuffer[i3];
    const float c = 0.5f * (y2 - y0);
    const float v = y1 - y2;
    const float w = c + v;
    const float a = w + v + 0.5f * (y3 - y1);
    const float b = w + a;
    return ((a * fr - b) * fr + c) * fr + y1;
}

inline void WavetableOscillator::advancePhase() noexcept
{
    phase += increment;
    if (phase >= 256.0f)
        phase -= 256.0f;
}

inline float WavetableOscillator::renderSample() noexcept
{
    if (table == nullptr)
        return 0.0f;

    const float value = readHermite (phase);
    advancePhase();
    return clampUnit (value);
}
