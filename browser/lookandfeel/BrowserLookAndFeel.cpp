/*
 * Draws the browser's list rows, buttons, labels, text bars, menus and rotary slider.
 * initialiseColours copies the theme colours into JUCE's colour table; drawing then reads some of
 * them through findColour and takes others straight from the getters. Fonts and row heights come
 * from base heights multiplied by fontScale, so text and rows grow together. The row methods keep
 * no state about the list: row number, size, text and flags arrive with each call, and the fill is
 * widened by 2 pixels to reach over the row's edges.
 */
#include "browser/lookandfeel/BrowserLookAndFeel.h"
#include "browser/lookandfeel/PixelRounding.h"

#include "browser/widgets/BrowserWidgets.h"
#include "gui/fonts/FontLookup.h"

namespace tessel::upb
{
namespace
{

// Each of red, green and blue multiplied by the factor and truncated; alpha kept.
juce::Colour scaledChannels (juce::Colour c, float factor)
{
    // The factor must keep the product within 0 to 255, the range of uint8. With 0.714 a channel
    // of 200 gives 142.8 and becomes 142.
    const auto channel = [factor] (juce::uint8 v) { return static_cast<juce::uint8> (static_cast<float> (v) * factor); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}

// The strip at the right end of the rows: the scroll bar's background.
void drawRowStrip (juce::Graphics& g, juce::Colour colour, int widthWithBorder, int heightWithBorder)
{
    g.setColour (colour);
    // Both sizes include the extra 2 pixels. A row 400 wide arrives as 402, so the strip starts at
    // 391 and is 10 wide, reaching just past the row's right edge.
    g.fillRect (static_cast<int> (0.975 * widthWithBorder), 0, static_cast<int> (0.025 * widthWithBorder), heightWithBorder);
}

class TextBarOutline : public juce::FocusOutline::OutlineWindowProperties
{
public:
    explicit TextBarOutline (float cornerToUse) : corner (cornerToUse) {}
    // JUCE places the outline in its own window and wants these bounds in screen coordinates.
    juce::Rectangle<int> getOutlineBounds (juce::Component& c) override { return c.getScreenBounds(); }
    void drawOutline (juce::Graphics& g, int width, int height) override
    {
        g.setColour (juce::Colour (0xffcccccc));
        // The stroke is centred on its path, so at 3 pixels in and 3 thick it covers 1.5 to 4.5
        // pixels inside the edge. Drawn on the bounds themselves, its outer half would be cut off.
        g.drawRoundedRectangle (juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height).reduced (3.0f), corner, 3.0f);
    }

private:
    float corner;
};

// Marks focus with a white bar 5 pixels high along the component's top edge, whatever the
// component's height.
class TopLineOutline : public juce::FocusOutline::OutlineWindowProperties
{
public:
    juce::Rectangle<int> getOutlineBounds (juce::Component& c) override { return c.getScreenBounds(); }
    void drawOutline (juce::Graphics& g, int width, int) override
    {
        g.setColour (juce::Colours::white);
        g.fillRect (0, 0, width, 5);
    }
};
}

LookAndFeel::LookAndFeel()
{
    initialiseColours();
}

// The table holds copies of the colours. After a change to the theme this has to run again, or
// widgets that use findColour keep the old ones while direct uses of the getters already show the
// new.
void LookAndFeel::initialiseColours()
{
    const auto text = getTextColour();
    const auto accent = getAccentColour();
    const auto background = getBackgroundColour();
    // The list background and the slider's text box outline have zero alpha, so whatever lies
    // behind them shows through.
    const std::pair<int, juce::Colour> colours[] = {
        { juce::ListBox::textColourId, text },
        { juce::ListBox::outlineColourId, accent },
        { juce::ListBox::backgroundColourId, juce::Colour (0x00ffffff) },
        { juce::Label::textColourId, text },
        { juce::TextButton::textColourOnId, text },
        { juce::TextButton::textColourOffId, text },
        { juce::TextButton::buttonColourId, background },
        { juce::ScrollBar::thumbColourId, accent },
        { juce::ScrollBar::backgroundColourId, background },
        { juce::ResizableWindow::backgroundColourId, background },
        { juce::TextEditor::backgroundColourId, background.brighter (0.4f) },
        { juce::TextEditor::textColourId, text },
        { juce::CaretComponent::caretColourId, accent },
        { juce::PopupMenu::backgroundColourId, background },
        { juce::PopupMenu::highlightedBackgroundColourId, background.brighter (0.75f) },
        { juce::PopupMenu::textColourId, text },
        { juce::PopupMenu::highlightedTextColourId, text },
        { juce::PopupMenu::headerTextColourId, text },
        { juce::Slider::textBoxOutlineColourId, juce::Colour (0x00ffffff) },
        { juce::ProgressBar::backgroundColourId, alternateBackground },
        { juce::ProgressBar::foregroundColourId, accent },
        { juce::DirectoryContentsDisplayComponent::highlightColourId, background.brighter (0.75f) },
        { juce::DirectoryContentsDisplayComponent::textColourId, text },
        { juce::DirectoryContentsDisplayComponent::highlightedTextColourId, text },
        { juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack },
        { juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack },
    };
    for (const auto& [id, colour] : colours)
        setColour (id, colour);
}

juce::Font LookAndFeel::getListFont()
{
    return tessel::gui::familyFont ("Sintony", getListFontHeight() * fontScale);
}

juce::Font LookAndFeel::getBoldListFont()
{
    return juce::Font ("Sintony", "Bold", getListFontHeight() * fontScale);
}

juce::Font LookAndFeel::getHeaderFont()
{
    return tessel::gui::familyFont ("Oswald", getHeaderFontHeight() * fontScale);
}

int LookAndFeel::getRowHeight()
{
    // The same base height and scale as the list font, plus a fifth for spacing: a font height of
    // 20 at scale 1 gives 24 before r is applied.
    return r (getListFontHeight() * 1.2 * fontScale);
}

juce::Font LookAndFeel::getSizedButtonFont (float height)
{
    // The scaled text may never be taller than the button. At height 30 the text takes 24 at scale
    // 1, while scale 1.5 would give 36 and is held at 30.
    return getButtonFont().withHeight (juce::jmin (height, static_cast<float> (r (0.8 * height)) * fontScale));
}

juce::Colour LookAndFeel::rowBaseColour (int row) const
{
    // Compared with 0 rather than 1, so a negative odd row, whose remainder is -1, still counts as
    // odd.
    return (row % 2 != 0) ? getBackgroundColour() : getAlternateBackgroundColour();
}

void LookAndFeel::drawBrowserButtonBackground (juce::Graphics& g, juce::Button& button, bool highlighted, bool down)
{
    // The body is inset by 2 pixels on each side; the clamp keeps a button smaller than 4 pixels
    // from getting a negative size.
    const float w4 = (float) juce::jmax (0, button.getWidth() - 4);
    const float h4 = (float) juce::jmax (0, button.getHeight() - 4);
    const auto base = getAlternateBackgroundColour();

    // Tested before the highlight, because a button under the mouse is usually highlighted while
    // it is pressed and the pressed look has to win.
    if (down)
        g.setColour (base.withBrightness (0.10f));
    else if (highlighted)
        g.setColour (base.withBrightness (0.30f));
    else
        g.setGradientFill (juce::ColourGradient (base.withBrightness (0.22f), 2.0f, 2.0f, scaledChannels (base, 0.714f),
                                                 2.0f, h4 + 2.0f, false));
    g.fillRoundedRectangle (2.0f, 2.0f, w4, h4, getCornerSize());

    g.setColour (getAccentColour());
    // The accent line runs 2 pixels inside the body: on a button 100 wide the body spans 2 to 98
    // and the line's path 4 to 96.
    g.drawRoundedRectangle (4.0f, 4.0f, juce::jmax (0.0f, w4 - 4.0f), juce::jmax (0.0f, h4 - 4.0f), getCornerSize(), 2.0f);
}

void LookAndFeel::drawDraggableButtonBackground (juce::Graphics& g, juce::Slider& button, bool highlighted, bool down)
{
    // The same body as the browser's buttons, for a slider that looks like one.
    juce::TextButton stand;
    // The drawing reads nothing but the button's size, so a temporary button without a parent is
    // enough.
    stand.setSize (button.getWidth(), button.getHeight());
    drawBrowserButtonBackground (g, stand, highlighted, down);
}

// Draws a band behind the text, then the text, then the label's outline. Hiding the text returns
// after the band, so the outline is left out as well.
void LookAndFeel::drawInfoLabel (juce::Graphics& g, juce::Label& label, float backgroundWidth, bool lowerText, bool hideText)
{
    const float w = (float) label.getWidth(), h = (float) label.getHeight();
    g.setColour (getAlternateBackgroundColour().brighter (0.1f));
    // The band takes the middle 70 percent of the height and stops at least 10 pixels short of the
    // label's right edge, however large a width is asked for.
    g.fillRect (0.0f, 0.15f * h, juce::jmax (0.0f, juce::jmin (w - 10.0f, backgroundWidth)), 0.7f * h);

    if (hideText)
        return;

    const auto font = getListFont();
    g.setFont (font);
    g.setColour (label.findColour (juce::Label::textColourId));
    const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());
    const auto text = label.getText();

