/*
 * Edits one line source by keeping a sorted list of point components in step with the point
 * children of its value tree. Mouse handlers write properties or children of that tree, or ask the
 * source to add a point; they do not move components directly. Tree callbacks then place, create
 * or drop the components, while the source's update() callback rebuilds the outline and sends a
 * change message. The list must stay sorted by x, because insertion and segment lookup both rely
 * on it.
 */
#include "tableeditor/lineeditor/LineSourceEditor.h"

#include "engine/tables/TableIdentifiers.h"
#include "tableeditor/timeline/GridComponent.h"

#include <cmath>

namespace tessel::tables
{
namespace
{
const juce::Colour pointColour (0xff48f0ef);

// To the nearest integer, halves to the even neighbour.
int nearest (double v)
{
    return (int) std::nearbyint (v);
}
}

// Listens on the whole source tree, since changes in a child are reported to listeners of its
// parent. The circle gets no position here; the editor calls updatePosition once the component has
// been added.
LineSourcePoint::LineSourcePoint (LineSourceEditor& editor, juce::ValueTree tree, juce::ValueTree pointTree)
    : owner (editor), sourceTree (std::move (tree)), point (std::move (pointTree))
{
    setSize (size, size);
    sourceTree.addListener (this);
}

LineSourcePoint::~LineSourcePoint()
{
    sourceTree.removeListener (this);
}

void LineSourcePoint::updatePosition()
{
    const int w = owner.getWidth(), h = owner.getHeight();
    const int cx = juce::jlimit (0, w, nearest (w * getX()));
    // Rounding is done on the distance from the bottom edge: with h = 5 and y = 0.5, 2.5 rounds to
    // 2 and cy becomes 3.
    const int cy = juce::jlimit (0, h, h - nearest (h * (1.0 - getY())));
    setTopLeftPosition (cx - size / 2, cy - size / 2);
}

void LineSourcePoint::paint (juce::Graphics& g)
{
    g.setColour (pointColour);
    g.fillEllipse (getLocalBounds().toFloat());
}

void LineSourcePoint::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Changes to sibling points arrive here too, so the node is compared before moving.
    if (tree == point && (property == TableIDs::x || property == TableIDs::y))
        updatePosition();
}

//==============================================================================
LineSourceEditor::LineSourceEditor (juce::AudioProcessorValueTreeState& parameterTree) : parameters (parameterTree) {}

LineSourceEditor::~LineSourceEditor()
{
    detach();
}

// Undoes setLineSource and may run with nothing attached. It calls into the old source to
// unregister, so that source must still exist when another is set or the editor is destroyed.
void LineSourceEditor::detach()
{
    if (source != nullptr)
    {
        source->removeListener (this);
        sourceTree.removeListener (this);
    }
    for (auto& p : points)
        removeChildComponent (p.get());
    points.clear();
    source = nullptr;
    sourceTree = {};
}

void LineSourceEditor::setLineSource (SourceBase* newSource)
{
    detach();
    // Null and sources of another type both end up as null here; the old outline is then cleared
    // and listeners are told.
    source = dynamic_cast<LineSource*> (newSource);
    if (source == nullptr)
    {
        updatePath();
        return;
    }
    source->addListener (this);
    sourceTree = source->getState();
    sourceTree.addListener (this);

    // Existing points go through the same callback as ones added later, so both are sorted and
    // wired alike.
    for (auto child : sourceTree)
        valueTreeChildAdded (sourceTree, child);

    if (! points.empty())
    {
        points.front()->setVisible (false);
        points.back()->setVisible (false);
    }
    updatePath();
}

// Binary search for the first point with a greater x, which needs the first count entries sorted.
// Inserting 0.5 into 0, 0.5, 0.5, 1 gives 3, behind its equals.
int LineSourceEditor::findInsertIndex (const std::vector<std::shared_ptr<LineSourcePoint>>& array,
                                       const LineSourcePoint& point, int count)
{
    const double x = point.getX();
    int start = 0, end = count;
    while (start < end)
    {
        const int half = (start + end) / 2;
        const double other = array[(size_t) half]->getX();
        if (x < other)
            end = half;
        else
            start = half + 1;
    }
    return start;
}

