/*
 * Provides the timeline's three kinds of slider: a window for each key frame, a faint window that
 * follows the pointer to add one, and a transport bound to a parameter. setUpTimelineSlider gives
 * them all the same whole positions 0 to 255. The two window kinds draw one frame of a shared
 * image strip chosen by their value, and take the mouse according to a hit area stored by
 * refreshHitArea. A key frame's window writes its position back to the source when the mouse is
 * released, then tells its listeners.
 */
#include "tableeditor/timeline/FramePositionSlider.h"

#include "engine/tables/KeySources.h"
#include "gui/fonts/FontLookup.h"
#include "gui/skin/ArchiveImageSource.h"

#include <algorithm>

namespace tessel::tables
{
namespace
{
constexpr int numPositions = 256;
constexpr int hitHeight = 70;
const juce::Colour shapeColour (0xff83babe);

void drawStripFrame (juce::Graphics& g, const juce::Image& strip, juce::Slider& slider, float opacity)
{
    if (! strip.isValid())
        return;
    // The strip holds 256 frames stacked vertically. One less than 256 pixels high gives a frame
    // height of 0 and is not drawn.
    const int frameHeight = strip.getHeight() / numPositions;
    if (frameHeight <= 0)
        return;
    // The last position has proportion 1 and gives frame 255, so the index stays inside the strip.
    const int frame = (int) ((numPositions - 1) * slider.valueToProportionOfLength (slider.getValue()));
    g.setOpacity (opacity);
    g.drawImage (strip, 0, 0, strip.getWidth(), frameHeight, 0, frame * frameHeight, strip.getWidth(), frameHeight);
}

// The key source's shape inside its window: 256 points between the window's end points
// on the middle line. Wave shapes beyond -1..1 are drawn brought back into that range;
// the key frame itself keeps its samples (drawing never changes what is heard or saved).
juce::Path keySourcePath (SourceBase& source, float sliderPos, int y)
{
    constexpr float r = (float) FramePositionSlider::LookAndFeel::thumbRadius;
    // The curve starts 8 pixels inside the window's left edge and ends 8 inside its right. Its
    // middle line is half the height of 36 below top: 12 + 18 = 30.
    const float x0 = sliderPos - r + 8.0f;
    const float length = std::max (2.0f * r - 16.0f, 0.0f);
    const float top = (float) y + 12.0f, middle = (float) y + 30.0f, height = 36.0f;

    juce::Path path;
    path.startNewSubPath (x0, middle);
    if (auto* wave = dynamic_cast<WaveSource*> (&source))
    {
        float s[numPositions];
        std::copy (wave->getWave(), wave->getWave() + numPositions, s);
        const auto [lo, hi] = std::minmax_element (s, s + numPositions);
        const float minimum = *lo, maximum = *hi;
        // Only the 256 drawn samples set the range. With a minimum of -1 and a maximum of 3, a
        // sample of 1 becomes 2 * 2 / 4 - 1 = 0.
        if (minimum < -1.0f || maximum > 1.0f)
            for (int i = 0; i < numPositions; ++i)
                s[i] = (s[i] - minimum) * 2.0f / (maximum - minimum) - 1.0f;
        for (int i = 0; i < numPositions; ++i)
            path.lineTo (x0 + (float) i / 256.0f * length,
                         top + juce::jlimit (0.0f, 1.0f, 1.0f - (s[i] + 1.0f) / 2.0f) * height);
    }
    else if (auto* line = dynamic_cast<LineSource*> (&source))
    {
        // Line shapes are read as 0 to 1, not -1 to 1: 1 is at the top, 0 at the bottom.
        const float* s = line->getShape();
        for (int i = 0; i < numPositions; ++i)
            path.lineTo (x0 + (float) i / 256.0f * length, top + (1.0f - s[i]) * height);
    }
    // A source of neither type gets just this straight middle line.
    path.lineTo (x0 + length, middle);
    return path;
}
}

void setUpTimelineSlider (juce::Slider& slider)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setRange (0.0, 255.0, 1.0);
    // A press does not make the value jump to the pointer; drags move it relative to where it was.
    // At 1330 pixels for the full range, one position takes about 5 pixels.
    slider.setSliderSnapsToMousePosition (false);
    slider.setMouseDragSensitivity (1330);
}

juce::Image windowStrip()
{
    return ArchiveImageSource::shared().getImage ("Wavetable-3D/screen/position-window-fluid-blue.png");
}

//==============================================================================
// A framework look-and-feel points the typeface lookup back at the framework when it is
// built; this one is built when the timelines gain their first key frame windows, so it
// hands the interface's fonts back, or text drawn afterwards (the save form's fields)
// would fall back to a face without descent and lose what hangs below the baseline.
FramePositionSlider::LookAndFeel::LookAndFeel() : strip (windowStrip())
{
    tessel::gui::installFontLookup();
}

void FramePositionSlider::LookAndFeel::drawLinearSlider (juce::Graphics& g, int, int y, int, int, float sliderPos,
                                                         float, float, juce::Slider::SliderStyle style,
                                                         juce::Slider& slider)
{
    if (style != juce::Slider::LinearHorizontal)
        return;
    drawStripFrame (g, strip, slider, 1.0f);
    g.setOpacity (1.0f);

    auto* frameSlider = dynamic_cast<FramePositionSlider*> (&slider);
    // Without a key source only the window itself is drawn.
    if (frameSlider == nullptr || frameSlider->getSource() == nullptr)
        return;
    const auto path = keySourcePath (*frameSlider->getSource(), sliderPos, y);
    if (path.getLength() > 0.0f)
    {
        g.setColour (shapeColour);
        g.strokePath (path, juce::PathStrokeType (2.0f));
    }
}