    if (lowerText)
    {
        // Moves the text down by trimming 15 percent off the top, then allows as many lines as fit
        // in what remains, but at least one. The final 1.0 forbids squeezing the letters together.
        const auto lower = area.withTrimmedTop (r (0.15 * area.getHeight()));
        g.drawFittedText (text, lower, label.getJustificationType(),
                          juce::jmax (1, (int) ((float) lower.getHeight() / font.getHeight())), 1.0f);
    }
    else
    {
        auto shown = text;
        if (font.getStringWidthFloat (text) > w && text.isNotEmpty())
        {
            // Estimates the cut from the average letter width instead of measuring each prefix. A
            // text of 30 letters and 300 pixels in a label of 200 averages 10, so 20 - 3 = 17
            // letters are kept and the dots take the place of three. The lower limits avoid a
            // division by zero and a negative length.
            const float average = font.getStringWidthFloat (text) / (float) text.length();
            const int keep = juce::jmax (0, (int) (w / juce::jmax (1.0f, average)) - 3);
            shown = text.substring (0, keep) + "...";
        }
        g.drawFittedText (shown, area, label.getJustificationType(),
                          juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight())), 1.0f);
    }

    g.setColour (label.findColour (juce::Label::outlineColourId));
    g.drawRect (label.getLocalBounds());
}

