#pragma once

// The small widgets every pane of the patch browser shares: icon buttons, text bars with
// a placeholder and a character limit, the search field, labels, the triangle of the
// save menu's suggestions, a slider drawn as a button, and the "Save" / "Quick Save"
// button. Colours and fonts come from the browser look-and-feel (GUI_Base). Message thread.

#include "browser/widgets/GUI_Base.h"
#include "browser/widgets/TransformablePopup.h"
#include "gui/widgets/DrawableButton.h"

#include <functional>

namespace tessel::upb
{
// An SVG icon recoloured per state, with a tooltip; onClick is its action.
class IconButton : public GUI_Base, public tessel::gui::DrawableButton
{
public:
    IconButton (const char* svgText, size_t svgLength, const juce::String& tooltip);
    // The accent colour normally, white x 0.8 under the mouse, white when pressed.
    void updateFonts() override;
};

// A text field with a placeholder, a character limit (0 = none) and a change callback.
// Every change of the text (typed, pasted, or set with notification) runs the change
// step: a text over the limit is cut to it (which changes the text once more), otherwise
// onTextChanged runs. The framework delivers changes from the message loop.
class TextBar : public GUI_Base, public juce::TextEditor
{
public:
    TextBar();

    std::function<void()> onTextChanged;
    juce::String placeholderText;
    int maxLength = 0;

    // Stores a blank followed by the text.
    void setPlaceholderText (const juce::String& text);
    // Sets the text with notification, exempt from the limit: a text the program puts in
    // (a stored patch's name or notes) stays whole until the user changes it.
    void setTextKeepingLength (const juce::String& text);
    void updateFonts() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // Whether the bar shows its character count against its limit (bars with a limit do).
    virtual bool showsCharacterCount() const { return maxLength > 0; }
    // The count drawn: the current number of characters, or 0 (nothing drawn).
    int characterCountToShow() const;

private:
    void textChangeStep();

    juce::String textExemptFromLimit;
};

// The search field of the patch list's header: a text bar of 15 characters with a
// "Clear Text" button and a "Search Options" menu ("Name" 1, "Author" 2, "Notes" 3). The
// chosen field is kept in searchOption (0 after a dismissed menu) and reported through
// onSearchOptionChanged.
class SearchBar : public TextBar
{
public:
    SearchBar();

    std::function<void (int)> onSearchOptionChanged;
    IconButton clearButton;
    IconButton optionsButton;
    TransformablePopup optionsPopup;
    int searchOption = 0;

    void resized() override;
    void updateFonts() override;

protected:
    bool showsCharacterCount() const override { return false; }
};

// A label drawn by the look-and-feel's info-label drawing: a shaded background sized to
// its text, its text cut with "..." when too wide. While hover callbacks are on, the mouse
// entering and leaving it runs the two callbacks.
class InfoLabel : public GUI_Base, public juce::Label
{
public:
    InfoLabel();

    std::function<void()> onMouseEnter, onMouseExit;
    bool hoverCallbacksEnabled = false;
    bool lowerText = false;
    bool hideText = false;

    // The width of the text in the font it is drawn with (0 for an empty text).
    float getTextWidth() const;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
};

// A label with a line under the left four fifths of it.
class UnderlinedLabel : public juce::Label
{
public:
    void paint (juce::Graphics&) override;
};

// A white triangle that points up or down.
class TriangleButton : public juce::ShapeButton
{
public:
    TriangleButton();

    bool pointsDown = false;
    float originX = 10.0f, originY = 25.0f, triangleWidth = 45.0f, triangleHeight = 20.0f;

    static juce::Path makeTrianglePath (float x, float y, float w, float h, bool down);
    // Sets the shape for the current direction.
    void applyShape();
};

// A slider drawn as a browser button with its value as the caption; Ctrl-click or a
// right click opens its popup menu.
class DraggableButton : public GUI_Base, public juce::Slider
{
public:
    DraggableButton();

    TransformablePopup popup;
    std::function<void (int)> onPopupItemChosen;
    std::function<juce::String (double)> textFunction;

    juce::String getTextFromValue (double value) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
};

// The bottom bar's "Save" button: while Ctrl is held over it, it reads "Quick Save" and a
// click quick-saves.
class AltButton : public juce::TextButton
{
public:
    AltButton();

    bool isQuickSave = false;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
};

// The icon drawings of the widgets above (black on transparent).
namespace icons
{
    extern const char* const clearText;      // a cross, 51 x 51
    extern const char* const searchOptions;  // three bars, 34 x 20
}
}
