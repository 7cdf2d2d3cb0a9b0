// The save form as the table editor shows it: the name and notes fields draw the whole
// text, descenders included, once the editor has built its pages and timelines.

#include "tests/support/Pixels.h"
#include "tests/tableeditor/TableEditorTestSupport.h"

using namespace tessel::test;

namespace
{
// The lowest row above the character count where the field is drawn in anything but its
// background colour (-1 when nothing is), away from the rounded corners.
int lowestInkRow (tessel::upb::TextBar& bar, const juce::String& text)
{
    bar.setText (text, true);
    TableEditorOnInstrument::settle();
    const auto image = paintComponent (bar);
    const auto background = bar.findColour (juce::TextEditor::backgroundColourId);
    const int textBottom = bar.getHeight() - bar.getBorder().getBottom();
    for (int y = textBottom - 1; y >= 0; --y)
        for (int x = 10; x < image.getWidth() - 10; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (std::abs (c.getBrightness() - background.getBrightness()) > 0.15f)
                return y;
        }
    return -1;
}

TEST_F (TableEditorOnInstrument, TheSaveFormDrawsDescendersInBothFields)
{
    editor().saveButton.triggerClick();
    settle();
    ASSERT_TRUE (editor().saveMenu.isVisible());

    for (auto* bar : { &editor().saveMenu.nameBar, &editor().saveMenu.notesBar })
    {
        const auto font = bar->getFont();
        EXPECT_GT (font.getDescent(), 0.1f * font.getHeight()) << "the field's font lost its own metrics";

        const int flat = lowestInkRow (*bar, "Home ace");
        const int descending = lowestInkRow (*bar, "Gypsy jpq");
        ASSERT_GT (flat, 0);
        // "g", "y", "j", "p" and "q" reach well below the baseline, not cut at it.
        EXPECT_GE (descending - flat, (int) (0.1f * font.getHeight())) << flat << " " << descending;
    }
}
}
