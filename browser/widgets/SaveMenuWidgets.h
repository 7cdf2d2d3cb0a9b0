#pragma once

// Two pieces of the save menu: the fixed Tab order of its text bars, and the triangle
// that offers values already used in the library (authors, macro names) as suggestions.
// Message thread.

#include "browser/widgets/BrowserWidgets.h"

namespace tessel::upb
{
// Next and previous follow the list and stop at either end (a component not in the list
// stays where it is); the default is whatever has the keyboard focus.
class TS_FocusTraverser : public juce::ComponentTraverser
{
public:
    explicit TS_FocusTraverser (std::vector<juce::Component*> order = {}) : components (std::move (order)) {}

    std::vector<juce::Component*> components;

    juce::Component* getDefaultComponent (juce::Component*) override;
    juce::Component* getNextComponent (juce::Component* current) override;
    juce::Component* getPreviousComponent (juce::Component* current) override;
    std::vector<juce::Component*> getAllComponents (juce::Component*) override { return components; }
};

struct AutoFillComponent
{
    TriangleButton triangle;
    juce::StringArray suggestions;
    TransformablePopup popup;

    // The distinct non-empty values of the property over the library's entries, in
    // library order, from user patches and from patches outside the factory folder.
    static juce::StringArray collectSuggestions (const juce::ValueTree& libraryTree, const juce::Identifier& key,
                                                 const juce::File& factoryFolder);

    // Shows the triangle (pointing down) in the owner; a click lists the suggestions and
    // a choice becomes the bar's text, with notification. The library tree is read at
    // each click, so it must outlive the owner.
    void initialise (juce::Component& owner, TextBar& bar, const juce::Identifier& key, const juce::ValueTree& libraryTree,
                     const juce::File& factoryFolder);
};
}
