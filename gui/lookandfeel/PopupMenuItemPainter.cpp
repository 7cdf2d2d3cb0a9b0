/*
 * Paints one menu row, either as a two-tone separator or as highlight, icon or tick, sub-menu
 * arrow, text and shortcut. The rectangle `r` is the shared state: the icon box is taken from its
 * left and the arrow from its right, and the texts get what is left. Colours are settled before
 * the shapes are drawn, since the style decides whether text and shapes share one.
 */
#include "gui/lookandfeel/PopupMenuItemPainter.h"

#include "gui/lookandfeel/Palette.h"

namespace tessel::gui
{
void paintPopupMenuItem (juce::Graphics& g, juce::LookAndFeel& lookAndFeel, const PopupMenuItemStyle& style,
                         const PopupMenuItem& item)
{
    const auto& area = item.area;
    if (item.isSeparator)
    {
        auto r = area.reduced (5, 0);
        // A row 10 high skips 4 pixels, so the shadow line lies at offset 4 and the light line at
        // 5.
        r.removeFromTop (area.getHeight() / 2 - 1);
        g.setColour (juce::Colour (palette::separatorShadow));
        g.fillRect (r.removeFromTop (1));
        g.setColour (juce::Colour (palette::separatorLight));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    const auto menuText = item.textColour != nullptr ? *item.textColour
                                                     : lookAndFeel.findColour (juce::PopupMenu::textColourId);
    auto r = area.reduced (1);

    if (item.isHighlighted)
    {
        g.setColour (lookAndFeel.findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
    }

    juce::Colour shapes;
    bool dimShapes = false;
    if (style.textColour == PopupMenuItemStyle::TextColour::stateColour)
    {
        // A colour given by the item wins over both the highlight and the inactive state.
        if (item.textColour != nullptr)
            shapes = *item.textColour;
        else if (item.isHighlighted)
            shapes = lookAndFeel.findColour (juce::PopupMenu::highlightedTextColourId);
        else
            shapes = menuText.withAlpha (item.isActive ? 1.0f : 0.2f);
    }
    else
    {
        shapes = item.isHighlighted ? lookAndFeel.findColour (juce::PopupMenu::highlightedTextColourId) : menuText;
        dimShapes = ! item.isActive;
    }
    const auto setShapeColour = [&] (juce::Colour colour)
    {
        g.setColour (colour);
        // Has to follow setColour, which would otherwise replace the opacity.
        if (dimShapes)
            g.setOpacity (0.3f);
    };

    auto font = lookAndFeel.getPopupMenuFont();
    // A row 26 high caps the font at 20.
    const float maxFontHeight = float (area.getHeight()) / 1.3f;
    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    // The square box is taken even without an icon or tick, so the texts of equally high rows
    // start at the same x.
    auto iconArea = r.removeFromLeft (std::min (r.getWidth(), r.getHeight()));
    // With `r` 24 high the inset is 9.6: rounding gives 10 and a box 4 high, truncating gives 9
    // and a box 6 high.
    const double insetExact = r.getHeight() / 2.5;
    iconArea = iconArea.reduced (style.roundIconInset ? roundHalfEven (insetExact) : int (insetExact));

    if (item.icon != nullptr)
    {
        item.icon->drawWithin (g, iconArea.toFloat(),
                               juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    else if (item.isTicked)
    {
        setShapeColour (style.tickColour);
        if (style.tick == PopupMenuItemStyle::Tick::square)
            g.fillRect (iconArea);
        else
            g.fillEllipse (iconArea.toFloat());
    }

    if (item.hasSubMenu)
    {
        // Sized from the look-and-feel's menu font, not from the capped `font`. For an arrow
        // height of 10 the strip is 10 wide and the triangle fills its left 6.
        const float arrowHeight = 0.6f * lookAndFeel.getPopupMenuFont().getAscent();
        const auto x = float (r.removeFromRight (int (arrowHeight)).getX());
        const auto centreY = float (r.getY() + r.getHeight() / 2);
        juce::Path arrow;
        arrow.addTriangle (x, centreY - arrowHeight * 0.5f, x, centreY + arrowHeight * 0.5f,
                           x + 0.6f * arrowHeight, centreY);
        setShapeColour (shapes);
        g.fillPath (arrow);
    }

    r.removeFromRight (3);
    // Set again because a tick or arrow may have left its own colour and opacity behind.
    g.setColour (style.textColour == PopupMenuItemStyle::TextColour::stateColour ? shapes : menuText);
    g.setFont (font);
    g.drawFittedText (item.text, r, juce::Justification::centredLeft, 1);

    if (item.shortcutText.isNotEmpty())
    {
        auto smaller = font;
        smaller.setHeight (font.getHeight() * 0.75f);
        smaller.setHorizontalScale (0.95f);
        g.setFont (smaller);
        g.drawText (item.shortcutText, r, juce::Justification::centredRight, true);
    }
}
}
