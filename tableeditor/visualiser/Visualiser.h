#pragma once

// The stack view of a table: its 256 frames as a receding pile of line graphs, every
// third frame from the front left to the back right, with the frame at the table's
// current position (or, without a position parameter, the key frames) drawn over it in
// white.
//
// It never touches the engine's tables: a table state is rendered in a private wavetable
// or LFO table of its own and copied into a frame buffer. All frames but the highlight are
// drawn once into a cached image when the table or the size changes; a position change
// only repaints that image and the highlighted frame. Message thread only.

#include "engine/tables/LFOTable.h"
#include "engine/tables/Wavetable.h"
#include "model/listeners/AsyncAudioParameterListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

namespace tessel::tables
{
class Visualiser : public juce::Component
{
public:
    static constexpr int numFrames = 256;
    static constexpr int frameSize = 256;
    static constexpr int frameStep = 3;
    static constexpr int sampleStep = 2;
    static constexpr int numDrawnFrames = (numFrames - 1) / frameStep + 1;   // 86

    struct Layout
    {
        float boxWidth = 0, boxHeight = 0, x0 = 0, y0 = 0, dx = 0, dy = 0;
        juce::Rectangle<float> box (int k) const { return { x0 + (float) k * dx, y0 - (float) k * dy, boxWidth, boxHeight }; }
    };

    Visualiser();
    ~Visualiser() override;

    // The table position parameter to follow (replaces any previous one).
    void attachTablePositionParameter (juce::RangedAudioParameter* parameter);
    // 0 wavetable, 1 LFO table; the state is a "Table" tree.
    void showTable (int tableType, const juce::ValueTree& state);
    // A compressed table file; ".tswv" (exactly) is a wavetable, anything else an LFO table.
    void loadTableFile (const juce::String& path);
    void setBackgroundColour (juce::Colour colour);

    // Frames drawn in white: the one at the current position (with a parameter), or the
    // ones holding a key position (without one).
    bool isHighlighted (int frame) const noexcept;
    int getCurrentPosition() const noexcept { return currentPosition; }
    void setCurrentPosition (int position);

    static Layout layoutFor (int width, int height) noexcept;
    // The alpha of drawn frame k (0..85).
    static juce::uint8 frameAlpha (int k) noexcept;

    const Layout& getLayout() const noexcept { return layout; }
    const std::vector<int>& getKeyPositions() const noexcept { return keyPositions; }
    bool isShowingLfoTable() const noexcept { return lfo; }
    const float* getFrame (int frame) const noexcept { return frames.data() + (size_t) frame * frameSize; }
    const juce::Image& getCachedImage() const noexcept { return cachedImage; }

    void renderImage();
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void readTable (TableBase& table, const juce::ValueTree& state);
    void drawFrame (juce::Graphics&, const float* samples, juce::Rectangle<float> box) const;

    Wavetable wavetable;
    LFOTable lfoTable;
    std::vector<float> frames;
    std::vector<int> keyPositions;
    bool lfo = false;
    std::unique_ptr<tessel::AsyncAudioParameterListener> positionListener;
    int currentPosition = -1;
    juce::Colour background { 0xff2b2b2b };
    Layout layout;
    juce::Image cachedImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Visualiser)
};
}