void LookAndFeel::drawListRow (int row, juce::Graphics& g, int width, int height, const juce::String& text, bool selected,
                               bool marked)
{
    // The fill starts at -1 and is 2 larger than the row, so it covers one pixel beyond each edge
    // and leaves no seam between rows.
    const int w = juce::jmax (0, width + 2), h = juce::jmax (0, height + 2);
    const auto base = rowBaseColour (row);
    g.setColour (selected ? base.brighter (0.75f) : base);
    g.fillRect (-1, -1, w, h);

    // For a width of 200, w is 202 and the strip 5 wide, from 196 to 201, which is where the
    // widened fill ends.
    const int strip = juce::jmin (w, static_cast<int> (0.025 * w));
    g.setColour (findColour (juce::ScrollBar::backgroundColourId));
    g.fillRect (w - strip - 1, 0, strip, h);

    g.setColour (findColour (juce::ListBox::textColourId));
    g.setFont (getListFont());
    g.drawText (text, r (margin * width), 0, r ((1.0f - margin) * width), height, juce::Justification::centredLeft, true);

    if (marked)
    {
        // The mark is a triangle in the lower right corner, its upright side against the strip.
        // For a row of 200 by 30 its corners are (196, 31), (180, 31) and (196, 15). Limiting the
        // base to half the height keeps it from stretching on wide rows.
        const int rest = w - strip;
        const float across = (float) juce::jmin ((int) (0.1 * rest), (int) (0.5 * h));
        const float up = (float) juce::jmin (h, (int) (0.5 * h));
        const float x = (float) (rest - 1), y = (float) (h - 1);
        juce::Path corner;
        corner.addTriangle (x, y, x - across, y, x, y - up);
        g.setColour (getAccentColour());
        g.fillPath (corner);
    }
}

