#pragma once

// Tempo and sync: the current tempo, the bar (beats per bar, its length in samples and
// the position inside it) and the host's transport state, with the two tempo clocks and
// the two LFO sync elements that follow them.
//
// Per block on the audio thread: beginBlock (pending settings, synced flag, play head),
// any number of processUpTo calls at non-decreasing sample positions (before each MIDI
// message, so clock gates and notes stay in time order), then advance at the block end.
// Events leave through `eventSink`, row 0, with times inside the block.
//
// Never on the audio thread: allocation, locks, waits. The message thread only calls the
// elements' setters with fromMessageThread = true (pending copies, atomic flags) and may
// read the current tempo.
//
// A host time signature that gives no beats per bar (a denominator below 4) is not
// taken: the bar keeps its previous number of beats, so it never shrinks to nothing.

#include "engine/events/VoiceEvent.h"
#include "engine/tempo/SyncableClock.h"
#include "engine/tempo/SyncableLfo.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <functional>
#include <memory>

class TempoAndSync
{
public:
    using EventSink = std::function<void (ControlCueType, int code, ParameterValue value, int time)>;

    enum ClockIndex : int
    {
        EnvelopeRepeatClock = 0,
        ArpeggiatorClock = 1,
    };

    TempoAndSync();
    virtual ~TempoAndSync();

    virtual void prepare (float sampleRate, int maximumBlockSize);
    virtual void updateFromPlayHead() = 0;
    virtual void clearBlockFlags() = 0;

    // Audio thread, once per block, in this order.
    void beginBlock() noexcept;
    void processUpTo (int samplePosition) noexcept;
    void advance (int samples) noexcept;

    // Posts through the sink on row 0, the time brought inside the block.
    void post (int code, int value, int time) noexcept;

    // Raised at once by a setter that makes an element follow the host; the block start
    // recomputes it.
    void raiseSynced() noexcept { synced.store (true, std::memory_order_relaxed); }
    bool isSynced() const noexcept { return synced.load (std::memory_order_relaxed); }

    SyncableClock& getClock (int i) noexcept { return *clocks[i]; }
    SyncableLfo& getLfoSync (int i) noexcept { return *lfoSync[i]; }

    // Any thread: the tempo in force, beats per minute.
    float getTempo() const noexcept { return tempo.load (std::memory_order_relaxed); }

    float getSampleRate() const noexcept { return sampleRate; }
    float getSamplesPerMinute() const noexcept { return samplesPerMinute; }
    float getBarLength() const noexcept { return barLength; }
    float getBarPosition() const noexcept { return barPosition; }
    float getBeatsPerBar() const noexcept { return beatsPerBar; }
    int getBlockSize() const noexcept { return blockSize; }
    bool isPlaying() const noexcept { return playing; }
    bool isTempoKnown() const noexcept { return tempoKnown; }

    EventSink eventSink;

protected:
    int blockSize = 0;
    float barLength = 0.0f;
    float sampleRate = 0.0f;
    float samplesPerMinute = 0.0f;
    float barPosition = 0.0f;
    float beatsPerBar = 4.0f;
    std::atomic<float> tempo { 120.0f };
    bool tempoKnown = false;
    bool positionKnown = false;
    bool playing = false;
    std::atomic<bool> synced { false };
    std::unique_ptr<SyncableClock> clocks[2];
    std::unique_ptr<SyncableLfo> lfoSync[2];
    int processed = 0;
};

// The product's tempo object: reads the host's play head, and the Tempo parameter when
// the host gives no tempo (or there is no host).
class Zen_TempoAndSync : public TempoAndSync
{
public:
    // internalTempo returns the engine value of the Tempo parameter (beats per minute);
    // without it the internal tempo is the tempo in force.
    explicit Zen_TempoAndSync (std::function<float()> internalTempo = {});

    void prepare (float sampleRate, int maximumBlockSize) override;
    void updateFromPlayHead() override;
    void clearBlockFlags() override;

    // Audio thread, before beginBlock; null in the standalone program.
    void setPlayHead (juce::AudioPlayHead* newPlayHead) noexcept { playHead = newPlayHead; }

private:
    std::function<float()> internalTempo;
    juce::AudioPlayHead* playHead = nullptr;
    float lastPpq = -1.0f;
    bool transportChanged = false;
};
