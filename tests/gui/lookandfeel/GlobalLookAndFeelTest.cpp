// The toolkit's common look-and-feel: its colours, button rims, menu items, progress bar
// and alert boxes, probed in painted pixels, and where an alert's message lines go.

#include "gui/fonts/FontLookup.h"
#include "gui/lookandfeel/GlobalLookAndFeel.h"
#include "tests/support/Pixels.h"

#include <gtest/gtest.h>

using tessel::gui::GlobalLookAndFeel;
using tessel::test::argb;
using tessel::test::drawInto;
using tessel::test::pixel;

namespace
{
constexpr juce::uint32 orange = 0xfffe5000;
constexpr juce::uint32 panel = 0xff1f201f;
}

TEST (GlobalLookAndFeel, ColourTable)
{
    GlobalLookAndFeel lookAndFeel;
    // The three greys are related: 0xff1f201f is the panel colour, and 0xff252625 and 0xff525352
    // are that colour brightened by 0.03 and 0.3, as checked further down.
    const std::pair<int, juce::uint32> expected[] = {
        { juce::ComboBox::backgroundColourId, 0xff1f201f },
        { juce::ComboBox::buttonColourId, 0xff1f201f },
        { juce::ListBox::backgroundColourId, 0xff1f201f },
        { juce::PopupMenu::backgroundColourId, 0xff252625 },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xff525352 },
        { juce::PopupMenu::textColourId, 0xffffffff },
        { juce::PopupMenu::highlightedTextColourId, 0xffffffff },
        { juce::PopupMenu::headerTextColourId, 0xffffffff },
        { juce::TextButton::textColourOnId, 0xffffffff },
        { juce::TextButton::textColourOffId, 0xffffffff },
        { juce::TextButton::buttonColourId, 0xff252625 },
        { juce::ScrollBar::thumbColourId, 0xfffe5000 },
        { juce::ProgressBar::backgroundColourId, 0xff1f201f },
        { juce::ProgressBar::foregroundColourId, 0xfffe5000 },
    };
    for (const auto& [id, colour] : expected)
        EXPECT_EQ (argb (lookAndFeel.findColour (id)), argb (colour)) << "colour id 0x" << std::hex << id;

    EXPECT_EQ (argb (lookAndFeel.backgroundColour), argb (0xff2b2929));
    // The background colour must also sit in the colour scheme, because the framework's own V4
    // drawing reads its colours from there.
    EXPECT_EQ (argb (lookAndFeel.getCurrentColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::widgetBackground)),
               argb (0xff2b2929));

    // The derived shades are the framework's own brighten, darken and brightness rules.
    const juce::Colour base (panel);
    // Brightening divides each channel's distance from 255 by 1 + amount and drops the fraction:
    // for red, 255 - 224 / 1.03 = 37.5 gives 37, or 0x25.
    EXPECT_EQ (argb (base.brighter (0.03f)), argb (0xff252625));
    EXPECT_EQ (argb (base.brighter (0.3f)), argb (0xff525352));
    // Darkening divides each channel by 1.4: 31 gives 22.1 and 32 gives 22.9, both cut to 22
    // (0x16), so the slight green tint disappears.
    EXPECT_EQ (argb (base.darker (0.4f)), argb (0xff161616));
    // Hue and saturation stay while the largest channel, green, moves to 0.2 * 255 = 51 (0x33);
    // red and blue follow in proportion.
    EXPECT_EQ (argb (base.withBrightness (0.2f)), argb (0xff313331));
    EXPECT_EQ (argb (base.withBrightness (0.1f)), argb (0xff191a19));
}

TEST (GlobalLookAndFeel, FontsAreRequestedByFamily)
{
    GlobalLookAndFeel lookAndFeel;
    juce::TextButton button;
    juce::ComboBox box;
    juce::Label label;
    // Sizes are set before the table is built, because its initialisers already request the fonts.
    box.setSize (100, 30);
    label.setSize (100, 40);

    struct Case { juce::Font font; const char* family; float height; };
    // The button height of 36 gives a font of 18, the box's 30 is used in full and the label's 40
    // gives 16. The menu font keeps the framework's default height and changes only the family.
    const Case cases[] = {
        { lookAndFeel.getTextButtonFont (button, 36), "Oswald", 18.0f },
        { lookAndFeel.getComboBoxFont (box), "Oswald", 30.0f },
        { lookAndFeel.getLabelFont (label), "Oswald", 16.0f },
        { lookAndFeel.getPopupMenuFont(), "Sintony", juce::Font().getHeight() },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (c.font.getTypefaceName(), c.family);
        EXPECT_FLOAT_EQ (c.font.getHeight(), c.height);
        EXPECT_FALSE (c.font.isBold());
    }
}