void LookAndFeel::drawProgramChangeRow (int row, juce::Graphics& g, int width, int height,
                                        const juce::String& assignedPatch, const juce::String& slotName, bool selected)
{
    const int w = juce::jmax (0, width + 2), h = juce::jmax (0, height + 2);
    const auto base = rowBaseColour (row);
    g.setColour (selected ? base.brighter (0.75f) : base);
    g.fillRect (-1, -1, w, h);

    const auto text = findColour (juce::ListBox::textColourId);
    auto nameColour = text;
    // The text "Empty" stands for a slot without a patch and is dimmed. On a selected row, whose
    // background is brighter, it is dimmed twice: a channel of 255 goes to 182 and then 129.
    if (assignedPatch == "Empty")
    {
        nameColour = scaledChannels (nameColour, 0.714f);
        if (selected)
            nameColour = scaledChannels (nameColour, 0.714f);
    }

    const auto font = getListFont();
    g.setFont (font);
    const float slotWidth = std::ceil (font.getStringWidthFloat (slotName));
    g.setColour (nameColour);
    // Keeps 1.2 times the slot name's width free on the right, so a long patch name is shortened
    // before it reaches the slot name. In a very narrow row the width stops at 0.
    g.drawFittedText (assignedPatch, r (margin * width), 0, juce::jmax (0, r ((1.0f - margin) * width - 1.2f * slotWidth)),
                      h, juce::Justification::centredLeft, 1);
    g.setColour (text);
    // Starts one margin in and is two margins narrower than the row, so the right-aligned slot
    // name keeps the same distance from the right edge as the patch name has from the left.
    g.drawText (slotName, r (margin * width), 0, r ((1.0f - 2.0f * margin) * width), height,
                juce::Justification::centredRight, true);
}

void LookAndFeel::drawDropHighlight (juce::Graphics& g, bool on, juce::Rectangle<int> area)
{
    if (! on)
        return;
    // The cast picks the withAlpha overload that takes 0 to 255. 0x40 is about a quarter, so the
    // row stays readable under the tint.
    g.setColour (getAccentColour().withAlpha ((juce::uint8) 0x40));
    g.fillRect (area.expanded (1));
}

// The text has its own width, separate from the row's, so the caller can keep room on the right
// for other things while the body still spans the row.
void LookAndFeel::drawPatchListRow (int row, juce::Graphics& g, int width, int height, int textWidth,
                                    const juce::String& text, bool selected)
{
    const int w = juce::jmax (0, width + 2), h = juce::jmax (0, height + 2);
    const auto base = rowBaseColour (row);
    // The proportion is the share of the row's base colour: even rows start with 30 percent white,
    // odd rows with 10 percent, and both fade to the base towards the lower right.
    const auto light = juce::Colours::white.interpolatedWith (base, (row % 2 == 0) ? 0.7f : 0.9f);
    // Leaves 5 percent of the height free above and below, which shows as a gap between rows. At a
    // width of 400 the body ends at about 391, where the strip begins.
    const juce::Rectangle<float> body (-1.0f, 0.05f * h, 0.975f * w, 0.9f * h);

    g.setGradientFill (juce::ColourGradient (light, 0.0f, 0.0f, base, (float) width, (float) height, false));
    g.fillRoundedRectangle (body, getCornerSize());
    // Selection covers the gradient with plain white, which is why the text below changes to
    // black.
    if (selected)
    {
        g.setColour (juce::Colours::white);
        g.fillRoundedRectangle (body, getCornerSize());
    }

    drawRowStrip (g, findColour (juce::ScrollBar::backgroundColourId), w, h);

    g.setColour (selected ? juce::Colours::black : findColour (juce::ListBox::textColourId));
    g.setFont (getListFont());
    g.drawText (text, r (margin * textWidth), 0, r ((1.0f - margin) * textWidth), height, juce::Justification::centredLeft,
                true);
}