FramePositionSlider::FramePositionSlider (SourceBase* keySource) : source (keySource)
{
    setUpTimelineSlider (*this);
    setLookAndFeel (&lookAndFeel.get());
    // The value is set at once, but listeners hear of it later, after construction.
    if (source != nullptr)
        setValue (source->getPosition(), juce::sendNotificationAsync);
    setBroughtToFrontOnMouseClick (true);
}

FramePositionSlider::~FramePositionSlider()
{
    // Detached before the look-and-feel can go, so the slider is not left pointing at a deleted
    // one.
    setLookAndFeel (nullptr);
}

void FramePositionSlider::refreshHitArea()
{
    const float r = (float) LookAndFeel::thumbRadius;
    // A rectangle two thumb radii wide, centred on the value's position. It is a stored result, so
    // it has to be refreshed after the value or the layout changes.
    hitArea = { (int) ((float) getPositionOfValue (getValue()) - r), getY(), (int) (2.0f * r), hitHeight };
}

bool FramePositionSlider::hitTest (int x, int y)
{
    // Only the window's own rectangle takes the mouse; elsewhere the event passes to whatever lies
    // beneath, such as another key frame's slider.
    return hitArea.contains (x, y);
}

void FramePositionSlider::mouseDrag (const juce::MouseEvent& e)
{
    auto* parent = getParentComponent();
    // A drag needs the slider to be draggable and both it and its parent enabled; a slider without
    // a parent counts as having an enabled one.
    if (draggable && isEnabled() && (parent == nullptr || parent->isEnabled()))
        juce::Slider::mouseDrag (e);
}

void FramePositionSlider::mouseUp (const juce::MouseEvent& e)
{
    // Listeners run inside the change message and may delete this slider, so the base class is
    // called only if it still exists. The key frame's position is written first, so listeners read
    // the new one.
    juce::Component::SafePointer<FramePositionSlider> self (this);
    if (source != nullptr)
        source->setPosition ((int) getValue());
    sendSynchronousChangeMessage();
    if (self != nullptr)
        juce::Slider::mouseUp (e);
}

void FramePositionSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    // The base class is not called, so a double click does not return the slider to a default
    // value.
    if (onDoubleClick)
        onDoubleClick();
}

//==============================================================================
AddFrameSlider::LookAndFeel::LookAndFeel() : strip (windowStrip())
{
    // Building this look-and-feel also redirects the typeface lookup, so the interface's fonts are
    // restored here too.
    tessel::gui::installFontLookup();
}

void AddFrameSlider::LookAndFeel::drawLinearSlider (juce::Graphics& g, int, int, int, int, float, float, float,
                                                    juce::Slider::SliderStyle style, juce::Slider& slider)
{
    auto* strip = dynamic_cast<AddFrameSlider*> (&slider);
    if (style != juce::Slider::LinearHorizontal || strip == nullptr || ! strip->isHovering())
        return;
    // The local strip is the slider, so this-> is needed to reach the image. The window is drawn
    // at 0.4 opacity, and only while hovering.
    drawStripFrame (g, this->strip, slider, 0.4f);
}

AddFrameSlider::AddFrameSlider()
{
    setUpTimelineSlider (*this);
    setLookAndFeel (&lookAndFeel);
}

AddFrameSlider::~AddFrameSlider()
{
    // The look-and-feel is a member and is destroyed before the slider's base class, so it must be
    // detached here.
    setLookAndFeel (nullptr);
}

void AddFrameSlider::refreshHitArea()
{
    const float r = (float) FramePositionSlider::LookAndFeel::thumbRadius;
    hitArea = { (int) ((float) getPositionOfValue (getValue()) - r), getY(), (int) (2.0f * r), hitHeight };
}

void AddFrameSlider::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void AddFrameSlider::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void AddFrameSlider::mouseMove (const juce::MouseEvent& e)
{
    // The width is a divisor below. A pointer at a quarter of the width gives 63.75, which the
    // step of 1 rounds to 64.
    if (getWidth() <= 0)
        return;
    const auto x = e.getEventRelativeTo (this).position.x;
    setValue (proportionOfLengthToValue (juce::jlimit (0.0, 1.0, (double) x / getWidth())), juce::sendNotificationAsync);
}

void AddFrameSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    if (hover && onDoubleClick)
        onDoubleClick();
    // Hides the faint window after a double click until the pointer enters again.
    hover = false;
    repaint();
}

//==============================================================================
TransportSlider::TransportSlider()
{
    setUpTimelineSlider (*this);
}

TransportSlider::~TransportSlider()
{
    // The attachment refers to this slider, so it goes while the slider is still whole.
    attachment.reset();
}

void TransportSlider::attach (juce::RangedAudioParameter* parameter, juce::UndoManager* undoManager)
{
    // The old attachment ends before a new one starts, so two parameters never drive the slider at
    // once. A null parameter just detaches it.
    attachment.reset();
    if (parameter != nullptr)
        attachment = std::make_unique<tessel::gui::SliderAttachment> (parameter, *this, undoManager);
}
}
