#pragma once

// The LFO-table page's editor of one line source: the source's rendered shape as a
// filled curve, one draggable point per interior breakpoint (the two end points stay
// hidden and put), a drag between points to bend the segment there, and double-clicks
// to add or remove points. Every edit goes into the source's point tree; the source
// re-renders and the editor redraws from its rendered shape.
//
// Coordinates: x from 0 (left) to 1 (right), y from 0 (top) to 1 (bottom). A point's
// circle is centred on its location, and a dragged point stops one step (width / 256)
// short of its neighbours, so the points keep their order. Laying the editor out never
// changes a point's data: only what the user drags moves.
//
// Message thread only.

#include "engine/tables/KeySources.h"
#include "engine/tables/TableIdentifiers.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace tessel::tables
{
class GridComponent;
class LineSourceEditor;

class LineSourcePoint : public juce::Component,
                        private juce::ValueTree::Listener
{
public:
    static constexpr int size = 20;

    LineSourcePoint (LineSourceEditor& owner, juce::ValueTree sourceTree, juce::ValueTree point);
    ~LineSourcePoint() override;

    const juce::ValueTree& getPointTree() const noexcept { return point; }
    double getX() const { return point.getProperty (TableIDs::x); }
    double getY() const { return point.getProperty (TableIDs::y); }

    // Centres the circle on the point's location in the owner's size.
    void updatePosition();
    juce::Point<int> getCentre() const { return getBounds().getCentre(); }

    void paint (juce::Graphics&) override;

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    LineSourceEditor& owner;
    juce::ValueTree sourceTree, point;
};

class LineSourceEditor : public juce::Component,
                         public juce::ChangeBroadcaster,
                         private juce::ValueTree::Listener,
                         private SourceBase::Listener
{
public:
    explicit LineSourceEditor (juce::AudioProcessorValueTreeState& parameters);
    ~LineSourceEditor() override;

    // Shows a line source (anything else leaves the editor empty).
    void setLineSource (SourceBase* source);
    LineSource* getLineSource() const noexcept { return source; }
    void setGridComponent (GridComponent* grid) noexcept { this->grid = grid; }

    // Where a point goes among points sorted by x: after every point with an x not above its own.
    static int findInsertIndex (const std::vector<std::shared_ptr<LineSourcePoint>>& points,
                                const LineSourcePoint& point, int count);

    // Moves interior point k towards (px, py) in editor pixels, within its neighbours,
    // optionally pulled down to the grid line below.
    void movePoint (int index, float px, float py, bool snap);
    // Bends segment i by a vertical pointer move of dy pixels.
    void bendSegment (int index, float dy);
    // The segment whose start x <= x <= its end x (0 when none).
    int findSegment (float x) const;

    int getNumPoints() const noexcept { return (int) points.size(); }
    LineSourcePoint& getPoint (int index) const { return *points[(size_t) index]; }
    const juce::Path& getOutline() const noexcept { return outline; }

    // Outline from the source's rendered shape; tells listeners; repaints.
    void updatePath();

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    void update() override { updatePath(); }
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void detach();
    int indexOf (const juce::Component* component) const;

    [[maybe_unused]] juce::AudioProcessorValueTreeState& parameters;
    LineSource* source = nullptr;
    juce::ValueTree sourceTree;
    GridComponent* grid = nullptr;
    std::vector<std::shared_ptr<LineSourcePoint>> points;
    int draggedIndex = 0;
    juce::Point<float> lastPosition;
    juce::Path outline;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LineSourceEditor)
};
}
