/*
 * Supplies the colours, cursors, caret, popup-menu and tooltip drawing that JUCE asks a
 * look-and-feel for. The constructor stores the palette under JUCE colour ids; the menu header and
 * tooltips read it back with findColour, while the window border and menu ticks take palette
 * constants directly. For a tooltip, getTooltipBounds sizes and places the box, then drawTooltip
 * paints it through drawTipBackground and layoutTooltipText. Box height and font size both derive
 * from getTipHeight.
 */
#include "gui/lookandfeel/Zen_LookAndFeel.h"

#include "gui/fonts/FontLookup.h"
#include "gui/lookandfeel/MenuWindowRepaint.h"
#include "gui/lookandfeel/Palette.h"
#include "gui/lookandfeel/PopupMenuItemPainter.h"
#include "gui/widgets/Display.h"
#include "gui/widgets/FocusCaret.h"
#include "gui/widgets/MacroDraggable.h"

#include <cmath>

namespace palette = tessel::gui::palette;

Zen_LookAndFeel::Zen_LookAndFeel()
{
    tessel::gui::installFontLookup();

    // Each value is ARGB with alpha in the top byte. A label being edited swaps the tooltip pair:
    // tipText is its background and tipBackground its text.
    const std::pair<int, juce::uint32> colours[] = {
        { juce::PopupMenu::backgroundColourId, palette::background },
        { juce::PopupMenu::textColourId, palette::frontText },
        { juce::PopupMenu::headerTextColourId, palette::frontHeaderText },
        { juce::PopupMenu::highlightedBackgroundColourId, palette::frontHighlight },
        { juce::PopupMenu::highlightedTextColourId, palette::frontCyan },
        { juce::Label::textColourId, palette::frontCyan },
        { juce::Label::backgroundColourId, palette::background },
        { juce::TextButton::textColourOffId, palette::frontCyan },
        { juce::TextButton::textColourOnId, palette::frontCyan },
        { juce::TextButton::buttonColourId, palette::background },
        { juce::TextButton::buttonOnColourId, palette::frontHighlight },
        { juce::TooltipWindow::backgroundColourId, palette::tipBackground },
        { juce::TooltipWindow::textColourId, palette::tipText },
        { juce::TooltipWindow::outlineColourId, palette::tipOutline },
        { juce::Label::backgroundWhenEditingColourId, palette::tipText },
        { juce::Label::outlineWhenEditingColourId, palette::tipOutline },
        { juce::Label::textWhenEditingColourId, palette::tipBackground },
    };
    for (const auto& [id, argb] : colours)
        setColour (id, juce::Colour (argb));

    // The colour scheme is stored apart from the colour ids, so the loop above does not reach it;
    // widgets that read the scheme directly get their background from here.
    getCurrentColourScheme().setUIColour (ColourScheme::widgetBackground, juce::Colour (palette::background));
}

juce::MouseCursor Zen_LookAndFeel::getMouseCursorFor (juce::Component& component)
{
    // Everything that opens, steps or drags on a click: buttons, every display (choices,
    // destinations, macro assignments) and the macro handles. Knobs keep their parent's.
    if (dynamic_cast<juce::Button*> (&component) != nullptr
        || dynamic_cast<tessel::gui::Display*> (&component) != nullptr
        || dynamic_cast<tessel::gui::MacroDraggable*> (&component) != nullptr)
        return juce::MouseCursor::PointingHandCursor;
    return LookAndFeel_V4::getMouseCursorFor (component);
}

void Zen_LookAndFeel::drawResizableWindowBorder (juce::Graphics& g, int, int, const juce::BorderSize<int>&,
                                                 juce::ResizableWindow&)
{
    // Fills the whole clip region rather than just the border strips, which is why the size and
    // border arguments go unused.
    g.fillAll (juce::Colour (palette::background));
}

void Zen_LookAndFeel::preparePopupMenuWindow (juce::Component& menuWindow)
{
    LookAndFeel_V4::preparePopupMenuWindow (menuWindow);
    tessel::gui::repaintBehindWhenClosed (menuWindow);
}