void LineSourceEditor::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (parent != sourceTree || ! child.hasType (TableIDs::point))
        return;
    auto point = std::make_shared<LineSourcePoint> (*this, sourceTree, child);
    addAndMakeVisible (*point);
    point->updatePosition();
    // Presses on the circle reach the editor's own handlers, with eventComponent naming the point.
    point->addMouseListener (this, false);
    // The index must be found before the next line moves the pointer away. It follows x, not the
    // child's place in the tree.
    const int index = findInsertIndex (points, *point, (int) points.size());
    points.insert (points.begin() + index, std::move (point));
}

void LineSourceEditor::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (parent != sourceTree)
        return;
    for (auto it = points.begin(); it != points.end(); ++it)
        if ((*it)->getPointTree() == child)
        {
            (*it)->removeMouseListener (this);
            removeChildComponent (it->get());
            points.erase (it);
            break;
        }
}

// Gives -1 for the editor itself, which is how the mouse handlers tell a press on the background
// from one on a point.
int LineSourceEditor::indexOf (const juce::Component* component) const
{
    for (size_t i = 0; i < points.size(); ++i)
        if (points[i].get() == component)
            return (int) i;
    return -1;
}

// On a shared x the earlier segment wins: with points at 0, 0.5 and 1, x = 0.5 gives 0. The
// fallback 0 is harmless with fewer than two points, since bendSegment rejects it.
int LineSourceEditor::findSegment (float x) const
{
    for (int i = 0; i + 1 < (int) points.size(); ++i)
        if (points[(size_t) i]->getX() <= x && x <= points[(size_t) i + 1]->getX())
            return i;
    return 0;
}

void LineSourceEditor::bendSegment (int index, float dy)
{
    if (index < 0 || index + 1 >= (int) points.size() || getHeight() <= 0)
        return;
    auto start = points[(size_t) index]->getPointTree();
    const auto end = points[(size_t) index + 1]->getPointTree();
    // A segment's bend is the power of its start point. At height 200 a move of 20 down gives c =
    // 0.1 and lowers the power by 0.9; where the start has the larger y, the sign flips and the
    // power rises by 0.9.
    float c = dy / (float) getHeight();
    if ((double) start.getProperty (TableIDs::y) > (double) end.getProperty (TableIDs::y))
        c = -c;
    const float power = (float) (double) start.getProperty (TableIDs::power);
    start.setProperty (TableIDs::power, (double) juce::jlimit (-20.0f, 20.0f, power - 9.0f * c), nullptr);
}

void LineSourceEditor::movePoint (int k, float px, float py, bool snap)
{
    const int count = (int) points.size();
    // The first and last points are refused, so the line keeps its ends.
    if (k < 1 || k > count - 2 || getWidth() <= 0 || getHeight() <= 0)
        return;
    const float w = (float) getWidth(), h = (float) getHeight();

    if (snap && grid != nullptr)
    {
        // Only the grid line at or below the coordinate attracts it.
        if (grid->getCellWidth() > 0.0f)
        {
            // With cells 25 wide, px = 107 gives gx = 100, taken if the snap distance exceeds 7.
            // Snapping comes before the limits below, so a neighbour outranks the grid.
            const float gx = px - std::abs (std::fmod (px, grid->getCellWidth()));
            if (grid->getSnapDistanceX() > std::abs (gx - px))
                px = gx;
        }
        if (grid->getCellHeight() > 0.0f)
        {
            const float gy = py - std::abs (std::fmod (py, grid->getCellHeight()));
            if (grid->getSnapDistanceY() > std::abs (gy - py))
                py = gy;
        }
    }

    const float step = w / 256.0f;
    // At width 512 the step is 2, so neighbours centred at 100 and 200 allow 102 to 198. Nothing
    // re-sorts the list after a change of x, so these limits are what keeps it in order.
    const float lower = k == 1 ? step : (float) points[(size_t) k - 1]->getCentre().x + step;
    const float upper = k == count - 2 ? w - step : (float) points[(size_t) k + 1]->getCentre().x - step;

    auto tree = points[(size_t) k]->getPointTree();
    // Too little room between the neighbours: x stays and only y follows. This also keeps the
    // limits passed to jlimit in order.
    if (upper - lower < step)
    {
        tree.setProperty (TableIDs::y, (double) juce::jlimit (0.0f, 1.0f, py / h), nullptr);
        return;
    }
    tree.setProperty (TableIDs::x, (double) (juce::jlimit (lower, upper, px) / w), nullptr);
    tree.setProperty (TableIDs::y, (double) (juce::jlimit (0.0f, h, py) / h), nullptr);
}

