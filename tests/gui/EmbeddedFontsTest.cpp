// The interface fonts compiled into the program load as typefaces and draw text.

#include "patches/resources/EmbeddedResources.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace res = tessel::resources;

namespace
{
// The identifier finds the resource; family and style are what the loaded typeface must report.
struct EmbeddedFont
{
    const char* identifier;
    const char* family;
    const char* style;
};

// Sintony Bold and Regular come in two formats with equal names, so only the identifier in the
// trace tells which one failed.
const EmbeddedFont fonts[] = {
    { "OswaldBold_ttf", "Oswald", "Bold" },
    { "OswaldRegular_ttf", "Oswald", "Regular" },
    { "OswaldSemiBold_ttf", "Oswald", "SemiBold" },
    { "SintonyBold_otf", "Sintony", "Bold" },
    { "SintonyBold_ttf", "Sintony", "Bold" },
    { "SintonyRegular_otf", "Sintony", "Regular" },
    { "SintonyRegular_ttf", "Sintony", "Regular" },
};

// Returns null for an unknown identifier, so callers can report a missing font instead of crashing
// on it.
juce::Typeface::Ptr load (const char* identifier)
{
    int size = 0;
    const char* data = res::findNamedResource (identifier, size);
    if (data == nullptr)
        return nullptr;
    return juce::Typeface::createSystemTypefaceFor (data, size_t (size));
}

// Draws the text in black on white and counts the pixels that took ink.
int inkedPixels (const juce::Typeface::Ptr& typeface, const juce::String& text, int& inkWidth)
{
    juce::Image image (juce::Image::RGB, 400, 80, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::white);
    g.setColour (juce::Colours::black);
    g.setFont (juce::Font (typeface).withHeight (40.0f));
    // Starts at x = 10 with the baseline at y = 55, which leaves a 40-pixel font room above and
    // below in the 80 rows.
    g.drawSingleLineText (text, 10, 55);

    // The first inked pixel replaces both start values. Without ink the count is 0 and the width
    // comes out as -1 - 400 + 1 = -400, which fails a minimum check too.
    int count = 0, left = image.getWidth(), right = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getBrightness() < 0.5f)
            {
                ++count;
                left = std::min (left, x);
                right = std::max (right, x);
            }
    // Both edge columns count: ink from 12 to 14 is 3 wide.
    inkWidth = right - left + 1;
    return count;
}
}

TEST (EmbeddedFonts, EveryFontLoadsUnderItsFamilyAndStyle)
{
    for (const auto& font : fonts)
    {
        SCOPED_TRACE (font.identifier);
        const auto typeface = load (font.identifier);
        // ASSERT leaves the test here, because the next lines dereference the typeface.
        ASSERT_NE (typeface, nullptr) << "fonts missing? run scripts/setup";
        EXPECT_EQ (typeface->getName(), font.family);
        EXPECT_EQ (typeface->getStyle(), font.style);
    }
}

TEST (EmbeddedFonts, RenderTextIntoAnImage)
{
    int oswaldWidth = 0, sintonyWidth = 0, boldWidth = 0;
    const auto oswald = inkedPixels (load ("OswaldRegular_ttf"), "Zentrova3", oswaldWidth);
    const auto oswaldBold = inkedPixels (load ("OswaldBold_ttf"), "Zentrova3", boldWidth);
    const auto sintony = inkedPixels (load ("SintonyRegular_ttf"), "Zentrova3", sintonyWidth);

    // Text and height are the same for each face, so differences in ink and width come from the
    // fonts alone.
    EXPECT_GT (oswald, 500);
    EXPECT_GT (sintony, 500);
    EXPECT_GT (oswaldBold, oswald);              // heavier strokes
    EXPECT_GT (oswaldWidth, 60);
    EXPECT_GT (sintonyWidth, oswaldWidth);       // Oswald is a condensed face
}
