/*
 * Routes mouse events from a covering overlay to the children by calling their handlers directly.
 * The overlay first converts events to container coordinates; press, drag and release then go
 * through the distribute methods, while the other events go straight to the child that
 * childUnder() finds. dragOwner links these paths: a press sets it, a drag may move it to another
 * child and a release clears it.
 */
#include "tableeditor/harmonics/DragDistributionContainer.h"

namespace tessel::tables
{
DragDistributionContainer::DragDistributionContainer() : overlay (*this)
{
    // Children added after the overlay would otherwise be stacked above it and take the mouse
    // themselves.
    overlay.setAlwaysOnTop (true);
    overlay.setInterceptsMouseClicks (true, false);
    addAndMakeVisible (overlay);
}

DragDistributionContainer::~DragDistributionContainer() = default;

void DragDistributionContainer::resized()
{
    overlay.setBounds (getLocalBounds());
}

juce::Component* DragDistributionContainer::findChildAt (juce::Point<int> position) const
{
    // The overlay is skipped because it covers the whole container and would match every point.
    for (auto* child : getChildren())
        if (child != &overlay && child->getBounds().contains (position))
            return child;
    return nullptr;
}

juce::Component* DragDistributionContainer::childUnder (const juce::MouseEvent& e) const
{
    if (auto* child = findChildAt (e.getPosition()))
        return child;
    // Over a gap between children the dragged child keeps getting the events; with no drag under
    // way this is null and the event is dropped.
    return dragOwner.getComponent();
}

void DragDistributionContainer::distributeMouseDown (const juce::MouseEvent& e)
{
    dragOwner = childUnder (e);
    if (auto* child = dragOwner.getComponent())
        child->mouseDown (e.getEventRelativeTo (child));
}

void DragDistributionContainer::distributeMouseDrag (const juce::MouseEvent& e)
{
    auto* under = childUnder (e);
    if (under != dragOwner.getComponent() && ! e.mods.isShiftDown())
    {
        if (auto* previous = dragOwner.getComponent())
        {
            previous->mouseUp (e.getEventRelativeTo (previous));
            // mouseUp() may have deleted the child, so the safe pointer is read again; it is null
            // once its component is gone.
            if (auto* stillThere = dragOwner.getComponent())
                stillThere->mouseExit (e.getEventRelativeTo (stillThere));
        }
        // Changed before the calls below, so getDragOwner() already gives the new child while its
        // handlers run.
        dragOwner = under;
        if (under != nullptr)
        {
            under->mouseEnter (e.getEventRelativeTo (under));
            if (auto* next = dragOwner.getComponent())
                next->mouseDown (e.getEventRelativeTo (next));
        }
    }
    // Also runs right after a handover, so the new child gets enter, press and drag from a single
    // event.
    if (auto* owner = dragOwner.getComponent())
        owner->mouseDrag (e.getEventRelativeTo (owner));
}

void DragDistributionContainer::distributeMouseUp (const juce::MouseEvent& e)
{
    if (auto* child = childUnder (e))
        child->mouseUp (e.getEventRelativeTo (child));
    // Cleared last, because childUnder() above falls back on it when the release happens over a
    // gap.
    dragOwner = nullptr;
}

//==============================================================================
juce::Component* DragDistributionContainer::Overlay::target (const juce::MouseEvent& e) const
{
    // The event arrives in overlay coordinates, but childUnder() compares its position with child
    // bounds in the container.
    return container.childUnder (relative (e));
}

void DragDistributionContainer::Overlay::mouseMove (const juce::MouseEvent& e)
{
    if (auto* child = target (e))
        child->mouseMove (e.getEventRelativeTo (child));
}

void DragDistributionContainer::Overlay::mouseEnter (const juce::MouseEvent& e)
{
    if (auto* child = target (e))
        child->mouseEnter (e.getEventRelativeTo (child));
}

void DragDistributionContainer::Overlay::mouseExit (const juce::MouseEvent& e)
{
    if (auto* child = target (e))
        child->mouseExit (e.getEventRelativeTo (child));
}

void DragDistributionContainer::Overlay::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (auto* child = target (e))
        child->mouseDoubleClick (e.getEventRelativeTo (child));
}

void DragDistributionContainer::Overlay::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (auto* child = target (e))
        child->mouseWheelMove (e.getEventRelativeTo (child), wheel);
}
}