// Draws only a row's text, for callers that paint the background separately. The dark flag gives
// the black that suits a white selected body, and a fifth of the width stays free on the right.
void LookAndFeel::drawPatchRowText (juce::Graphics& g, int width, int height, bool show, bool dark, const juce::String& text)
{
    if (! show)
        return;
    g.setColour (dark ? juce::Colours::black : findColour (juce::ListBox::textColourId));
    g.setFont (getListFont());
    g.drawFittedText (text, r (margin * width), 0, r ((1.0f - margin - 0.2f) * width), height,
                      juce::Justification::centredLeft, 1);
}

void LookAndFeel::drawDirectoryRow (int row, juce::Graphics& g, int width, int height, int textWidth,
                                    const juce::String& text, bool selected, bool missing)
{
    const int w = juce::jmax (0, width + 2), h = juce::jmax (0, height + 2);
    const auto base = rowBaseColour (row);
    g.setColour (selected ? base.brighter (0.75f) : base);
    g.fillRect (-1, -1, w, h);
    drawRowStrip (g, findColour (juce::ScrollBar::backgroundColourId), w, h);

    // An entry flagged as missing is written in red, selected or not.
    g.setColour (missing ? juce::Colour (0xffff0000) : findColour (juce::ListBox::textColourId));
    const auto font = getListFont();
    g.setFont (font);

    // Splits at the first bar, which stays with the value: "Path|/home" gives "Path" and "|/home".
    // Without a bar the whole text is the label and the value is empty.
    const int split = text.indexOfChar ('|');
    const auto label = split < 0 ? text : text.substring (0, split);
    const auto value = split < 0 ? juce::String() : text.substring (split);
    // The indent is 30 pixels, or less in a narrower row, and the text area ends at textWidth or
    // at the row's edge, whichever comes first.
    const int m = juce::jmin (w, 30), rest = juce::jmax (0, juce::jmin (w, textWidth + 1) - m);
    // The label gets its natural width, but at least an eighth and at most all of the room. With w
    // at 402 and textWidth at 400 the room is 371, so the minimum is 46; a label of 60 then leaves
    // 371 - 60 - 20 = 291 for the value. The limit on the gap keeps the value's width from going
    // negative.
    const int labelWidth = juce::jmin (rest, juce::jmax ((int) (0.125 * rest), (int) std::ceil (font.getStringWidthFloat (label))));
    const int gap = juce::jmin (rest - labelWidth, 20);
    g.drawText (label, m - 1, -1, labelWidth, h, juce::Justification::centredLeft, true);
    g.drawText (value, m - 1 + labelWidth + gap, -1, rest - labelWidth - gap, h, juce::Justification::centredLeft, true);
}

