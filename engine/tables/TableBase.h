#pragma once

// A table: 256 frames of 256 samples, rendered on the message thread from a short list
// of key sources and read on the audio thread one frame at a time.
//
// Frames: two complete frame sets. A rebuild writes the set no reader uses, publishes
// it with one atomic index, then raises every reader flag. A reader marks the set it
// copies from for the few microseconds of the copy; the next rebuild waits (on the
// message thread) until no reader is left in the set it is about to overwrite. So the
// audio thread never sees a half-written frame and never waits for the message thread.
//
// Reader flags: one atomic byte per reader slot (0..127 per-voice readers, 128 and 129
// the global LFOs; the oscillator bank uses 2v and 2v + 1). A rebuild sets them all; a
// reader clears its own with an exchange before it re-extracts its frame.
//
// Per frame a wavetable keeps bins 0..128 of the table transform (interleaved, 258
// floats) and the 256-sample wave; an LFO table keeps the wave only (values 0..1).
//
// Key sources, the state tree and the parameter ID are message-thread only.

#include "engine/tables/KeySources.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class TableBase : public SourceBase::Listener
{
public:
    static constexpr int numFrames = 256;
    static constexpr int frameSize = 256;
    static constexpr int numReaderSlots = 256;
    static constexpr int spectrumStride = 260;   // 258 used, padded to 16 bytes
    // Floats that getFrame may write (the inverse transform works on 512).
    static constexpr int outputFloats = 512;

    ~TableBase() override;

    // Re-renders after a key source changed (a wavetable first sorts its key sources).
    void update() override = 0;
    // 0 for a wavetable, 1 for an LFO table.
    virtual int getTableType() const noexcept = 0;
    // The key source at that index of the list, or null when the index is out of range.
    virtual SourceBase* getSource (int index) const = 0;
    virtual std::vector<SourceBase*> getSources() const = 0;
    virtual int getNumSources() const = 0;
    // Creates, inserts (after any key source at the same position) and returns a new
    // key source, then re-renders.
    virtual SourceBase* addSource (int position) = 0;
    virtual void removeSource (int position) = 0;
    virtual juce::String getFileExtension() const = 0;
    // Replaces the table with the given "Table" tree. A tree that fails TableTreeCheck
    // gives the default table instead; returns whether the tree was taken.
    virtual bool setState (const juce::ValueTree& tree) = 0;
    // Audio thread (or any thread): frame 0..255 into output (outputFloats floats; the
    // first 256 are the result). Wavetables keep only partials below half the sample
    // rate at that frequency; LFO tables ignore the frequency and map 0..1 to -1..1.
    virtual void getFrame (float frequency, int frame, float* output) const noexcept = 0;
    // The number of the highest bin getFrame keeps at that frequency (-1..128): two
    // frequencies with the same value give the same frame.
    virtual int getBinLimit (float frequency) const noexcept = 0;
    virtual void rebuildTable() = 0;

    // A deep copy of the state tree, its key sources written afresh in list order.
    juce::ValueTree getState();
    // The state tree becomes getState() (done before a file is written).
    void updateStateTree();
    // The tree the table editor keeps "name", "category" and "notes" on.
    juce::ValueTree& getStateTree() noexcept { return state; }

    void setParameterID (const juce::String& newID) { parameterID = newID; }
    juce::String getParameterID() const { return parameterID; }

    // Set by the voice engine at a rate change, before rendering; used by the band limit.
    void setSampleRate (float newRate) noexcept { sampleRate = newRate; }
    float getSampleRate() const noexcept { return sampleRate; }

    // 0 time-domain crossfade, 1 spectral morph (wavetables only); takes effect at the
    // next rebuild.
    int getInterpolationType() const noexcept { return interpolationType; }
    void setInterpolationType (int type) noexcept { interpolationType = type; }

    // Any thread: frame sets published so far (every rebuild publishes one).
    std::uint32_t getPublicationCount() const noexcept { return publications.load (std::memory_order_acquire); }

    // Reader flags (any thread).
    bool takeReaderFlag (int slot) const noexcept;
    bool isReaderFlagSet (int slot) const noexcept;

    // Message thread: the frames in use, for displays and for addSource.
    const float* getFrameWave (int frame) const noexcept;
    const float* getFrameSpectrum (int frame) const noexcept;   // null for LFO tables

protected:
    explicit TableBase (bool keepsSpectra);

    // Rendering (message thread): begin, write every frame of the back set, publish.
    void beginRender();
    float* backWave (int frame) noexcept;
    float* backSpectrum (int frame) noexcept;
    void publishRender();
    void raiseAllReaderFlags() noexcept;

    // Time-domain linear morph of the sources' shapes into the back waves.
    static std::vector<SourceBase*> sortedByPosition (std::vector<SourceBase*> sources);
    void renderLinearMorph (const std::vector<SourceBase*>& sorted);

    // For frame k of a position-sorted list: the pair (p, q) and the fraction t of the
    // way from p to q. q is null when the frame is a copy of p (outside the key range,
    // a single key source, or exactly at p). Both null for an empty list.
    struct Segment { SourceBase* p; SourceBase* q; float t; };
    static Segment findSegment (const std::vector<SourceBase*>& sorted, int frame) noexcept;

    // Audio side: copy from the published set while it is marked in use.
    class ScopedFrontRead
    {
    public:
        explicit ScopedFrontRead (const TableBase& table) noexcept;
        ~ScopedFrontRead();
        const float* wave (int frame) const noexcept;
        const float* spectrum (int frame) const noexcept;

    private:
        const TableBase& owner;
        int set;
    };

    float sampleRate = 48000.0f;
    int interpolationType = 1;
    juce::ValueTree state;

private:
    struct FrameSet
    {
        std::unique_ptr<float[]> waves;
        std::unique_ptr<float[]> spectra;
    };

    const bool hasSpectra;
    FrameSet sets[2];
    std::atomic<int> front { 0 };
    std::atomic<std::uint32_t> publications { 0 };
    mutable std::atomic<int> readers[2] {};
    int back = 1;
    mutable std::atomic<std::uint8_t> readerDirty[numReaderSlots] {};
    juce::String parameterID;
};
