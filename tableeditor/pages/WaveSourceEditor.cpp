/*
 * Draws a key frame's first 256 samples as a filled curve across the whole component. Each paint
 * runs the samples through displayCopy into a local array, then makeOutline turns that copy into
 * the closed path that is filled and stroked.
 */
#include "tableeditor/pages/WaveSourceEditor.h"

#include <algorithm>

namespace tessel::tables
{
WaveSourceEditor::WaveSourceEditor (WaveSource* s) : source (s)
{
    if (source != nullptr)
        source->addListener (this);
}

WaveSourceEditor::~WaveSourceEditor()
{
    if (source != nullptr)
        source->removeListener (this);
}

void WaveSourceEditor::displayCopy (const float* block, float* out)
{
    const auto [lo, hi] = std::minmax_element (block, block + WaveSource::blockFloats);
    const float mn = *lo, mx = *hi;
    // The range covers the whole block, so samples past the 256 drawn can set the scale. With mn
    // -2 and mx 2, a sample of 1 becomes 3 * 2 / 4 - 1 = 0.5. The mx > mn test avoids dividing by
    // zero on a flat block.
    const bool rescale = (mn < -1.0f || mx > 1.0f) && mx > mn;
    for (int i = 0; i < 256; ++i)
        out[i] = rescale ? (block[i] - mn) * 2.0f / (mx - mn) - 1.0f : block[i];
}

juce::Path WaveSourceEditor::makeOutline (const float* samples, juce::Rectangle<float> area)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    juce::Path path;
    path.startNewSubPath (x, y + h / 2.0f);
    // Sample 1 lands on the top edge, 0 on the middle, -1 on the bottom.
    for (int i = 0; i < 256; ++i)
        path.lineTo (x + (float) i / 256.0f * w, y + juce::jlimit (0.0f, 1.0f, 1.0f - (samples[i] + 1.0f) / 2.0f) * h);
    path.lineTo (x + w, y + h / 2.0f);
    path.closeSubPath();
    return path;
}

void WaveSourceEditor::paint (juce::Graphics& g)
{
    if (source == nullptr)
        return;
    float shown[256];
    displayCopy (source->getWave(), shown);
    const auto area = getLocalBounds().toFloat();
    const auto path = makeOutline (shown, area);

    const juce::Colour wave (0xff48f0ef);
    juce::ColourGradient fill (wave.withMultipliedAlpha (0.5f), 0.0f, area.getY(), wave.withMultipliedAlpha (0.5f), 0.0f,
                               area.getBottom(), false);
    fill.addColour (0.5, wave.darker (0.75f).withMultipliedAlpha (0.5f));
    g.setGradientFill (fill);
    g.fillPath (path);
    g.setColour (wave.darker (0.4f));
    g.strokePath (path, juce::PathStrokeType (2.0f));
}
}
