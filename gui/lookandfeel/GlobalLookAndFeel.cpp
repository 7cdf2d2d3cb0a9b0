/*
 * Gives the framework's widgets the program's colours, fonts and shapes, and draws the boxes that
 * show a title above a message. The constructor sets up font lookup and the colour table; the draw
 * methods then mix palette values with the colours registered there. The boxes share one path:
 * layoutTextPair settles the areas and font heights, layoutMessage breaks the message into lines,
 * and drawTextPair paints both. The two variants of drawTextPair only pass it other areas. Most
 * sizes are fractions of the component's own size, so the drawing scales with it.
 */
#include "gui/lookandfeel/GlobalLookAndFeel.h"

#include "gui/fonts/FontLookup.h"
#include "gui/lookandfeel/MenuWindowRepaint.h"
#include "gui/lookandfeel/MessageLines.h"
#include "gui/lookandfeel/Palette.h"
#include "gui/lookandfeel/PopupMenuItemPainter.h"
#include "gui/skin/DecodedImageCache.h"
#include "gui/widgets/FocusCaret.h"
#include "patches/resources/EmbeddedResources.h"

#include <cmath>

namespace tessel::gui
{
juce::CaretComponent* GlobalLookAndFeel::createCaretComponent (juce::Component* keyFocusOwner)
{
    // The framework takes ownership of the returned caret.
    return new FocusCaret (keyFocusOwner);
}

void GlobalLookAndFeel::preparePopupMenuWindow (juce::Component& menuWindow)
{
    LookAndFeel_V4::preparePopupMenuWindow (menuWindow);
    repaintBehindWhenClosed (menuWindow);
}

GlobalLookAndFeel::GlobalLookAndFeel() : backgroundColour (palette::background)
{
    // Has to run after the base class constructor, which is done by the time this body starts.
    installFontLookup();
    // Changes the scheme entry alone. Widget colours already registered from the scheme keep their
    // values, which is why the table below sets them by id.
    getCurrentColourScheme().setUIColour (ColourScheme::widgetBackground, backgroundColour);

    const std::pair<int, juce::uint32> colours[] = {
        { juce::ComboBox::backgroundColourId, palette::panel },
        { juce::ComboBox::buttonColourId, palette::panel },
        { juce::ListBox::backgroundColourId, palette::panel },
        { juce::PopupMenu::backgroundColourId, palette::panelBrighter3 },
        { juce::PopupMenu::highlightedBackgroundColourId, palette::panelBrighter30 },
        { juce::PopupMenu::textColourId, palette::white },
        { juce::PopupMenu::highlightedTextColourId, palette::white },
        { juce::PopupMenu::headerTextColourId, palette::white },
        { juce::TextButton::textColourOnId, palette::white },
        { juce::TextButton::textColourOffId, palette::white },
        { juce::TextButton::buttonColourId, palette::panelBrighter3 },
        { juce::ScrollBar::thumbColourId, palette::accent },
        { juce::ProgressBar::backgroundColourId, palette::panel },
        { juce::ProgressBar::foregroundColourId, palette::accent },
    };
    for (const auto& [id, argb] : colours)
        setColour (id, juce::Colour (argb));
}

void GlobalLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                              bool highlighted, bool down)
{
    const auto w = float (button.getWidth()), h = float (button.getHeight());
    // The frame is half of t. A button 300 wide has t = 6, so the accent shows 3 pixels wide
    // around the face; up to a width of 200, t stays at 4 and the frame at 2.
    const float t = std::max (4.0f, 0.02f * w);

    g.setColour (juce::Colour (palette::accent));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, t / 2.0f);

    // Pressed takes precedence over highlighted, since a pressed button is usually under the
    // pointer as well.
    const auto face = down ? palette::panelBrightness10 : highlighted ? palette::panelBrightness20 : palette::panelDarker40;
    g.setColour (juce::Colour (face));
    g.fillRoundedRectangle (t / 2.0f, t / 2.0f, w - t, h - t, t);
}

juce::Font GlobalLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return familyFont ("Oswald", float (buttonHeight) * 0.5f);
}

void GlobalLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    const auto w = float (width), h = float (height);
    g.setColour (juce::Colour (palette::accent));
    g.fillRoundedRectangle (0.0f, 0.0f, float (editor.getWidth()), float (editor.getHeight()), 0.005f * w);
    g.setColour (juce::Colour (palette::panelDarker40));
    // The inset comes from the width on all four sides, so the frame is even however flat the
    // editor is. A width of 200 gives an inset of 1 and a corner of 2.
    g.fillRoundedRectangle (0.005f * w, 0.005f * w, w - 0.01f * w, h - 0.01f * w, 0.01f * w);
}

void GlobalLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                           bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                           const juce::String& text, const juce::String& shortcutKeyText,
                                           const juce::Drawable* icon, const juce::Colour* textColour)
{
    // Built on the first item drawn and shared by all later ones.
    static const PopupMenuItemStyle style { PopupMenuItemStyle::Tick::square, juce::Colour (palette::accent), true,
                                            PopupMenuItemStyle::TextColour::menuText };
    paintPopupMenuItem (g, *this, style,
                        { area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text, shortcutKeyText,
                          icon, textColour });
}

