#pragma once

// The table editor lays its pieces out in the fixed design coordinates of the component
// named "TableEditor" (2000 x 1140; its window scales the whole editor). Widgets that are
// placed by design rectangles find that component and convert the rectangles into their
// own coordinates. A widget outside any table editor takes its top-level component as the
// design frame, so it still lays itself out (tests, previews).

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessel::tables
{
// The nearest ancestor named "TableEditor", or null.
juce::Component* findParentTableEditor (const juce::Component& component);

// A rectangle in the table editor's design coordinates, in the component's own coordinates.
juce::Rectangle<int> fromEditorCoordinates (const juce::Component& component, juce::Rectangle<int> designArea);
}
