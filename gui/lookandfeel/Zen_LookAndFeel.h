#pragma once

// The front panel's look-and-feel (also the base of the table editor's): dark grey with
// pale yellow text and cyan accents. The front panel installs it as the framework's
// default, so the editor's popup menus and tooltip windows draw with it; it also draws
// the background of the toolkit's tooltip tips.
//
// Message thread; the owner keeps it alive longer than every component that uses it,
// including its time as the default look-and-feel.

#include "gui/tooltips/TipLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Zen_LookAndFeel : public juce::LookAndFeel_V4,
                        public tessel::gui::TipLookAndFeelMethods
{
public:
    Zen_LookAndFeel();

    // A pointing hand over buttons, every display (choices, destinations, macro
    // assignments) and the macro handles; anything else shows its parent's cursor.
    juce::MouseCursor getMouseCursorFor (juce::Component&) override;

    // A caret that blinks only while its text field has the keyboard focus.
    juce::CaretComponent* createCaretComponent (juce::Component* keyFocusOwner) override;

    void drawResizableWindowBorder (juce::Graphics&, int w, int h, const juce::BorderSize<int>&,
                                    juce::ResizableWindow&) override;

    // The editor under a menu is repainted where the menu was once it closes.
    void preparePopupMenuWindow (juce::Component& menuWindow) override;

    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;

    // A box beside the mouse, opening away from the parent area's centre and kept inside it.
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPosition,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    // The tooltip tips' background: a rounded box in the default look-and-feel's tooltip
    // colours with a 2-pixel outline.
    void drawTipBackground (juce::Graphics&, juce::Rectangle<float> area, float cornerSize) override;
    // Tip height in pixels; their font is half of it.
    int getTipHeight() override;

    static constexpr int tooltipLayoutWidth = 400;

private:
    juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour);
};
