#pragma once

// The patch browser's look: its colours, its two fonts scaled by the browser's font size,
// the row and field drawings its lists and widgets call by name, and the framework's
// button, toggle, scroll-bar, knob and popup-menu drawing in the browser's style.
//
// The browser owns one and hands it to every widget (GUI_Base); the table editor's
// browser derives from it. Every font and row height reads the font scale at each call,
// so lists pick up a new scale when they are refreshed. Message thread.

#include "gui/lookandfeel/GlobalLookAndFeel.h"

namespace tessel::upb
{
class TextBar;

class LookAndFeel : public tessel::gui::GlobalLookAndFeel
{
public:
    LookAndFeel();
    ~LookAndFeel() override = default;

    float margin = 0.015f;
    float fontScale = 1.0f;
    juce::Colour alternateBackground { 0xff383838 };
    juce::Colour lightColour { 0xffe3e3e3 };

    virtual void initialiseColours();
    virtual juce::Colour getAccentColour() const { return juce::Colour (0xfffe5000); }
    virtual juce::Colour getBackgroundColour() const { return juce::Colour (0xff2b2b2b); }
    virtual juce::Colour getAlternateBackgroundColour() const { return alternateBackground; }
    virtual juce::Colour getLightColour() const { return lightColour; }
    virtual juce::Colour getTextColour() const { return juce::Colour (0xffffffff); }
    virtual juce::Colour getWarmWhiteColour() const { return juce::Colour (0xffe8e2d8); }
    virtual juce::Font getListFont();
    virtual juce::Font getBoldListFont();
    virtual juce::Font getHeaderFont();
    virtual int getRowHeight();
    virtual float getListFontHeight() { return 30.0f; }
    virtual float getHeaderFontHeight() { return 40.0f; }
    virtual float getCornerSize() { return 8.0f; }
    virtual void drawBrowserButtonBackground (juce::Graphics&, juce::Button&, bool highlighted, bool down);
    virtual float getTagPadding() { return 15.0f; }
    virtual void drawInfoLabel (juce::Graphics&, juce::Label&, float backgroundWidth, bool lowerText, bool hideText);
    virtual void drawListRow (int row, juce::Graphics&, int width, int height, const juce::String& text, bool selected,
                              bool marked);
    virtual void drawProgramChangeRow (int row, juce::Graphics&, int width, int height, const juce::String& assignedPatch,
                                       const juce::String& slotName, bool selected);
    virtual void drawDropHighlight (juce::Graphics&, bool on, juce::Rectangle<int> area);
    virtual void drawPatchListRow (int row, juce::Graphics&, int width, int height, int textWidth,
                                   const juce::String& text, bool selected);
    virtual void drawPatchRowText (juce::Graphics&, int width, int height, bool show, bool dark, const juce::String& text);
    // The label and the path stay left of textWidth, the path cut with an ellipsis there.
    virtual void drawDirectoryRow (int row, juce::Graphics&, int width, int height, int textWidth,
                                   const juce::String& text, bool selected, bool missing);
    virtual void drawTextBar (juce::Graphics&, TextBar&, juce::Rectangle<int> area, bool showPlaceholder,
                              const juce::String& placeholder, int count);
    // The box drawTextBar puts the character count in, at the bottom left of the bar.
    juce::Rectangle<int> getTextBarCountArea (const TextBar&, juce::Rectangle<int> area);
    // The height from the bar's bottom edge to the top of that box: the text stays above it.
    int getTextBarCountStrip (const TextBar&);

    // The widgets' fonts and the draggable button's body.
    virtual juce::Font getTextBarFont() { return getListFont(); }
    virtual juce::Font getButtonFont() { return getHeaderFont(); }
    // The button font for a height: min(height, round(0.8 height) x font scale).
    virtual juce::Font getSizedButtonFont (float height);
    virtual float getInfoLabelMargin() { return 15.0f; }
    virtual void drawDraggableButtonBackground (juce::Graphics& g, juce::Slider& button, bool highlighted, bool down);

    // The row colour the drawings start from: background for odd rows, alternate for even.
    juce::Colour rowBaseColour (int row) const;

    // Framework drawing.
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                        int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    std::unique_ptr<juce::FocusOutline> createFocusOutlineForComponent (juce::Component&) override;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    // The caption on one line in getTextButtonFont, smaller only when the button is too
    // narrow for it, its capitals centred in the button's height.
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    juce::Font getLabelFont (juce::Label&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

private:
    // The character count's font height: min(0.25 x the bar's height, 0.75 x the list font height).
    float textBarCountHeight (const TextBar&);
};
}
