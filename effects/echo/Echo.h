#pragma once

// Stereo echo at the engine rate (twice the host rate).
//
// Each channel has its own line of DelayBuffer segments with a whole-sample delay (free in
// milliseconds or synced to the tempo's beat). Positions p run 1..L downwards and address
// sample p - 1; the tap of a delay D sits at write position + D (mod L), so it reads the
// sample written D frames before the one written in the same frame.
//
// Per channel: two-pole high-pass before the line, two-pole low-pass on the tap inside the
// feedback loop, feedback from its own tap or (cross mode) the other channel's, and a
// level follower that turns the wet amount into a gate or a ducker. A delay change
// crossfades the tap over 20 ms. A restart (the effects' reset) clears without touching
// the line: the tap stays silent until it reaches the first sample written since, then
// plays on, so new input echoes exactly as from a cleared line.
//
// The frame loop runs in passes that never cross a segment end, a fade end or the end of
// a restart's silence, with one of 32 loop variants (tap situation x high-pass/low-pass/
// ducking) per pass, so no option costs a branch per sample.
//
// Thread: process and the setters on the audio thread (the chain applies events between
// chunks); setSampleRate, allocateBuffers and resetDelayLines in the host's prepare call.
// The tempo and its changed flag are atomics that other threads write. The line, sized in
// prepare, holds 18.75 s: more than every delay the parameters reach (4000 ms free, 4 beats
// at 16 BPM synced; setTempo clamps to 16..768 BPM). A longer length is held at the
// longest delay the line holds, so processing never allocates or frees line memory.

#include "effects/echo/DelayBuffer.h"
#include "effects/echo/EchoBase.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

class Echo : public EchoBase
{
public:
    static constexpr float lineSeconds = 18.75f;
    static constexpr int minTempo = 16;
    static constexpr int maxTempo = 768;

    // Beats of the sync choices 0..13 (1/32 .. 4/4); any other choice is 0 beats.
    static const std::array<float, 14> syncBeatsTable;
    static float beatsForChoice (int choice) noexcept;

    // Filter damping for a high-pass cutoff (shared by both filter pairs).
    static float dampingFor (float highpassHz) noexcept { return highpassHz < 64.0f ? highpassHz * 0.0078125f : 0.5f; }

    enum Flag : int { highpassOn = 1, lowpassOn = 2, duckingOn = 4 };

    Echo();
    ~Echo() override;

    int process (const float* input, float* output, int numEngineFrames) override;

    void setLength (int channel, float ms);
    void setSyncLength (int channel, int choice);
    void setSync (bool shouldSync);
    void setTempo (int bpm) noexcept;
    void setHighpass (float hz);
    void setLowpass (float hz);
    void setMix (int channel, float percent);
    void setFeedback (int channel, float percent);
    void setDucking (int percent);
    void setFeedbackMode (int value);
    void setState (int value);
    void restartTaps() noexcept;
    void clearFilters() noexcept;

    void setSampleRate (float engineRate);
    void allocateBuffers();
    void resetDelayLines();
    void updateDelayTimes (int channelMask);
    void updateFilters();
    void updateSmoothing();

    // Inspection.
    int getDelaySamples (int channel) const noexcept { return delaySamples[static_cast<size_t> (channel)]; }
    int getAppliedDelay (int channel) const noexcept { return appliedDelay[static_cast<size_t> (channel)]; }
    int getLineLength (int channel) const noexcept { return lineLength[static_cast<size_t> (channel)]; }
    int getSegmentCount (int channel) const noexcept { return static_cast<int> (lines[static_cast<size_t> (channel)].size()); }
    int getTapState (int channel) const noexcept { return tapState[static_cast<size_t> (channel)]; }
    int getValidHistory (int channel) const noexcept { return validHistory[static_cast<size_t> (channel)]; }
    int getTempo() const noexcept { return tempo.load(); }
    bool isTempoChanged() const noexcept { return tempoChanged.load(); }
    int getFlags() const noexcept { return flags; }
    int getFadeLength() const noexcept { return fadeLength; }
    int isOn() const noexcept { return on; }

private:
    struct TwoPole
    {
        float y1 = 0.0f, y2 = 0.0f, c1 = 0.0f, c2 = 0.0f, g = 1.0f;

        float step (float x) noexcept
        {
            const float y = g * x - c2 * y2 + c1 * y1;
            y2 = y1;
            y1 = y;
            return y;
        }

        float highpass (float x) noexcept
        {
            const float y1Old = y1;
            const float y2Old = y2;
            const float y = step (x);
            return y - 2.0f * y1Old + y2Old + 1e-16f;
        }
    };

    // One channel's pointers during a pass.
    struct Cursor
    {
        float* write;
        const float* read;
        const float* newRead;
        float fadePos;
        int state;
    };

    enum Situation : int { plain = 0, fading = 1, silent = 2, mixed = 3 };
    using FrameLoop = void (Echo::*) (const float*, float*, int) noexcept;
    static const FrameLoop frameLoops[4][8];

    template <int TapSituation, int Flags>
    void runFrames (const float* input, float* output, int count) noexcept;
    template <int TapSituation>
    float tapValue (Cursor& c) const noexcept;

    void setTwoPole (TwoPole& f, float hz, float q, bool lowpass) const noexcept;
    int segmentOf (int channel, int position) const noexcept;
    void readPositionFor (int channel, int delay, int& position, int& segment) const noexcept;
    int distanceToSegmentStart (int channel, int position, int segment) const noexcept;
    void moveDown (int channel, int& position, int& segment, int frames) const noexcept;
    float* slotOf (int channel, int position, int segment) const noexcept;

    std::array<std::vector<DelayBuffer>, 2> lines;
    std::array<int, 2> lineLength {};
    std::array<int, 2> writePos {}, writeSegment {};
    std::array<int, 2> readPos {}, readSegment {};
    std::array<int, 2> newReadPos {}, newReadSegment {};
    float envelope = 0.0f;
    std::array<float, 2> activeMix {};
    std::array<TwoPole, 2> highpass, lowpass;
    std::array<float, 2> lastTap {};
    std::array<float, 2> feedback {};
    float attackCoef = 0.0f, releaseCoef = 0.0f;
    float duckOffset = 1.0f, duckDepth = 0.0f;
    int feedbackMode = 0;
    std::array<int, 2> tapState {};   // 0 plays, 1 silent since a restart, 2 crossfades to a new delay
    float fadeStep = 0.0f;
    std::array<float, 2> fadePos {};
    float lowpassHz = 20000.0f, highpassHz = 20.0f;
    std::atomic<int> tempo { 60 };
    std::atomic<bool> tempoChanged { false };
    float engineRate = 0.0f;
    int flags = 0;
    std::array<int, 2> delaySamples {};
    std::array<float, 2> storedMix {};
    int fadeLength = 1;
    std::array<float, 2> lengthMs { 1000.0f, 1000.0f };
    int on = 0;
    std::array<int, 2> fadeRemaining {};
    std::array<int, 2> appliedDelay {};
    std::array<int, 2> pendingDelay {};
    std::array<int, 2> validHistory {};
    std::array<float, 2> syncBeats { 1.0f, 1.0f };
    bool syncOn = false;

    // The lines are allocated but hold no valid positions until resetDelayLines.
    bool linesReady = false;
};