void Zen_LookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                         bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                         const juce::String& text, const juce::String& shortcutKeyText,
                                         const juce::Drawable* icon, const juce::Colour* textColour)
{
    // Built once, on the first call, and shared by later ones. The tick colour is a palette
    // constant, so a later setColour does not change it.
    static const tessel::gui::PopupMenuItemStyle style {
        tessel::gui::PopupMenuItemStyle::Tick::circle, juce::Colour (palette::frontCyan), false,
        tessel::gui::PopupMenuItemStyle::TextColour::menuText
    };
    tessel::gui::paintPopupMenuItem (g, *this, style,
                                     { area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text,
                                       shortcutKeyText, icon, textColour });
}

void Zen_LookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                  const juce::String& sectionName)
{
    g.setFont (getPopupMenuFont().boldened());
    g.setColour (findColour (juce::PopupMenu::headerTextColourId));
    // Insets the text 12 pixels on the left and 4 on the right: in an area 200 wide and 20 high at
    // the origin it spans x 12 to 196 and y 3 to 19.
    g.drawFittedText (sectionName, area.getX() + 12, area.getY() + 3, area.getWidth() - 16,
                      int (float (area.getHeight()) * 0.8f), juce::Justification::bottomLeft, 1);
}

juce::TextLayout Zen_LookAndFeel::layoutTooltipText (const juce::String& text, juce::Colour colour)
{
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::centred);
    attributed.setWordWrap (juce::AttributedString::byWord);
    // The same font as getTooltipBounds measures with, 28.5 high for a tip height of 57. Change
    // both together or the box no longer matches its text.
    attributed.append (text, juce::Font (float (getTipHeight()) * 0.5f, juce::Font::plain), colour);

    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (attributed, float (tooltipLayoutWidth));
    return layout;
}

juce::Rectangle<int> Zen_LookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> position,
                                                        juce::Rectangle<int> parentArea)
{
    const juce::Font font (float (getTipHeight()) * 0.5f, juce::Font::plain);
    // Rounded up so that a fractional width is not cut off, plus 15 pixels of padding on each side
    // of the centred text.
    const int w = int (std::ceil (font.getStringWidthFloat (tipText))) + 30;
    const int h = getTipHeight();

    // With a parent spanning 0 to 1000 and w = 200, a mouse at x = 800 gives 588, so the box ends
    // 12 pixels before it; a mouse at 300 gives 324.
    const int left = position.x > parentArea.getX() + parentArea.getWidth() / 2 ? position.x - (w + 12) : position.x + 24;
    const int top = position.y > parentArea.getY() + parentArea.getHeight() / 2 ? position.y - (h + 6) : position.y + 6;

    // The far edge is applied first and the near edge last, so the near edge wins when the tip is
    // too big: w = 200 in a parent spanning 0 to 150 gives x = max (0, -50) = 0 and a width cut to
    // 150.
    return { std::max (parentArea.getX(), std::min (left, parentArea.getRight() - w)),
             std::max (parentArea.getY(), std::min (top, parentArea.getBottom() - h)),
             std::min (w, parentArea.getWidth()), std::min (h, parentArea.getHeight()) };
}

void Zen_LookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    drawTipBackground (g, { float (width), float (height) }, 1.0f);
    layoutTooltipText (text, findColour (juce::TooltipWindow::textColourId))
        .draw (g, { float (width), float (height) });
}

void Zen_LookAndFeel::drawTipBackground (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize)
{
    // Reads the default look-and-feel rather than this object, so a tip's box follows whichever
    // one is installed, whereas drawTooltip takes its text colour from this object.
    auto& defaults = juce::LookAndFeel::getDefaultLookAndFeel();
    g.setColour (defaults.findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (area, cornerSize);
    g.setColour (defaults.findColour (juce::TooltipWindow::outlineColourId));
    g.drawRoundedRectangle (area, cornerSize, 2.0f);
}

int Zen_LookAndFeel::getTipHeight()
{
    return 57;
}

juce::CaretComponent* Zen_LookAndFeel::createCaretComponent (juce::Component* keyFocusOwner)
{
    // The caller takes ownership of the returned caret, as JUCE expects of this factory method.
    return new tessel::gui::FocusCaret (keyFocusOwner);
}
