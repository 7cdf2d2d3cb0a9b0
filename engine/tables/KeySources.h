#pragma once

// Key sources: the few drawn shapes from which a table renders its 256 frames.
//
//  - WaveSource: one single cycle of 256 samples and its spectrum (bins 0..128 of the
//    table transform). Wavetables hold these.
//  - LineSource: one LFO shape drawn as breakpoints with curvature, rendered into 256
//    values (0..1 for points inside 0..1). LFO tables hold these.
//
// A key source belongs to one table, which listens to it and re-renders when it
// changes. Everything here runs on the message thread (editing, loading); the audio
// thread never touches a key source, only the frames the table renders from them.

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

class SourceBase
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // A key source changed.
        virtual void update() = 0;
    };

    virtual ~SourceBase() = default;

    virtual juce::ValueTree getState() = 0;
    // Sample i (0..255) of the 256-sample shape.
    virtual float* getData (int i) = 0;
    virtual void setPosition (int newPosition) = 0;

    int getPosition() const noexcept { return position; }

    void addListener (Listener* listener);
    void removeListener (Listener* listener);
    // Calls every listener, the last registered first. A listener may remove itself or
    // others during the call; removed listeners are not called.
    void notifyListeners();

protected:
    int position = 0;

private:
    std::vector<Listener*> listeners;
};

class WaveSource : public SourceBase
{
public:
    static constexpr int blockFloats = 512;
    static constexpr int blockBytes = blockFloats * 4;     // 2048, the stored "data"
    static constexpr int cycleBytes = 256 * 4;             // 1024, the part that is used

    WaveSource();

    juce::ValueTree getState() override;
    float* getData (int i) override { return wave + i; }
    void setPosition (int newPosition) override;

    // Position from "position", cycle from the Base64 "data"; does not notify. Callers
    // that take trees from outside check them first (TableTreeCheck).
    void setState (const juce::ValueTree& tree);

    // spectrum = transform of the cycle (floats 0..257), the rest of the block zeroed.
    void updateHarmonicsFromWave() noexcept;
    // cycle = inverse transform of bins 0..128; spectrum floats 258..511 zeroed.
    void updateWaveFromHarmonics() noexcept;

    float* getSpectrum() noexcept { return spectrum; }
    float* getWave() noexcept { return wave; }
    const float* getSpectrum() const noexcept { return spectrum; }
    const float* getWave() const noexcept { return wave; }

    // Decodes a "data" value into the 512-float block (missing bytes stay zero). Returns
    // the number of decoded bytes, or -1 when the text is not valid Base64.
    static int decodeData (const juce::var& data, float* block);

private:
    alignas (16) float spectrum[blockFloats];
    // Samples 0..255 are the cycle; 256..511 are stored with it and carry no meaning.
    alignas (16) float wave[blockFloats];
};

class LineSource : public SourceBase,
                   private juce::ValueTree::Listener
{
public:
    explicit LineSource (int position);
    ~LineSource() override;

    // The points tree itself (shared, not a copy).
    juce::ValueTree getState() override { return points; }
    float* getData (int i) override { return shape + i; }
    void setPosition (int newPosition) override;

    // Points (0, 0.5), (0.25, 1), (0.75, 0), (1, 0.5): one triangle cycle.
    void resetToDefault();
    // Points (0, 0.5), (0, 1), (1, 0), (1, 0.5): a rising ramp.
    void resetToRamp();
    // The most points one line source takes from the editor: one at every rendered sample
    // and the two ends, so a shape can bend at each of its 256 samples. The bound keeps the
    // largest patch a user can make, and so the patch file cap, small.
    static constexpr int maxPoints = 256 + 2;

    // Appends a point; ignored once the source holds maxPoints.
    void addPoint (float x, float y, float power);
    // Takes the properties (position) and points of a stored "LineSource" tree, sorts the
    // points by x and renders once.
    void setPoints (const juce::ValueTree& stored);

    const float* getShape() const noexcept { return shape; }

private:
    void renderShape();
    void sortPoints();

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;

    float shape[256] {};
    juce::ValueTree points;
};
