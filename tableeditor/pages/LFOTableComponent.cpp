/*
 * Shows an LFO's table as editable key frames in 2D or through the visualiser in 3D, with a marker
 * moving along the curve. Table and position changes arrive through hooks called by the base
 * class, which update the editors, grid and timeline together. The curve is rebuilt lazily in
 * paint from the base's sample buffer, and that also renews the path the marker walks. A timer
 * polls positionSource and repaints only when the value differs.
 */
#include "tableeditor/pages/LFOTableComponent.h"

#include "engine/tables/TableBase.h"

namespace tessel::tables
{
LFOTableComponent::LFOTableComponent (juce::AudioProcessorValueTreeState& parametersToUse)
    : TableComponentBase (parametersToUse),
      frameEditors (*this, { [this] (SourceBase* source)
                             {
                                 auto e = std::make_unique<LineSourceEditor> (parameters);
                                 e->setGridComponent (this);
                                 e->setLineSource (source);
                                 // Registered last, so the change message from the first fill
                                 // finds no listener and causes no needless refresh.
                                 e->addChangeListener (this);
                                 return e;
                             },
                             [this] (LineSourceEditor& e) { e.removeChangeListener (this); },
                             [] (const LineSourceEditor& e)
                             { return e.getLineSource() != nullptr ? e.getLineSource()->getPosition() : -1; } })
{
    for (juce::Component* c : { (juce::Component*) &timeline.getPlusButton(), (juce::Component*) &timeline.getMinusButton(),
                                (juce::Component*) &timeline.getAddFrameSlider() })
        timeline.removeChildComponent (c);
}

// The editors go while the page's members still exist, because unwiring them uses this page and
// clearing also resets the timeline.
LFOTableComponent::~LFOTableComponent()
{
    stopTimer();
    clearFrameEditors();
}

// The order matters: the base class lays knobs out from top to bottom in the order they are added.
// Without a table the LFO1 set is used.
void LFOTableComponent::createControls()
{
    const bool first = table == nullptr || table->getParameterID() == "LFO1TablePosition";
    addKnob (first ? "LFO1TablePosition" : "LFO2TablePosition");
    addKnob (first ? "LFO1Rate" : "LFO2Rate");
    addKnob (first ? "LFO1Intro" : "LFO2Intro");
}

void LFOTableComponent::positionChanged (float value)
{
    // The fraction is dropped, so 12.9 shows frame 12. currentPosition must be set before the
    // refresh, which reads it.
    const int p = juce::jlimit (0, 255, (int) value);
    currentPosition = p;
    refreshDisplayedFrame();
    if (viewMode == 0)
        setGridShown (frameEditors.showOnly (p));
    timeline.setPosition (p);
    repaint();
}

void LFOTableComponent::clearFrameEditors()
{
    frameEditors.clear();
    timeline.setTable (nullptr);
}

void LFOTableComponent::updateFrameEditors()
{
    // Destroying the old editors calls into their line sources, so the previous table's sources
    // must still exist at this point, even when a new table is already set.
    clearFrameEditors();
    if (table != nullptr)
    {
        frameEditors.build (*table, displayArea.toNearestInt(), currentPosition, viewMode == 0);
        timeline.setTable (table);
        if (viewMode == 1)
            visualiser.showTable (table->getTableType(), table->getState());
        positionChanged ((float) currentPosition);
    }
    resized();
}

void LFOTableComponent::viewModeChanged (int mode)
{
    viewMode = mode;
    setGridShown (frameEditors.showOnly (currentPosition, mode == 0));
    visualiser.setVisible (mode == 1);
    if (table != nullptr)
        visualiser.showTable (table->getTableType(), table->getState());
    setRedraw();
    repaint();
}

// Samples are clamped to 0..1, with 1 at the top of the display.
void LFOTableComponent::rebuildPath()
{
    const float x = displayArea.getX(), y = displayArea.getY(), w = displayArea.getWidth(), h = displayArea.getHeight();
    framePath.clear();
    framePath.startNewSubPath (x, y + h / 2.0f);
    for (int i = 0; i < numSamples - 1; ++i)
        framePath.lineTo (x + (float) i / 256.0f * w, y + juce::jlimit (0.0f, 1.0f, 1.0f - displayBuffer[(size_t) i]) * h);
    // Copied before the closing lines are added, so the marker follows the curve and does not run
    // back along the centre line.
    markerPath = framePath;
    framePath.lineTo (x + w, y + h / 2.0f);
    framePath.closeSubPath();
}

void LFOTableComponent::paint (juce::Graphics& g)
{
    TableComponentBase::paint (g);
    if (viewMode == 1)
        return;
    // In 3D the early return leaves the redraw flag set, so the path is rebuilt at the next 2D
    // paint.
    if (takeRedraw())
        rebuildPath();
    if (! framePath.isEmpty())
    {
        g.setColour (juce::Colour (0xff48f0ef).darker (0.4f));
        g.strokePath (framePath, juce::PathStrokeType (2.0f));
    }
}

// Finds the point by distance along the curve, not by x, so steep parts take up more of the
// position range. With segments of 30 and 50 and a target of 40, the first is passed and the
// result lies 10/50 into the second.
juce::Point<float> LFOTableComponent::getMarkerPoint() const
{
    // The length and the walk use the same flattening tolerance, so the target matches the
    // segments visited. A negative position counts as the start.
    const float target = juce::jmax (0.0f, shownPosition) * markerPath.getLength (juce::AffineTransform(), 0.36f);
    juce::PathFlatteningIterator it (markerPath, juce::AffineTransform(), 0.36f);
    float walked = 0.0f;
    juce::Point<float> last;
    bool any = false;
    while (it.next())
    {
        const juce::Point<float> a (it.x1, it.y1), b (it.x2, it.y2);
        if (! any)
            last = a;
        any = true;
        const float length = a.getDistanceFrom (b);
        if (walked + length >= target)
        {
            // Avoids dividing by a length of practically zero.
            if (length < 1.0e-6f)
                return a;
            return a + (b - a) * ((target - walked) / length);
        }
        walked += length;
        last = b;
    }
    // Reached when rounding leaves the walk just short of the target, giving the curve's end, or
    // when the path is empty.
    return last;
}

// Painting after the children puts the marker on top of the editors. Until the timer has read a
// position, shownPosition is -1 and nothing is drawn.
void LFOTableComponent::paintOverChildren (juce::Graphics& g)
{
    if (viewMode == 1 || shownPosition < 0.0f || markerPath.isEmpty())
        return;
    const auto centre = getMarkerPoint();
    g.setColour (juce::Colours::white);
    g.fillEllipse (centre.x - 10.0f, centre.y - 10.0f, 20.0f, 20.0f);
}

void LFOTableComponent::timerCallback()
{
    if (! positionSource)
        return;
    const float v = (float) positionSource() * (1.0f / 256.0f);
    // Exact comparison works because integers divided by 256 are exact in a float: 64 gives 0.25.
    if (v != shownPosition)
    {
        shownPosition = v;
        repaint();
    }
}

// Called on both visibility and parent changes, since either condition may be the last to become
// true.
void LFOTableComponent::updateTimer()
{
    // Visible inside a window: the marker moves; hidden or removed: no timer runs.
    if (isVisible() && getParentComponent() != nullptr)
        startTimer (markerIntervalMs);
    else
        stopTimer();
}

void LFOTableComponent::visibilityChanged()
{
    updateTimer();
}

void LFOTableComponent::parentHierarchyChanged()
{
    TableComponentBase::parentHierarchyChanged();
    updateTimer();
}
}
