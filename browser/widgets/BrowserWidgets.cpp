/*
 * Implements small controls that take fonts, colours or drawing from browserLookAndFeel, with a
 * plain fallback or no change while that is null. In the text bars an edit passes through
 * textChangeStep, which enforces the length limit before onTextChanged tells the owner. SearchBar
 * adds a clear button and a field menu on top of that path. Controls with a popup hand the chosen
 * id to a callback and leave its meaning to the owner.
 */
#include "browser/widgets/BrowserWidgets.h"

#include "browser/BrowserStateIds.h"
#include "browser/lookandfeel/BrowserLookAndFeel.h"

#include <cstring>

namespace tessel::upb
{
namespace icons
{
    // The icons are measured with strlen when SearchBar builds its buttons, so they have to stay
    // null-terminated text.
    const char* const clearText =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 51 51" width="51" height="51">)"
        R"(<path d="M10 6 L25.5 21.5 L41 6 L45 10 L29.5 25.5 L45 41 L41 45 L25.5 29.5 L10 45 L6 41 L21.5 25.5 L6 10 Z" fill="#000000"/>)"
        R"(</svg>)";
    const char* const searchOptions =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 34 20" width="34" height="20">)"
        R"(<rect x="0" y="0" width="34" height="4" rx="2" fill="#000000"/>)"
        R"(<rect x="0" y="8" width="34" height="4" rx="2" fill="#000000"/>)"
        R"(<rect x="0" y="16" width="34" height="4" rx="2" fill="#000000"/>)"
        R"(</svg>)";
}

//==============================================================================
IconButton::IconButton (const char* svgText, size_t svgLength, const juce::String& tooltip)
    : tessel::gui::DrawableButton (svgText, svgLength, juce::Colour (0xffffffff), juce::Colour (0xffcccccc),
                                   juce::Colour (0xff000000))
{
    setTooltip (tooltip);
}

// Only the third colour differs from those set in the constructor: black gives way to the accent
// colour.
void IconButton::updateFonts()
{
    if (browserLookAndFeel != nullptr)
        setColours (juce::Colour (0xffffffff), juce::Colour (0xffcccccc), browserLookAndFeel->getAccentColour());
}

//==============================================================================
TextBar::TextBar()
{
    setName ("textbar");
    // Long text wraps, but juce does not let return start a new line unless told to, so return
    // reaches the handler below and ends the editing.
    setMultiLine (true, true);
    setIndents (10, 4);
    setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    onReturnKey = [this] { giveAwayKeyboardFocus(); };
    onEscapeKey = [this] { giveAwayKeyboardFocus(); };
    // onTextChange belongs to the editor and is taken here; owners use onTextChanged, which is
    // called after the limit is applied.
    onTextChange = [this] { textChangeStep(); };
}

void TextBar::setPlaceholderText (const juce::String& text)
{
    placeholderText = " " + text;
}

void TextBar::setTextKeepingLength (const juce::String& text)
{
    // Stored before the text is set, so that the exemption is in place when the change is
    // reported. It holds for this exact text: with a limit of 15, a text of 20 characters stays
    // whole until an edit, which then cuts it to 15.
    textExemptFromLimit = text;
    setText (text, true);
}

void TextBar::updateFonts()
{
    if (browserLookAndFeel != nullptr)
        applyFontToAllText (browserLookAndFeel->getTextBarFont(), true);
    // The strip for the character count is measured again, as it may depend on the new font.
    resized();
}

void TextBar::textChangeStep()
{
    applyFontToAllText (getFont(), false);
    repaint();

    // A maxLength of 0 means no limit.
    if (maxLength > 0 && getText().length() > maxLength && getText() != textExemptFromLimit)
    {
        // Setting the cut text reports a change again, and that second pass finds it within the
        // limit and calls onTextChanged. Returning here spares the owner a call with the overlong
        // text.
        setText (getText().substring (0, maxLength), true);
        return;
    }
    if (onTextChanged != nullptr)
        onTextChanged();
}

void TextBar::paint (juce::Graphics& g)
{
    // The placeholder follows the text itself, so a text set without notification (a
    // stored search restored with the editor) hides it too.
    if (browserLookAndFeel != nullptr)
        browserLookAndFeel->drawTextBar (g, *this, getLocalBounds(), isEmpty(), placeholderText, characterCountToShow());
    else
        juce::TextEditor::paint (g);
}

// An empty text gives 0 too, so the drawing code can't tell it from a bar that shows no count.
int TextBar::characterCountToShow() const
{
    return showsCharacterCount() ? getTotalNumChars() : 0;
}

void TextBar::resized()
{
    // The count sits in a strip along the bottom: the text scrolls above it, never under it.
    // (setBorder lays the editor out again, which comes back here with nothing to change.)
    auto border = juce::BorderSize<int> (1, 1, 1, 3);
    if (showsCharacterCount() && browserLookAndFeel != nullptr)
        border.setBottom (juce::jmax (border.getBottom(), browserLookAndFeel->getTextBarCountStrip (*this)));
    // Without this comparison setBorder and resized would call each other endlessly.
    if (border != getBorder())
        setBorder (border);
    else
        juce::TextEditor::resized();
}

//==============================================================================
SearchBar::SearchBar()
    : clearButton (icons::clearText, std::strlen (icons::clearText), "Clear Text"),
      optionsButton (icons::searchOptions, std::strlen (icons::searchOptions), "Search Options")
{
    maxLength = 15;
    addAndMakeVisible (clearButton);
    addAndMakeVisible (optionsButton);
    optionsPopup.menu.addItem (browserids::searchByName, "Name");
    optionsPopup.menu.addItem (browserids::searchByAuthor, "Author");
    optionsPopup.menu.addItem (browserids::searchByNotes, "Notes");
    optionsPopup.numberItems();
    optionsPopup.target = this;

    // Sent with notification, so clearing takes the same path as typing and the owner hears of it.
    clearButton.onClick = [this] { setText ({}, true); };
    optionsButton.onClick = [this] {
        optionsPopup.showPopupMenu ([this] (int id) {
            // Stored whatever it is: a dismissed menu clears the chosen field.
            searchOption = id;
            optionsPopup.selectedId = id;
            if (onSearchOptionChanged != nullptr)
                onSearchOptionChanged (id);
        });
    };
}

void SearchBar::updateFonts()
{
    // The base ends with a call to resized, which is virtual and so lays out the two buttons as
    // well.
    TextBar::updateFonts();
    clearButton.updateFonts();
    optionsButton.updateFonts();
}

void SearchBar::resized()
{
    // May come back into this method through setBorder. The bounds below depend on width and
    // height alone, so a repeated pass gives the same result.
    TextBar::resized();
    const int w = getWidth(), h = getHeight();
    const int margin = juce::roundToInt (0.2 * h);
    const int buttonHeight = h - 2 * margin;
    const int x1 = juce::jmin (w, juce::roundToInt (0.7 * w));
    const int w1 = juce::jmin (w - x1, juce::roundToInt (0.15 * w));
    // At 200 by 30 the clear button spans x 140 to 170 with a height of 18. The options button
    // gets a further inset of 6 at the sides and 1 above and below, so it lies at x 176, 18 wide
    // and 16 high.
    clearButton.setBounds (x1, margin, w1, buttonHeight);

    const int o = juce::roundToInt (0.03 * w), rr = juce::roundToInt (0.03 * h);
    optionsButton.setBounds (x1 + w1 + o, margin + rr,
                             juce::jmax (0, juce::jmin (w - x1 - w1, juce::roundToInt (0.15 * w)) - 2 * o),
                             juce::jmax (0, buttonHeight - 2 * rr));
}

//==============================================================================
InfoLabel::InfoLabel() = default;

float InfoLabel::getTextWidth() const
{
    if (getText().isEmpty())
        return 0.0f;
    // Measures with the list font whenever there is one, which can differ from the label's own
    // font. The margin is not included; paint adds it.
    auto font = browserLookAndFeel != nullptr ? browserLookAndFeel->getListFont() : getFont();
    return font.getStringWidthFloat (getText());
}

void InfoLabel::mouseEnter (const juce::MouseEvent& e)
{
    juce::Label::mouseEnter (e);
    // The flag silences the callback only; the label's own hover handling has already run.
    // mouseExit follows the same rule.
    if (hoverCallbacksEnabled && onMouseEnter != nullptr)
        onMouseEnter();
}

void InfoLabel::mouseExit (const juce::MouseEvent& e)
{
    juce::Label::mouseExit (e);
    if (hoverCallbacksEnabled && onMouseExit != nullptr)
        onMouseExit();
}

void InfoLabel::paint (juce::Graphics& g)
{
    if (browserLookAndFeel == nullptr)
    {
        juce::Label::paint (g);
        return;
    }
    // An empty text passes 0, so the margin does not count as width on its own.
    const float width = getText().isEmpty() ? 0.0f : browserLookAndFeel->getInfoLabelMargin() + getTextWidth();
    browserLookAndFeel->drawInfoLabel (g, *this, width, lowerText, hideText);
}

//==============================================================================
void UnderlinedLabel::paint (juce::Graphics& g)
{
    juce::Label::paint (g);
    const float w = (float) getWidth(), h = (float) getHeight();
    g.setColour (findColour (juce::Label::textColourId));
    // The line is centred on the bottom edge, so half its thickness is clipped: at a height of 20
    // it is 4 thick and 2 of that show.
    g.drawLine (0.0f, h, 0.8f * w, h, 0.2f * h);
}

//==============================================================================
TriangleButton::TriangleButton()
    : juce::ShapeButton ("Triangle", juce::Colours::white, juce::Colours::white, juce::Colours::white)
{
    applyShape();
}

// y grows downwards, so the tip of a triangle that points down has the larger y: at origin 0, 0
// with size 10 by 6 the corners are (0, 0), (5, 6) and (10, 0).
juce::Path TriangleButton::makeTrianglePath (float x, float y, float w, float h, bool down)
{
    juce::Path path;
    if (down)
        path.addTriangle (x, y, x + w / 2.0f, y + h, x + w, y);
    else
        path.addTriangle (x, y + h, x + w / 2.0f, y, x + w, y + h);
    return path;
}

void TriangleButton::applyShape()
{
    // The first true resizes the button to fit the new shape, replacing a size it was given
    // before.
    setShape (makeTrianglePath (originX, originY, triangleWidth, triangleHeight, pointsDown), true, true, false);
}

//==============================================================================
DraggableButton::DraggableButton()
{
    popup.target = this;
}

juce::String DraggableButton::getTextFromValue (double value)
{
    // Lets an owner show something other than the number; paint draws what this returns, as
    // AuditionComponent does with note names.
    if (textFunction != nullptr)
        return textFunction (value);
    return juce::Slider::getTextFromValue (value);
}

void DraggableButton::mouseUp (const juce::MouseEvent& e)
{
    // The slider finishes its drag before the menu opens. The id is passed on as it comes, so the
    // callback has to deal with a dismissed menu itself.
    juce::Slider::mouseUp (e);
    if (e.mods.isCtrlDown() || e.mods.isPopupMenu())
        popup.showPopupMenu ([this] (int id) {
            if (onPopupItemChosen != nullptr)
                onPopupItemChosen (id);
        });
}

void DraggableButton::paint (juce::Graphics& g)
{
    const bool down = isMouseButtonDown();
    const int w = getWidth(), h = getHeight();
    // Used as it is while there is no browserLookAndFeel; the lower limit keeps the size positive
    // when the button has no height.
    juce::Font font (juce::jmax (1.0f, 0.8f * (float) h));
    if (browserLookAndFeel != nullptr)
    {
        browserLookAndFeel->drawDraggableButtonBackground (g, *this, isMouseOver (true), down);
        font = browserLookAndFeel->getSizedButtonFont ((float) h);
    }

    auto colour = findColour (down ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId);
    if (! isEnabled())
        colour = colour.withMultipliedAlpha (0.5f);
    g.setColour (colour);
    g.setFont (font);

    const int yIndent = juce::jmin (4, juce::roundToInt (0.3 * h));
    // At 60 by 20 with a font height of 16 the side indent is the smaller of 10 and 7, which
    // leaves 46 for the text; the vertical indent is 4. A button too narrow for both indents draws
    // no text.
    const int sideIndent = juce::jmin (juce::roundToInt (0.6 * font.getHeight()), 2 + juce::jmin (w, h) / 4);
    const int textWidth = w - 2 * sideIndent;
    if (textWidth > 0)
        g.drawFittedText (getTextFromValue (getValue()), sideIndent, yIndent, textWidth, h - 2 * yIndent,
                          juce::Justification::centred, 2);
}

//==============================================================================
AltButton::AltButton()
{
    setButtonText ("Save");
}

void AltButton::mouseMove (const juce::MouseEvent& e)
{
    // Flag and caption are set from the same event, so the caption shows what a click would find
    // in isQuickSave. With a button held down the mouse sends drags and not moves, so the flag
    // stays the same from press to release.
    isQuickSave = e.mods.isCtrlDown();
    setButtonText (isQuickSave ? "Quick Save" : "Save");
    juce::TextButton::mouseMove (e);
}

void AltButton::mouseExit (const juce::MouseEvent& e)
{
    // Leaving the button ends the quick save state even while ctrl is still held.
    isQuickSave = false;
    setButtonText ("Save");
    juce::TextButton::mouseExit (e);
}
}
