/*
 * Moves the keyboard focus along a fixed list and fills a text bar from values found in the
 * library. A click on the triangle collects the suggestions afresh, rebuilds the menu from them
 * and opens the popup; the chosen id then leads back into the same suggestions list. That list and
 * the menu must therefore change together.
 */
#include "browser/widgets/SaveMenuWidgets.h"
#include "patches/patchfile/PatchIds.h"

namespace tessel::upb
{
juce::Component* TS_FocusTraverser::getDefaultComponent (juce::Component*)
{
    return juce::Component::getCurrentlyFocusedComponent();
}

juce::Component* TS_FocusTraverser::getNextComponent (juce::Component* current)
{
    // With the order A, B, C, B leads to C, while C returns itself, so Tab does not wrap around.
    const auto found = std::find (components.begin(), components.end(), current);
    if (found == components.end() || std::next (found) == components.end())
        return current;
    return *std::next (found);
}

juce::Component* TS_FocusTraverser::getPreviousComponent (juce::Component* current)
{
    const auto found = std::find (components.begin(), components.end(), current);
    if (found == components.end() || found == components.begin())
        return current;
    return *std::prev (found);
}

juce::StringArray AutoFillComponent::collectSuggestions (const juce::ValueTree& libraryTree, const juce::Identifier& key,
                                                         const juce::File& factoryFolder)
{
    juce::StringArray found;
    for (const auto& entry : libraryTree)
    {
        const juce::File file (entry[ids::path].toString());
        // An entry is left out when all three tests hold: a "User" entry stays even inside the
        // factory folder, and without a factory folder nothing is left out.
        const bool factory = entry[ids::collection].toString() != "User" && factoryFolder != juce::File()
                             && file.isAChildOf (factoryFolder);
        if (factory)
            continue;
        const auto text = entry[key].toString();
        if (text.isNotEmpty() && ! found.contains (text))
            found.add (text);
    }
    return found;
}

void AutoFillComponent::initialise (juce::Component& owner, TextBar& bar, const juce::Identifier& key,
                                    const juce::ValueTree& libraryTree, const juce::File& factoryFolder)
{
    owner.addAndMakeVisible (triangle);
    triangle.pointsDown = true;
    triangle.applyShape();
    popup.target = &owner;

    triangle.onClick = [this, &bar, key, libraryTree, factoryFolder] {
        suggestions = collectSuggestions (libraryTree, key, factoryFolder);
        popup.menu.clear();
        // Ids start at 1 because 0 reports a dismissed menu; id 1 stands for suggestions[0].
        for (int i = 0; i < suggestions.size(); ++i)
            popup.menu.addItem (i + 1, suggestions[i]);
        popup.showPopupMenu ([this, &bar] (int id) {
            if (id >= 1 && suggestions[id - 1].isNotEmpty())
                bar.setText (suggestions[id - 1], true);
        });
    };
}
}