// The rim is max (4, 0.02 w) / 2 pixels of orange around a face whose shade shows the state.
TEST (GlobalLookAndFeel, ButtonRimAndFaceInEachState)
{
    GlobalLookAndFeel lookAndFeel;
    struct State { bool highlighted, down; juce::uint32 face; };
    // The faces are the panel colour darkened by 0.4 at rest, at brightness 0.2 when highlighted
    // and at 0.1 when down. Down wins over highlighted, so the last two rows share a face.
    const State states[] = { { false, false, 0xff161616 }, { true, false, 0xff313331 },
                             { false, true, 0xff191a19 }, { true, true, 0xff191a19 } };

    for (const int width : { 100, 400 })
    {
        // The two widths lie on either side of the minimum of 4: 100 / 50 = 2 is raised to 4,
        // while 400 / 50 = 8 is used as it is.
        const int rim = std::max (4, width / 50) / 2;   // 2 at 100 pixels, 4 at 400
        juce::TextButton button;
        button.setSize (width, 40);
        for (const auto& state : states)
        {
            SCOPED_TRACE (juce::String (width) + (state.highlighted ? " highlighted" : "") + (state.down ? " down" : ""));
            const auto image = drawInto (width, 40, [&] (juce::Graphics& g) {
                // Red is passed as the button's own colour and appears in no expected pixel: the
                // face comes from the state alone.
                lookAndFeel.drawButtonBackground (g, button, juce::Colours::red, state.highlighted, state.down);
            });
            // The probes sit on both sides of the inner edge: rim - 1 is the last orange column
            // and rim the first of the face. At the right and bottom, width - rim and 40 - rim are
            // the first orange ones again.
            EXPECT_EQ (pixel (image, rim - 1, 20), argb (orange));
            EXPECT_EQ (pixel (image, rim, 20), argb (state.face));
            EXPECT_EQ (pixel (image, width / 2, rim - 1), argb (orange));
            EXPECT_EQ (pixel (image, width / 2, 40 - rim), argb (orange));
            EXPECT_EQ (pixel (image, width / 2, 20), argb (state.face));
            EXPECT_EQ (pixel (image, width - rim, 20), argb (orange));
            EXPECT_LT (image.getPixelAt (0, 0).getAlpha(), 255);   // rounded corner
        }
    }
}

TEST (GlobalLookAndFeel, TextEditorHasAThinOrangeEdge)
{
    GlobalLookAndFeel lookAndFeel;
    juce::TextEditor editor;
    editor.setSize (400, 40);   // edge 0.005 w = 2 pixels
    const auto image = drawInto (400, 40, [&] (juce::Graphics& g) { lookAndFeel.fillTextEditorBackground (g, 400, 40, editor); });
    EXPECT_EQ (pixel (image, 1, 20), argb (orange));
    // Columns 0 and 1 are the edge, so 2 is the first of the face, which has the shade of a button
    // at rest.
    EXPECT_EQ (pixel (image, 2, 20), argb (0xff161616));
    EXPECT_EQ (pixel (image, 200, 20), argb (0xff161616));
}

