/*
 * Converts rectangles from the fixed coordinates of an enclosing frame component into those of a
 * component nested in it, finding the frame by walking up the parents.
 */
#include "tableeditor/timeline/TableEditorGeometry.h"

namespace tessel::tables
{
juce::Component* findParentTableEditor (const juce::Component& component)
{
    for (auto* c = component.getParentComponent(); c != nullptr; c = c->getParentComponent())
        if (c->getName() == "TableEditor")
            return c;
    return nullptr;
}

juce::Rectangle<int> fromEditorCoordinates (const juce::Component& component, juce::Rectangle<int> designArea)
{
    const juce::Component* frame = findParentTableEditor (component);
    if (frame == nullptr)
        frame = component.getTopLevelComponent();
    // A component with no parent is its own top-level component, so the rectangle already fits.
    if (frame == &component)
        return designArea;
    // Positions only: the editor's scaling transform sits on the window, above the frame.
    const auto origin = component.getLocalPoint (frame, juce::Point<int>());
    return designArea + origin;
}
}
