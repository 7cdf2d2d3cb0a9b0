#pragma once

// The wavetable page's palette of eleven basic shapes (sine, square, triangle, noise,
// rising and falling ramps, four quarter sines, flat). A press selects the shape under
// the pointer; the page asks for the selected shape at the length of one grid cell and
// stamps it into the key frame. Message thread only.

#include "gui/widgets/FilmStripImage.h"

#include <array>

namespace tessel::tables
{
class WaveshapePalette : public tessel::gui::FilmStripImage
{
public:
    static constexpr int numShapes = 11;
    static constexpr int flatShape = 10;
    static constexpr int maxSamples = 256;

    WaveshapePalette();

    int getSelectedShape() const noexcept { return selectedShape; }
    void setSelectedShape (int shape) { setValue (shape, juce::sendNotificationSync); }

    // The first n values of the output buffer hold the selected shape; null for a shape
    // outside 0..10 or a length outside 1..256.
    const float* renderShape (int numSamples);


    const std::array<juce::Rectangle<int>, numShapes>& getHitRectangles() const noexcept { return hitRectangles; }

    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}
    void mouseDoubleClick (const juce::MouseEvent&) override {}
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}

private:
    int selectedShape = 0;
    juce::Random random;
    std::array<float, maxSamples> output {};
    std::array<juce::Rectangle<int>, numShapes> hitRectangles {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveshapePalette)
};
}
