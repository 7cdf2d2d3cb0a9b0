#pragma once

// The one popup-menu item drawing that the toolkit's look-and-feels share. They differ in
// the tick mark, in how the icon inset is rounded, and in which colour the text takes;
// everything else (separator, highlight, font cap, icon box, sub-menu arrow, shortcut
// text) is common.

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessel::gui
{
struct PopupMenuItemStyle
{
    enum class Tick { square, circle };
    enum class TextColour
    {
        // Text in the menu's text colour at full opacity; the highlighted text colour
        // goes to the shapes, which draw at 0.3 opacity on inactive items.
        menuText,
        // Text and shapes in the state's colour: the given colour, else the highlighted
        // text colour on a highlighted row, else the text colour at alpha 0.2 when inactive.
        stateColour,
    };

    Tick tick = Tick::square;
    juce::Colour tickColour;
    bool roundIconInset = true;   // nearest (ties to even); false truncates
    TextColour textColour = TextColour::menuText;
};

struct PopupMenuItem
{
    juce::Rectangle<int> area;
    bool isSeparator = false, isActive = true, isHighlighted = false, isTicked = false, hasSubMenu = false;
    juce::String text, shortcutText;
    const juce::Drawable* icon = nullptr;
    const juce::Colour* textColour = nullptr;
};

void paintPopupMenuItem (juce::Graphics& g, juce::LookAndFeel& lookAndFeel, const PopupMenuItemStyle& style,
                         const PopupMenuItem& item);
}
