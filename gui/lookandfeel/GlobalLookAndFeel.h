#pragma once

// The toolkit's common look-and-feel: a dark scheme with one orange accent, "Oswald" for
// titles, buttons, labels and combo boxes, "Sintony" for menus, progress and message
// texts, and the drawing of the alert boxes (a panel face, the logo, an orange outline, a
// title and a message in two bands).
//
// The header, footer, settings dialogue and browser look-and-feels derive from it. Message
// thread; the owner keeps it alive longer than every component that uses it.

#include "gui/lookandfeel/MessageLines.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessel::gui
{
class GlobalLookAndFeel : public juce::LookAndFeel_V4
{
public:
    GlobalLookAndFeel();

    // A caret that blinks only while its text field has the keyboard focus.
    juce::CaretComponent* createCaretComponent (juce::Component* keyFocusOwner) override;

    // The windows under a menu are repainted where the menu was once it closes.
    void preparePopupMenuWindow (juce::Component& menuWindow) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Font getLabelFont (juce::Label&) override;
    void drawResizableWindowBorder (juce::Graphics&, int w, int h, const juce::BorderSize<int>&,
                                    juce::ResizableWindow&) override;
    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height, double progress,
                          const juce::String& textToShow) override;

    // A complete alert box in the bounds: panel face, logo, orange outline, the title
    // fitted on one line into the title area and the message laid out by layoutMessage
    // (a file path too long for a line breaks only at its separators). An area narrower
    // or lower than one pixel takes its default band (title 5%..20% of the height,
    // message 30%..65%).
    virtual void drawTextPair (juce::Graphics&, juce::Rectangle<int> bounds, juce::String title,
                               juce::String message, juce::Rectangle<int> titleArea,
                               juce::Rectangle<int> messageArea);
    // The text-box alert's box: the default title band and a shorter message band
    // (30%..50%), leaving room for the text field.
    virtual void drawTextPairForTextbox (juce::Graphics&, juce::Rectangle<int> bounds, juce::String title,
                                         juce::String message);
    // A title band of 5%..45% and the message in 55%..90%.
    virtual void drawTextPairWithLargeTitle (juce::Graphics&, juce::Rectangle<int> bounds, juce::String title,
                                             juce::String message);

    // Where drawTextPair puts its texts: the two areas with the defaults applied, and the
    // font heights (the title area's height sizes both).
    struct TextPairLayout
    {
        juce::Rectangle<int> titleArea, messageArea;
        float titleFontHeight, messageFontHeight;
    };
    static TextPairLayout layoutTextPair (juce::Rectangle<int> bounds, juce::Rectangle<int> titleArea,
                                          juce::Rectangle<int> messageArea);
    // The lines drawTextPair draws of the message, and where (MessageLines.h): a message
    // area given holds the message; the default band may grow into the room the box has
    // for text, below the logo and the title and above the buttons (8%..92% of the width).
    static MessageLayout layoutMessage (juce::Rectangle<int> bounds, const juce::String& message,
                                        juce::Rectangle<int> titleArea, juce::Rectangle<int> messageArea);

    juce::Colour backgroundColour;
};
}