juce::Font GlobalLookAndFeel::getPopupMenuFont()
{
    // A default font is made just to read its height, so menus keep the framework's text size in
    // another family.
    return familyFont ("Sintony", juce::Font().getHeight());
}

juce::Font GlobalLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    return familyFont ("Oswald", float (box.getHeight()));
}

juce::Font GlobalLookAndFeel::getLabelFont (juce::Label& label)
{
    return familyFont ("Oswald", float (label.getHeight()) * 0.4f);
}

void GlobalLookAndFeel::drawResizableWindowBorder (juce::Graphics& g, int, int, const juce::BorderSize<int>&,
                                                   juce::ResizableWindow&)
{
    // Fills the whole clip region, so the border and window sizes are not needed.
    g.setColour (backgroundColour);
    g.fillAll();
}

void GlobalLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                                         double progress, const juce::String& textToShow)
{
    // A square bar is left to the framework's own drawing; the rounded shape below is meant for
    // long bars.
    if (width == height)
    {
        LookAndFeel_V4::drawProgressBar (g, bar, width, height, progress, textToShow);
        return;
    }

    const auto cw = float (bar.getWidth()), ch = float (bar.getHeight());
    // Margin and stroke both follow the height: a bar 20 high has m = 1 and a corner of 10.
    const float m = 0.05f * float (height);
    const float corner = ch * 0.5f;
    const auto foreground = bar.findColour (juce::ProgressBar::foregroundColourId);

    g.setColour (bar.findColour (juce::ProgressBar::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, cw, ch, corner);

    g.setColour (foreground);
    g.drawRoundedRectangle (m, m, std::max (0.0f, cw - 2.0f * m), std::max (0.0f, ch - 2.0f * m), corner, m);

    {
        // The fill is clipped to the bar's outline so that a short fill cannot stick out of the
        // rounded end. The block restores the clip before the text is drawn.
        juce::Graphics::ScopedSaveState saved (g);
        juce::Path outline;
        outline.addRoundedRectangle (0.0f, 0.0f, cw, ch, corner);
        g.reduceClipRegion (outline);
        // A bar 200 by 20 at 0.5 gets a fill 0.5 * 200 - 2 = 98 wide. Near zero, or with a
        // negative progress, the width would drop below 0 and is held there; beyond 1, the clip
        // cuts the excess.
        g.fillRoundedRectangle (m, m, std::max (0.0f, float (progress) * cw - 2.0f * m),
                                std::max (0.0f, ch - 2.0f * m), corner);
    }

    if (textToShow.isNotEmpty())
    {
        g.setColour (juce::Colour (palette::white));
        g.setFont (familyFont ("Sintony", 0.6f * float (height)));
        g.drawText (textToShow, 0, 0, width, height, juce::Justification::centred, false);
    }
}

// Paints from back to front: panel, logo, frame, title, message. An area of less than one pixel in
// either direction counts as not given and gets a default from layoutTextPair.
void GlobalLookAndFeel::drawTextPair (juce::Graphics& g, juce::Rectangle<int> bounds, juce::String title,
                                      juce::String message, juce::Rectangle<int> titleArea,
                                      juce::Rectangle<int> messageArea)
{
    const int x = bounds.getX(), y = bounds.getY(), h = bounds.getHeight();

    g.setColour (juce::Colour (palette::panel));
    g.fillRect (bounds);

    int size = 0;
    // Without the logo the box is drawn all the same. The height test below also protects the
    // division.
    if (const char* data = tessel::resources::findNamedResource ("TSlogowhiteorangedot_png", size); data != nullptr)
    {
        const auto logo = tessel::DecodedImageCache::fromMemory (data, size);
        if (logo.isValid() && logo.getHeight() > 0)
        {
            const float logoHeight = 0.2f * float (h);
            const float logoWidth = logoHeight * 1.25f * float (logo.getWidth() / logo.getHeight());
            g.drawImage (logo, { float (x + 15), float (y + 15), logoWidth, logoHeight },
                         juce::RectanglePlacement::stretchToFit);
        }
    }

    g.setColour (juce::Colour (palette::accent));
    g.drawRect (bounds, 2);

    // drawTextPair takes the title's place and size from here; layoutMessage makes the same call
    // with the same areas, so the two always agree.
    const auto layout = layoutTextPair (bounds, titleArea, messageArea);
    g.setColour (juce::Colour (palette::white));
    g.setFont (familyFont ("Oswald", layout.titleFontHeight));
    // Limited to one line: a title that is too wide is squeezed or shortened instead of wrapping.
    g.drawFittedText (title, layout.titleArea, juce::Justification::centred, 1);

    // One line at a time, each in its own band: a line still too wide is drawn narrower or
    // cut short, never outside the box.
    const auto lines = layoutMessage (bounds, message, titleArea, messageArea);
    const auto messageFont = familyFont ("Sintony", lines.fontHeight);
    for (int i = 0; i < lines.lines.size(); ++i)
    {
        const auto area = lines.getLineArea (i);
        juce::GlyphArrangement glyphs;
        glyphs.addFittedText (messageFont, lines.lines[i], area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                              juce::Justification::centred, 1);
        glyphs.draw (g);
    }
}

MessageLayout GlobalLookAndFeel::layoutMessage (juce::Rectangle<int> bounds, const juce::String& message,
                                                juce::Rectangle<int> titleArea, juce::Rectangle<int> messageArea)
{
    const auto layout = layoutTextPair (bounds, titleArea, messageArea);
    const auto font = familyFont ("Sintony", layout.messageFontHeight);
    // An area set by the caller is passed for both rectangles, so no space outside it is offered
    // to the text.
    if (messageArea.getWidth() >= 1 && messageArea.getHeight() >= 1)
        return tessel::gui::layoutMessage (message, font, layout.messageArea, layout.messageArea);

    // Below the logo (15 pixels in, a fifth of the height) and the title band, above the
    // buttons (from 80% of the height), with a small gap to each.
    const int x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    // A box of 400 by 200 at the origin gives a gap of 4, a top of 15 + 40 + 4 = 59 and a bottom
    // of 160 - 4 = 156. The room is then 336 wide, from x 32, and 97 high.
    const int gap = roundHalfEven (0.02 * h);
    const int top = y + 15 + static_cast<int> (std::ceil (0.2 * h)) + gap;
    const int bottom = y + roundHalfEven (0.8 * h) - gap;
    // In a very low box the bottom can lie above the top: a height of 20 gives 16 and 19. The
    // height is then held at 0.
    const juce::Rectangle<int> room (x + roundHalfEven (0.08 * w), top, w - 2 * roundHalfEven (0.08 * w),
                                     juce::jmax (0, bottom - top));
    // The union makes sure that the room contains the default message area even when the box is
    // too low for the limits above.
    return tessel::gui::layoutMessage (message, font, layout.messageArea, room.getUnion (layout.messageArea));
}

// Fills in the areas that were not given and derives both font heights from the title area. A box
// of 400 by 200 at the origin gets a title area of 200 by 30 at (100, 10), a message area of 240
// by 70 at (80, 60), and font heights of 24 and 15.
GlobalLookAndFeel::TextPairLayout GlobalLookAndFeel::layoutTextPair (juce::Rectangle<int> bounds,
                                                                     juce::Rectangle<int> titleArea,
                                                                     juce::Rectangle<int> messageArea)
{
    const int x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    const auto isEmpty = [] (juce::Rectangle<int> r) { return r.getWidth() < 1 || r.getHeight() < 1; };
    if (isEmpty (titleArea))
        titleArea = { x + roundHalfEven (0.25 * w), y + roundHalfEven (0.05 * h), roundHalfEven (0.5 * w),
                      roundHalfEven (0.15 * h) };
    if (isEmpty (messageArea))
        messageArea = { x + roundHalfEven (0.2 * w), y + roundHalfEven (0.3 * h), roundHalfEven (0.6 * w),
                        roundHalfEven (0.35 * h) };
    // The message font also follows the title's height, so a caller who enlarges the title
    // enlarges the message with it.
    return { titleArea, messageArea, 0.8f * float (titleArea.getHeight()), 0.5f * float (titleArea.getHeight()) };
}

void GlobalLookAndFeel::drawTextPairForTextbox (juce::Graphics& g, juce::Rectangle<int> bounds, juce::String title,
                                                juce::String message)
{
    const int x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    // The empty title area selects the default one. The message gets 20% of the height instead of
    // 35%, so it ends at half the height: in a box 200 high it runs from 60 to 100.
    drawTextPair (g, bounds, std::move (title), std::move (message), {},
                  { x + roundHalfEven (0.2 * w), y + roundHalfEven (0.3 * h), roundHalfEven (0.6 * w),
                    roundHalfEven (0.2 * h) });
}

void GlobalLookAndFeel::drawTextPairWithLargeTitle (juce::Graphics& g, juce::Rectangle<int> bounds,
                                                    juce::String title, juce::String message)
{
    const int x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    // The title takes 40% of the height and the message starts lower to clear it. In a box 200
    // high the title runs from 10 to 90 and the message from 110 to 180, with font heights of 64
    // and 40.
    drawTextPair (g, bounds, std::move (title), std::move (message),
                  { x + roundHalfEven (0.25 * w), y + roundHalfEven (0.05 * h), roundHalfEven (0.5 * w),
                    roundHalfEven (0.4 * h) },
                  { x + roundHalfEven (0.2 * w), y + roundHalfEven (0.55 * h), roundHalfEven (0.6 * w),
                    roundHalfEven (0.35 * h) });
}
}