void LookAndFeel::drawTextBar (juce::Graphics& g, TextBar& bar, juce::Rectangle<int> area, bool showPlaceholder,
                               const juce::String& placeholder, int count)
{
    g.setColour (findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (area.toFloat(), getCornerSize());

    // Set once for both the placeholder and the counter, so the two share the same
    // half-transparent white.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x80));
    const auto inner = area.reduced (5);
    if (showPlaceholder)
    {
        g.setFont (bar.getFont());
        g.drawText (placeholder, inner, bar.getJustificationType(), true);
    }

    // An empty bar shows no counter; otherwise it reads like "12/64", in the box that
    // getTextBarCountArea gives.
    if (count > 0)
    {
        g.setFont (getListFont().withHeight (textBarCountHeight (bar)));
        g.drawText (juce::String (count) + "/" + juce::String (bar.maxLength), getTextBarCountArea (bar, area),
                    juce::Justification::topLeft, false);
    }
}

float LookAndFeel::textBarCountHeight (const TextBar& bar)
{
    // A quarter of the bar's height, limited by the list font so the counter stays small in tall
    // bars. With a font height of 20, a bar of 40 gives 10 and a bar of 100 gives 15 rather than
    // 25.
    return juce::jmin (0.25f * (float) bar.getHeight(), 0.75f * getListFontHeight());
}

// The box sits in the lower left corner, 5 pixels in from the edges. The limits keep it inside
// that inset area even when the bar is tiny.
juce::Rectangle<int> LookAndFeel::getTextBarCountArea (const TextBar& bar, juce::Rectangle<int> area)
{
    const auto inner = area.reduced (5);
    const int boxWidth = juce::jmin (inner.getWidth(), r (0.25 * inner.getWidth()));
    const int boxHeight = juce::jmin (inner.getHeight(), r (textBarCountHeight (bar)));
    return { inner.getX(), inner.getBottom() - boxHeight, boxWidth, boxHeight };
}

int LookAndFeel::getTextBarCountStrip (const TextBar& bar)
{
    // Measured from the top of the counter box to the bottom of the bar, so it includes the 5
    // pixel inset: a box 10 high in a bar of 40 starts at 25 and gives a strip of 15.
    return bar.getHeight() - getTextBarCountArea (bar, bar.getLocalBounds()).getY();
}

// Draws only the thumb and lays it out for a vertical bar, with thumbStart and thumbSize measured
// along y. One pixel is left free on each side, and the clamps stop a very small thumb from
// getting a negative size.
void LookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int, int width, int, bool, int thumbStart,
                                 int thumbSize, bool isMouseOver, bool)
{
    auto colour = bar.findColour (juce::ScrollBar::thumbColourId);
    if (isMouseOver)
        colour = colour.brighter (0.25f);
    g.setColour (colour);
    g.fillRoundedRectangle ((float) (x + 1), (float) (thumbStart + 1), (float) juce::jmax (0, width - 2),
                            (float) juce::jmax (0, thumbSize - 2), 8.0f);
}

std::unique_ptr<juce::FocusOutline> LookAndFeel::createFocusOutlineForComponent (juce::Component& component)
{
    // The choice hangs on the component's exact name, so renaming a text bar would give it the top
    // line instead of the frame.
    if (component.getName() == "textbar")
        return std::make_unique<juce::FocusOutline> (std::make_unique<TextBarOutline> (getCornerSize()));
    return std::make_unique<juce::FocusOutline> (std::make_unique<TopLineOutline>());
}

void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The colour JUCE passes in is not used; the body is built from the alternate background and
    // accent colours, so all buttons look alike.
    drawBrowserButtonBackground (g, button, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    const float height = (float) buttonHeight;
    // withHeight replaces the header font's own height, so fontScale is applied once here, not
    // twice. The text never gets taller than the button.
    return getHeaderFont().withHeight (juce::jmin (height, (float) r (0.8 * height) * fontScale));
}

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto text = button.getButtonText();
    auto font = getTextButtonFont (button, button.getHeight());
    const int cornerSize = juce::jmin (button.getHeight(), button.getWidth()) / 2;
    // The indent is the smaller of a share of the font height and a value taken from the corner. A
    // button of 100 by 30 has a cornerSize of 15 and a corner term of 2 + 7 = 9; if that is the
    // smaller, 82 pixels remain for the text.
    const int sideIndent = juce::jmin (r (font.getHeight() * 0.6f), 2 + cornerSize / 2);
    const float width = (float) (button.getWidth() - 2 * sideIndent);
    if (width <= 0.0f || text.isEmpty())
        return;

    // Text width grows in proportion to font height, so one scaling is enough: a text of 160
    // pixels in a space of 80 gets half the height.
    if (const float natural = font.getStringWidthFloat (text); natural > width)
        font = font.withHeight (font.getHeight() * width / natural);

    // The capitals' height, measured on the glyph's outline, sets the baseline.
    juce::GlyphArrangement capital;
    // The letter is laid out with its baseline at y = 0, so its outline lies above that, at
    // negative y, and the negated top edge is its height.
    capital.addLineOfText (font, "H", 0.0f, 0.0f);
    juce::Path outline;
    capital.createPath (outline);
    const float capHeight = -outline.getBounds().getY();

    g.setFont (font);
    g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    // Centres the capitals rather than the whole line, which also has room for descenders. With a
    // height of 30 and capitals of 14 the baseline is at 22, leaving 8 pixels above and 8 below.
    const float baseline = 0.5f * ((float) button.getHeight() + capHeight);
    g.drawSingleLineText (text, button.getWidth() / 2, juce::roundToInt (baseline), juce::Justification::horizontallyCentred);
}

void LookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    const auto colour = button.findColour (button.getToggleState() ? juce::TextButton::buttonOnColourId
                                                                    : juce::TextButton::buttonColourId);
    drawButtonBackground (g, button, colour, highlighted, down);
    // The body is drawn in both states; the tick appears only when the button is on.
    if (! button.getToggleState())
        return;

    // Taking a quarter off each side leaves the middle half of the button, and the tick is scaled
    // to fit it without distortion.
    const auto area = button.getLocalBounds().reduced (r (0.25 * button.getWidth()), r (0.25 * button.getHeight()));
    auto tick = getTickShape (0.75f);
    g.setColour (button.findColour (juce::ToggleButton::tickColourId));
    g.fillPath (tick, tick.getTransformToScaleToFit (area.toFloat(), true));
}

void LookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                     bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                                     const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                     const juce::Colour* textColour)
{
    if (isSeparator)
    {
        // A dark line with a light one directly beneath it looks like a groove. In an area 10 high
        // that starts at 0 they lie at 4 and 5.
        const int y = area.getY() + area.getHeight() / 2 - 1;
        g.setColour (juce::Colour (0x33000000));
        g.fillRect (area.getX() + 5, y, area.getWidth() - 10, 1);
        g.setColour (juce::Colour (0x66ffffff));
        g.fillRect (area.getX() + 5, y + 1, area.getWidth() - 10, 1);
        return;
    }

    auto itemArea = area.reduced (1);
    // An inactive item gets no highlight. A highlighted one uses the highlight text colour even
    // when the caller passed a colour of its own.
    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (itemArea);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId));
    }
    // Has to follow the colour choice, because setColour replaces the opacity too. It then applies
    // to the arrow and the text.
    g.setOpacity (isActive ? 1.0f : 0.3f);

    auto font = getPopupMenuFont();
    // Keeps the item at least 1.3 times as high as its text: an item 26 high allows a font height
    // of 20.
    const float maxHeight = (float) itemArea.getHeight() / 1.3f;
    if (font.getHeight() > maxHeight)
        font.setHeight (maxHeight);
    g.setFont (font);

    const auto iconSquare = itemArea.withWidth (juce::jmin (itemArea.getWidth(), itemArea.getHeight()))
                                .reduced (r (itemArea.getHeight() / 2.5))
                                .toFloat();
    // An icon takes precedence, so a ticked item that has one shows no tick dot.
    if (icon != nullptr)
    {
        icon->drawWithin (g, iconSquare, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    else if (isTicked)
    {
        // The saved state brings back the text colour and its opacity, which the arrow and the
        // text still need.
        g.saveState();
        g.setColour (getAccentColour());
        g.fillEllipse (iconSquare);
        g.restoreState();
    }

    // The square on the left is reserved even when it stays empty, so the texts of all items line
    // up.
    auto textArea = itemArea.withTrimmedLeft (juce::jmin (itemArea.getWidth(), itemArea.getHeight())).withTrimmedRight (3);
    if (hasSubMenu)
    {
        const float reserve = 0.6f * font.getHeight();
        const float x = (float) textArea.getRight() - reserve;
        const float cy = (float) textArea.getCentreY();
        juce::Path arrow;
        arrow.addTriangle (x, cy - reserve / 2.0f, x, cy + reserve / 2.0f, x + 0.6f * reserve, cy);
        g.fillPath (arrow);
        // Takes the arrow's room away from the text, so neither the text nor the shortcut runs
        // beneath it. A font height of 20 reserves 12 pixels.
        textArea.removeFromRight ((int) reserve);
    }

    g.drawFittedText (text, textArea, juce::Justification::centredLeft, 1);
    if (shortcutKeyText.isNotEmpty())
    {
        g.setFont (font.withHeight (0.75f * font.getHeight()).withHorizontalScale (0.95f));
        g.drawText (shortcutKeyText, textArea, juce::Justification::centredRight, true);
    }
}

juce::Font LookAndFeel::getPopupMenuFont()
{
    return getListFont();
}

juce::Font LookAndFeel::getLabelFont (juce::Label&)
{
    // A font set on the label itself is not consulted; labels use the list font.
    return getListFont();
}

void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position, float, float,
                                    juce::Slider& slider)
{
    const auto centre = juce::Point<float> ((float) x + (float) width / 2.0f, (float) y + (float) height / 2.0f);
    const float rx = (float) (width / 2 - 12), ry = (float) (height / 2 - 12);
    const float start = juce::degreesToRadians (-135.0f);
    // Angles run clockwise from the top: position 0 gives -135 degrees, 0.5 points straight up and
    // 1 gives 135. The sweep is fixed, so the start and end angles that JUCE passes in are
    // ignored.
    const float valueAngle = juce::degreesToRadians (270.0f * position - 135.0f);
    const auto base = getAlternateBackgroundColour();

    juce::Path track;
    // The final true starts a new sub-path; without it the empty path would first draw a line from
    // the origin to the arc.
    track.addCentredArc (centre.x, centre.y, rx, ry, 0.0f, start, juce::degreesToRadians (135.0f), true);
    g.setColour (base.withBrightness (0.28f));
    g.strokePath (track, juce::PathStrokeType (2.0f));

    juce::Path value;
    value.addCentredArc (centre.x, centre.y, rx, ry, 0.0f, start, valueAngle, true);
    g.setColour (getAccentColour());
    g.strokePath (value, juce::PathStrokeType (2.0f));

    // From here the discs are placed by the slider's own size, while the arcs use the area passed
    // in, so they line up only when that area starts at 0, 0 and fills the slider.
    const float w1 = (float) juce::jmax (0, slider.getWidth() - 40), h1 = (float) juce::jmax (0, slider.getHeight() - 40);
    g.setColour (base.withBrightness (0.18f));
    g.fillEllipse (20.0f, 20.0f, w1, h1);
    g.setColour (juce::Colours::black);
    g.drawEllipse (20.0f, 20.0f, w1, h1, 2.0f);

    const float w2 = juce::jmax (0.0f, w1 - 30.0f), h2 = juce::jmax (0.0f, h1 - 30.0f);
    // The gradient runs straight down the inner disc, from its top at 35 to its bottom, lighter to
    // darker.
    g.setGradientFill (juce::ColourGradient (base.withBrightness (0.28f), 0.0f, 35.0f, base.withBrightness (0.22f), 0.0f,
                                             h2 + 35.0f, false));
    g.fillEllipse (35.0f, 35.0f, w2, h2);
    g.setColour (juce::Colours::black);
    g.drawEllipse (35.0f, 35.0f, w2, h2, 2.0f);

    // Puts the dot midway across the ring between the two discs. In a slider of 120 by 120 the
    // discs have radii of 40 and 25 and the dot's distance is 60 - 27.5 = 32.5.
    const float distance = (float) width / 2.0f - 27.5f;
    const auto dot = centre.getPointOnCircumference (distance, valueAngle);
    g.setColour (getAccentColour());
    g.fillEllipse (dot.x - 4.0f, dot.y - 4.0f, 8.0f, 8.0f);
}
}
