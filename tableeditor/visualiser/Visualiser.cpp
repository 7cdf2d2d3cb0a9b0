/*
 * Renders a table state in a private table, copies its frames into one flat buffer and draws every
 * third frame as a line graph. showTable runs the whole path: readTable fills the buffer and key
 * positions, renderImage draws the stack into the cached image, and repaint shows it. paint adds
 * only the white highlights, using the same layout and drawing routine so that they fall exactly
 * on the cached lines. A resize recomputes the layout and image from the buffer without reading
 * the table again.
 */
#include "tableeditor/visualiser/Visualiser.h"

#include "model/CompressedTreeFile.h"

#include <cmath>

namespace tessel::tables
{
namespace
{
const juce::Colour frameColour (0xff83babe);
}

Visualiser::Visualiser() : frames ((size_t) (numFrames * frameSize), 0.0f) {}

Visualiser::~Visualiser() = default;

void Visualiser::attachTablePositionParameter (juce::RangedAudioParameter* parameter)
{
    // Dropping the old listener first ends its callbacks into this object; a null listener is also
    // what switches isHighlighted to the key positions.
    positionListener.reset();
    if (parameter == nullptr)
        return;   // no parameter: the key frames are highlighted, as in the table browser
    positionListener = std::make_unique<tessel::AsyncAudioParameterListener>();
    positionListener->attachToParameter (parameter, [this] (float v) { setCurrentPosition ((int) v); }, true);
}

void Visualiser::setCurrentPosition (int position)
{
    currentPosition = position;
    repaint();
}

void Visualiser::showTable (int tableType, const juce::ValueTree& state)
{
    if (tableType == 0)
        readTable (wavetable, state);
    else
        readTable (lfoTable, state);
    renderImage();
    repaint();
}

void Visualiser::loadTableFile (const juce::String& path)
{
    const auto state = loadGzippedValueTree (juce::File (path), treeLimits::table);
    showTable (path.endsWith (wavetable.getFileExtension()) ? 0 : 1, state);
}

void Visualiser::setBackgroundColour (juce::Colour colour)
{
    background = colour;
    repaint();
}

void Visualiser::readTable (TableBase& table, const juce::ValueTree& state)
{
    table.setState (state);   // an unusable tree gives the table's default content
    // Frame f starts at f * 256 in the buffer, the offset getFrame uses. Drawing reads this copy,
    // not the table.
    for (int f = 0; f < numFrames; ++f)
        std::copy (table.getFrameWave (f), table.getFrameWave (f) + frameSize, frames.begin() + f * frameSize);
    keyPositions.clear();
    for (auto* source : table.getSources())
        keyPositions.push_back (source->getPosition());
    lfo = &table == &lfoTable;
}

bool Visualiser::isHighlighted (int frame) const noexcept
{
    // Each drawn frame stands for itself and the two skipped after it: position 100 highlights
    // frame 99. The last drawn frame, 255, covers only itself, and the initial position of -1
    // highlights none.
    if (positionListener != nullptr)
        return currentPosition >= frame && currentPosition <= frame + frameStep - 1;
    for (int p : keyPositions)
        if (p >= frame && p <= frame + frameStep - 1)
            return true;
    return false;
}

Visualiser::Layout Visualiser::layoutFor (int width, int height) noexcept
{
    // Leaves a 20 pixel margin on each side. At 1040 x 540 the box is 550 x 125 at (20, 395) with
    // steps of 5 and 4, so box 85 sits at (445, 55). Steps are cut to whole pixels and become 0 in
    // small views, where the frames coincide.
    const int hh = juce::jmax (height - 40, 0), ww = juce::jmax (width - 40, 0);
    Layout l;
    l.boxHeight = (float) (int) (0.25 * hh);
    l.boxWidth = (float) (int) (0.55 * ww);
    l.x0 = 20.0f;
    l.y0 = (float) hh + 20.0f - l.boxHeight;
    l.dx = (float) (int) (0.0055 * ww);
    l.dy = (float) (int) (0.008 * hh);
    return l;
}

juce::uint8 Visualiser::frameAlpha (int k) noexcept
{
    // The formula gives about 25.5 here, right on the rounding edge, so the result is fixed.
    // Opacity grows towards the back: frame 85 gets 246.
    if (k == 0)
        return 26;
    const double a = std::nearbyint ((0.1 + 0.010195312 * k) * 255.0);
    return (juce::uint8) juce::jlimit (0.0, 255.0, a);
}

void Visualiser::resized()
{
    layout = layoutFor (getWidth(), getHeight());
    // An empty size leaves an invalid image, which renderImage and paint both check for.
    cachedImage = getWidth() > 0 && getHeight() > 0
                    ? juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true, juce::SoftwareImageType())
                    : juce::Image();
    renderImage();
}

void Visualiser::drawFrame (juce::Graphics& g, const float* s, juce::Rectangle<float> box) const
{
    // Wavetable frames: 1 at the top of the box, -1 at the bottom. LFO frames (0..1) are
    // drawn the same way up as everywhere else in the editor: 1 at the top.
    const auto m = [this] (float v) {
        // A value of 0.5 lies a quarter of the way down the box for a wavetable and halfway down
        // for an LFO table. Values out of range are held at the box edges.
        return lfo ? juce::jlimit (0.0f, 1.0f, 1.0f - v) : juce::jlimit (0.0f, 1.0f, 1.0f - (v + 1.0f) / 2.0f);
    };
    juce::Path path;
    path.startNewSubPath (box.getX(), box.getY() + box.getHeight() * m (s[0]));
    // The last pass has e = 252 and reads sample 254, so the line stays within the frame and ends
    // at 254/256 of the box width.
    for (int e = 0; e < frameSize - 2; e += sampleStep)
        path.lineTo (box.getX() + (float) (e + sampleStep) / 256.0f * box.getWidth(),
                     box.getY() + box.getHeight() * m (s[e + sampleStep]));
    g.strokePath (path, juce::PathStrokeType (1.5f));
}

void Visualiser::renderImage()
{
    if (! cachedImage.isValid())
        return;
    cachedImage.clear (cachedImage.getBounds());
    juce::Graphics g (cachedImage);
    g.fillAll (background);
    // Drawn from front to back, so the farther, more opaque lines lie over the nearer ones where
    // they cross.
    for (int k = 0; k < numDrawnFrames; ++k)
    {
        g.setColour (frameColour.withAlpha (frameAlpha (k)));
        drawFrame (g, getFrame (k * frameStep), layout.box (k));
    }
}

void Visualiser::paint (juce::Graphics& g)
{
    if (! cachedImage.isValid())
        return;
    g.drawImageAt (cachedImage, 0, 0);
    g.setColour (juce::Colours::white);
    for (int k = 0; k < numDrawnFrames; ++k)
        if (isHighlighted (k * frameStep))
            drawFrame (g, getFrame (k * frameStep), layout.box (k));
}
}