TEST (GlobalLookAndFeel, MenuItems)
{
    GlobalLookAndFeel lookAndFeel;
    const juce::Rectangle<int> area (0, 0, 200, 30);
    // Draws one row that is neither a separator nor a submenu, on an image that starts
    // transparent, so an alpha of 0 in the probes means nothing was painted there.
    const auto item = [&] (bool active, bool highlighted, bool ticked) {
        return drawInto (200, 30, [&] (juce::Graphics& g) {
            lookAndFeel.drawPopupMenuItem (g, area, false, active, highlighted, ticked, false, "Item", {}, nullptr, nullptr);
        });
    };

    // Icon box: the left 28-pixel square of the row, inset by round (28 / 2.5) = 11.
    const auto ticked = item (true, false, true);
    // The row is first reduced by one pixel, so the mark starts at 1 + 11 = 12 and is 28 - 2 * 11
    // = 6 pixels wide, ending at 17. Columns 11 and 18 below are the first ones outside it.
    for (const auto& [x, y] : { std::pair { 12, 12 }, { 12, 17 }, { 17, 12 }, { 17, 17 }, { 14, 14 } })
        EXPECT_EQ (pixel (ticked, x, y), argb (orange)) << x << "," << y;   // a full square, not a tick
    EXPECT_EQ (pixel (ticked, 11, 14).value >> 24, 0u);
    EXPECT_EQ (pixel (ticked, 18, 14).value >> 24, 0u);

    const auto highlighted = item (true, true, true);
    // The highlight fills the row less one pixel on every side, from (1, 1) to (198, 28); the
    // corner at (0, 0) stays unpainted.
    EXPECT_EQ (pixel (highlighted, 1, 1), argb (0xff525352));
    EXPECT_EQ (pixel (highlighted, 198, 28), argb (0xff525352));
    EXPECT_EQ (pixel (highlighted, 0, 0).value >> 24, 0u);
    EXPECT_EQ (pixel (highlighted, 14, 14), argb (orange));

    const auto inactive = item (false, false, true);
    // With nothing painted beneath, the alpha is the opacity itself: 0.3 * 255 = 76.5, hence 77
    // with one step of tolerance.
    EXPECT_NEAR (int (inactive.getPixelAt (14, 14).getAlpha()), 77, 1);   // shapes at 0.3 opacity

    // Separator: the row at height / 2 - 1 is dark, the one below light, 5 pixels in from each end.
    const auto separator = drawInto (200, 12, [&] (juce::Graphics& g) {
        lookAndFeel.drawPopupMenuItem (g, { 0, 0, 200, 12 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
    });
    // At a height of 12 the dark row is 12 / 2 - 1 = 5 and the light one 6. Column 4 and row 4,
    // probed next, lie just outside the lines.
    EXPECT_EQ (pixel (separator, 100, 5), argb (0x33000000));
    EXPECT_EQ (pixel (separator, 100, 6), argb (0x66ffffff));
    EXPECT_EQ (pixel (separator, 4, 5).value, 0u);
    EXPECT_EQ (pixel (separator, 100, 4).value, 0u);
}

TEST (GlobalLookAndFeel, ProgressBarIsARoundedOrangeBar)
{
    GlobalLookAndFeel lookAndFeel;
    double progress = 0.5;
    // The bar keeps a reference to progress, so the variable has to outlive it.
    juce::ProgressBar bar (progress);
    bar.setLookAndFeel (&lookAndFeel);
    bar.setPercentageDisplay (false);
    bar.setSize (400, 40);   // margin 0.05 h = 2

    const auto image = drawInto (400, 40, [&] (juce::Graphics& g) { lookAndFeel.drawProgressBar (g, bar, 400, 40, 0.5, {}); });
    EXPECT_EQ (pixel (image, 100, 20), argb (orange));   // filled up to 0.5 w - 2 m
    // The fill ends at 0.5 * 400 - 2 * 2 = 196, which makes 195 its last column.
    EXPECT_EQ (pixel (image, 195, 20), argb (orange));
    EXPECT_EQ (pixel (image, 300, 20), argb (panel));    // the rest is background
    EXPECT_EQ (pixel (image, 300, 0), argb (panel));     // the outline: m thick, centred m in
    EXPECT_EQ (pixel (image, 300, 1), argb (orange));
    EXPECT_EQ (pixel (image, 300, 2), argb (orange));
    EXPECT_EQ (pixel (image, 300, 3), argb (panel));
    EXPECT_EQ (pixel (image, 0, 0).value >> 24, 0u);     // corners rounded by half the height

    // A square bar is left to the framework's circular drawing: no rounded bar behind it.
    bar.setSize (40, 40);
    const auto square = drawInto (40, 40, [&] (juce::Graphics& g) { lookAndFeel.drawProgressBar (g, bar, 40, 40, 0.5, {}); });
    EXPECT_NE (pixel (square, 20, 20), argb (panel));
    bar.setLookAndFeel (nullptr);
}

namespace
{
// Records the areas the variants hand to drawTextPair.
struct RecordingLookAndFeel : GlobalLookAndFeel
{
    // The title and text-box variants end in this virtual call, so overriding it catches their
    // areas without painting. Each call overwrites layout, so check it before the next one.
    void drawTextPair (juce::Graphics&, juce::Rectangle<int> bounds, juce::String, juce::String,
                       juce::Rectangle<int> titleArea, juce::Rectangle<int> messageArea) override
    {
        layout = layoutTextPair (bounds, titleArea, messageArea);
    }
    TextPairLayout layout {};
};
}

TEST (GlobalLookAndFeel, AlertTextBands)
{
    const juce::Rectangle<int> box (0, 0, 400, 200);

    const auto plain = GlobalLookAndFeel::layoutTextPair (box, {}, {});
    // Across the box, the title takes the middle half, 100 to 300, and the message the middle 60%,
    // 80 to 320.
    EXPECT_EQ (plain.titleArea, juce::Rectangle<int> (100, 10, 200, 30));     // 5%..20% of the height
    EXPECT_EQ (plain.messageArea, juce::Rectangle<int> (80, 60, 240, 70));    // 30%..65%
    EXPECT_FLOAT_EQ (plain.titleFontHeight, 0.12f * 200);
    EXPECT_FLOAT_EQ (plain.messageFontHeight, 0.075f * 200);

    // An area below one pixel in either direction takes the default; offsets follow the box.
    const auto moved = GlobalLookAndFeel::layoutTextPair ({ 10, 20, 400, 200 }, { 5, 5, 0, 40 }, { 5, 5, 40, 0 });
    EXPECT_EQ (moved.titleArea, juce::Rectangle<int> (110, 30, 200, 30));
    EXPECT_EQ (moved.messageArea, juce::Rectangle<int> (90, 80, 240, 70));

    RecordingLookAndFeel recorder;
    juce::Image image (juce::Image::ARGB, 1, 1, true);
    juce::Graphics g (image);

    recorder.drawTextPairWithLargeTitle (g, box, "Title", "Message");
    EXPECT_EQ (recorder.layout.titleArea, juce::Rectangle<int> (100, 10, 200, 80));
    EXPECT_EQ (recorder.layout.messageArea, juce::Rectangle<int> (80, 110, 240, 70));   // 55%..90%
    EXPECT_FLOAT_EQ (recorder.layout.titleFontHeight, 0.32f * 200);
    // The message band is 70 high here as in the plain layout, yet its font is 40 instead of 15,
    // so the band's height alone does not decide the font.
    EXPECT_FLOAT_EQ (recorder.layout.messageFontHeight, 0.2f * 200);

    recorder.drawTextPairForTextbox (g, box, "Title", "Message");
    EXPECT_EQ (recorder.layout.titleArea, juce::Rectangle<int> (100, 10, 200, 30));
    EXPECT_EQ (recorder.layout.messageArea, juce::Rectangle<int> (80, 60, 240, 40));    // 30%..50%

    // Ties round to even: 0.05 * 250 = 12.5 gives 12, 0.15 * 250 = 37.5 gives 38.
    const auto odd = GlobalLookAndFeel::layoutTextPair ({ 0, 0, 250, 250 }, {}, {});
    // The left edge is a tie as well: 0.25 * 250 = 62.5 gives 62.
    EXPECT_EQ (odd.titleArea, juce::Rectangle<int> (62, 12, 125, 38));
}

// A message keeps to its band while it fits, then grows into the room between the logo
// and title and the buttons with a smaller font, and is at last cut in the middle, its
// last paragraph kept; a message area given (the text-box alert's) is never left.
TEST (GlobalLookAndFeel, AlertMessagesStayInTheirBox)
{
    const juce::Rectangle<int> box (0, 0, 1300, 459);   // an editor's alert
    // For this box the message band is 161 high with a font of about 34.4, and the title ends at y
    // = 92.
    const auto bands = GlobalLookAndFeel::layoutTextPair (box, {}, {});
    const int buttonsTop = 367;                          // 80% of the height
    // The text-box variant's message band for this box: 20% to 80% across and 30% to 50% down.
    const juce::Rectangle<int> textboxArea (260, 138, 780, 92);

    juce::StringArray lines;
    // Forty lines cannot fit even at the smallest font allowed, 0.75 * 34.4 = 25.8: they need over
    // 1000 pixels, and only 367 - 92 = 275 lie between title and buttons.
    for (int i = 1; i <= 40; ++i)
        lines.add ("Line " + juce::String (i) + " of a message that lists what went wrong");

    struct Case
    {
        const char* what;
        juce::String message;
        juce::Rectangle<int> given;
        bool inBand, cut;
        juce::String last;
    };
    // Six lines and an ending need about 7 * 34.4 = 241 pixels, too many for the band's 161 but
    // within the 275 available, so that message grows uncut. The single paragraph has no separate
    // ending to keep, so its last is empty and that check is skipped.
    const Case cases[] = {
        { "short", "One line.", {}, true, false, "One line." },
        { "longer", lines.joinIntoString ("\n", 0, 6) + "\nThe end.", {}, false, false, "The end." },
        { "too long", lines.joinIntoString ("\n") + "\nThe end.", {}, false, true, "The end." },
        { "too long, one paragraph", lines.joinIntoString (" "), {}, false, true, {} },
        { "too long for the given area", lines.joinIntoString ("\n") + "\nThe end.", textboxArea, false, true, "The end." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto layout = GlobalLookAndFeel::layoutMessage (box, c.message, {}, c.given);
        // Compares two truth values, so a row with inBand false requires an area that differs from
        // the default band.
        EXPECT_EQ (layout.area == bands.messageArea, c.inBand) << layout.area.toString();
        EXPECT_EQ (layout.cut, c.cut);
        EXPECT_GE (layout.fontHeight, 0.75f * bands.messageFontHeight);
        if (c.last.isNotEmpty())
        {
            EXPECT_EQ (layout.lines[layout.lines.size() - 1], c.last);
        }
        // The added line break lets a \"...\" at the very end of the text count too, not only one
        // followed by more lines.
        const bool saysCut = (layout.lines.joinIntoString ("\n") + "\n").contains ("...\n");
        EXPECT_EQ (saysCut, c.cut) << "a cut message ends its first part with \"...\"";

        const auto within = c.given.isEmpty() ? juce::Rectangle<int> (0, bands.titleArea.getBottom(), 1300, buttonsTop - bands.titleArea.getBottom())
                                              : c.given;
        // Must be the family and height the layout was made for, since the measured widths depend
        // on both.
        const auto font = tessel::gui::familyFont ("Sintony", layout.fontHeight);
        for (int i = 0; i < layout.lines.size(); ++i)
        {
            const auto area = layout.getLineArea (i);
            // Line areas are fractional while the limits are whole pixels, hence the half pixel of
            // slack.
            EXPECT_TRUE (within.toFloat().expanded (0.5f).contains (area)) << i << ": " << area.toString();
            EXPECT_LE (font.getStringWidthFloat (layout.lines[i]), area.getWidth()) << layout.lines[i];
        }
    }
}

TEST (GlobalLookAndFeel, AlertBoxFaceLogoAndOutline)
{
    GlobalLookAndFeel lookAndFeel;
    const auto image = drawInto (400, 200, [&] (juce::Graphics& g) {
        // No title or message is passed, so the white counted below can only come from the logo.
        lookAndFeel.drawTextPair (g, { 0, 0, 400, 200 }, {}, {}, {}, {});
    });
    EXPECT_EQ (pixel (image, 0, 100), argb (orange));
    EXPECT_EQ (pixel (image, 1, 100), argb (orange));
    EXPECT_EQ (pixel (image, 2, 100), argb (panel));
    EXPECT_EQ (pixel (image, 399, 100), argb (orange));
    EXPECT_EQ (pixel (image, 200, 190), argb (panel));

    // The logo: 40 high and 100 wide at (15, 15), white letters on the panel face.
    int bright = 0, outside = 0;
    // The loops skip the 2-pixel outline because its orange has a brightness of 254 / 255 and
    // would be counted as white.
    for (int y = 2; y < 198; ++y)
        for (int x = 2; x < 398; ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.9f)
                (x >= 15 && x < 115 && y >= 15 && y < 55 ? bright : outside)++;
    EXPECT_GT (bright, 200);
    EXPECT_EQ (outside, 0);
}
