#pragma once

// A click on a list box row as the user makes it: pressed and released on the row's own
// component inside the list's viewport, so the framework applies its selection rules
// (a press on a selected row changes nothing) before the list's model hears the click.

#include "tests/support/MouseEvents.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace tessel::test::browser
{
// The framework's component for the row (scrolled into view first), or none.
inline juce::Component* listRowComponent (juce::ListBox& list, int row)
{
    list.scrollToEnsureRowIsOnscreen (row);
    auto* content = list.getViewport()->getViewedComponent();
    if (content == nullptr)
        return nullptr;
    const auto centre = content->getLocalPoint (&list, list.getRowPosition (row, true).getCentre());
    for (auto* child : content->getChildren())
        if (child->isVisible() && child->getBounds().contains (centre))
            return child;
    return nullptr;
}

inline void clickRow (juce::ListBox& list, int row, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    auto* target = listRowComponent (list, row);
    ASSERT_NE (target, nullptr) << "row " << row << " is not on screen";
    const juce::Point<float> at (5.0f, target->getHeight() / 2.0f);
    target->mouseDown (tessel::test::mouseAt (*target, at, mods));
    target->mouseUp (tessel::test::mouseAt (*target, at, mods.withoutMouseButtons()));
}
}