// The shape must hold 256 values. A value of 1 lies at the top, opposite to a point's y: at height
// 100, 0.25 is drawn at 75. Starting and ending at mid-height makes the fill span the area between
// curve and centre line.
void LineSourceEditor::updatePath()
{
    outline.clear();
    if (source != nullptr)
    {
        const float w = (float) getWidth(), h = (float) getHeight();
        const float* shape = source->getShape();
        outline.startNewSubPath (0.0f, (float) nearest (h / 2.0));
        for (int i = 0; i < 256; ++i)
            outline.lineTo ((float) nearest (i / 256.0 * w), (float) nearest ((1.0 - shape[i]) * h));
        outline.lineTo (w, (float) nearest (h / 2.0));
        outline.closeSubPath();
    }
    sendChangeMessage();
    repaint();
}

void LineSourceEditor::paint (juce::Graphics& g)
{
    if (outline.isEmpty())
        return;
    const auto middle = juce::Colour::fromRGB ((juce::uint8) (pointColour.getRed() * 0.5714286f),
                                               (juce::uint8) (pointColour.getGreen() * 0.5714286f),
                                               (juce::uint8) (pointColour.getBlue() * 0.5714286f));
    // Half of 255 is 127.5, which rounds to the even 128.
    const auto alpha = (juce::uint8) juce::jmin (255, nearest (pointColour.getAlpha() / 2.0));
    juce::ColourGradient gradient (pointColour.withAlpha (alpha), 0.0f, 0.0f,
                                   pointColour.withAlpha (alpha), 0.0f, (float) getHeight(), false);
    gradient.addColour (0.5, middle.withAlpha (alpha));
    g.setGradientFill (gradient);
    g.fillPath (outline);
}

void LineSourceEditor::resized()
{
    // Points follow the new size; their data stays as it is.
    for (auto& p : points)
        p->updatePosition();
    updatePath();
}

void LineSourceEditor::mouseDown (const juce::MouseEvent& e)
{
    const int index = indexOf (e.eventComponent);
    if (index >= 0)
        draggedIndex = index;
    // Events from a point carry that point's coordinates, so they are converted to the editor's
    // before being stored.
    lastPosition = e.getEventRelativeTo (this).position;
}

void LineSourceEditor::mouseDrag (const juce::MouseEvent& e)
{
    const auto local = e.getEventRelativeTo (this);
    if (indexOf (e.eventComponent) >= 0)
    {
        movePoint (draggedIndex, local.position.x, local.position.y, e.mods.isCtrlDown());
    }
    else if (getWidth() > 0)
    {
        // The segment comes from where the press began, so a sideways drag keeps bending the same
        // one. The bend uses only the movement since the last event, hence the update of
        // lastPosition at the end.
        const float x = (float) nearest (local.getMouseDownPosition().x) / (float) getWidth();
        bendSegment (findSegment (x), local.position.y - lastPosition.y);
    }
    lastPosition = local.position;
}

void LineSourceEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    const int index = indexOf (e.eventComponent);
    if (index >= 0)
    {
        // This handle keeps the node alive while removeChild triggers valueTreeChildRemoved, which
        // erases the list entry.
        auto child = points[(size_t) index]->getPointTree();
        sourceTree.removeChild (child, nullptr);
        updatePath();
        return;
    }
    if (source == nullptr || getWidth() <= 0 || getHeight() <= 0)
        return;
    const auto local = e.getEventRelativeTo (this).position;
    // No component is made here; one appears when a point child arrives in the tree. The new point
    // starts with power 1.
    source->addPoint (local.x / (float) getWidth(), local.y / (float) getHeight(), 1.0f);
}
}
