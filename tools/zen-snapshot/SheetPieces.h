/*
 * Draws captions and section titles straight into a given Graphics, and shows a menu as an
 * ordinary component without opening a popup window. previewItemsOf flattens a juce::PopupMenu
 * into plain items, and MenuPreview measures and paints them through a look-and-feel.
 */
#pragma once

// Pieces the gallery views share: captions, section titles and popup-menu previews.

#include "gui/fonts/FontLookup.h"
#include "gui/lookandfeel/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace tessel::snapshot
{
inline const juce::Colour captionColour (0xffb9b4ab);

inline void drawCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area)
{
    g.setColour (captionColour);
    g.setFont (gui::familyFont ("Sintony", 15.0f));
    g.drawText (text, area, juce::Justification::centredLeft, true);
}

// Takes up 33 pixels in height: with y = 100 the text fills 100 to 130 and the one-pixel rule lies
// at 132.
inline void drawSectionTitle (juce::Graphics& g, const juce::String& text, int x, int y, int width)
{
    g.setColour (juce::Colour (gui::palette::accent));
    g.setFont (gui::familyFont ("Oswald", 24.0f));
    g.drawText (text.toUpperCase(), x, y, width, 30, juce::Justification::centredLeft, false);
    g.setColour (juce::Colour (gui::palette::accent).withAlpha (0.35f));
    g.fillRect (x, y + 32, width, 1);
}

// A popup menu as it opens: background, border and items drawn by the look-and-feel.
class MenuPreview : public juce::Component
{
public:
    struct Item
    {
        juce::String text, shortcut;
        bool separator = false, active = true, highlighted = false, ticked = false, subMenu = false, header = false;
    };

    // The caller picks the width, and the height follows from the items. The look-and-feel is kept
    // by reference and must outlive the preview.
    MenuPreview (juce::LookAndFeel& lookAndFeelToUse, std::vector<Item> itemsToShow, int width)
        : lookAndFeel (lookAndFeelToUse), items (std::move (itemsToShow))
    {
        int height = 2 * border;
        for (const auto& item : items)
            height += itemHeight (item);
        setSize (width, height);
    }

    // Uses the same itemHeight as the constructor, so the rows fill the component exactly. Three
    // items of 20 pixels make it 64 high, with rows at 2, 22 and 42 and the lower border from 62.
    void paint (juce::Graphics& g) override
    {
        lookAndFeel.drawPopupMenuBackground (g, getWidth(), getHeight());
        int y = border;
        for (const auto& item : items)
        {
            const juce::Rectangle<int> area (border, y, getWidth() - 2 * border, itemHeight (item));
            if (item.header)
                lookAndFeel.drawPopupMenuSectionHeader (g, area, item.text);
            else
                lookAndFeel.drawPopupMenuItem (g, area, item.separator, item.active, item.highlighted, item.ticked,
                                               item.subMenu, item.text, item.shortcut, nullptr, nullptr);
            y += area.getHeight();
        }
    }

private:
    // The ideal width is dropped because rows span the preview. Section headers are measured as
    // ordinary items too, and -1 asks for no particular standard height.
    int itemHeight (const Item& item) const
    {
        int w = 0, h = 0;
        lookAndFeel.getIdealPopupMenuItemSize (item.text, item.separator, -1, w, h);
        return h;
    }

    static constexpr int border = 2;
    juce::LookAndFeel& lookAndFeel;
    std::vector<Item> items;
};

// The items of a real menu as the preview shows them (top level; sub-menus as arrows).
inline std::vector<MenuPreview::Item> previewItemsOf (const juce::PopupMenu& menu, int highlightedID = 0)
{
    // Shortcut texts are not carried over, so these previews show none.
    std::vector<MenuPreview::Item> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        MenuPreview::Item shown;
        shown.text = item.text;
        shown.separator = item.isSeparator;
        shown.header = item.isSectionHeader;
        shown.active = item.isEnabled;
        shown.ticked = item.isTicked;
        shown.subMenu = item.subMenu != nullptr;
        // Zero means no highlight. The explicit test is needed because separators and headers have
        // the ID 0 themselves and would all match.
        shown.highlighted = highlightedID != 0 && item.itemID == highlightedID;
        items.push_back (shown);
    }
    return items;
}
}
