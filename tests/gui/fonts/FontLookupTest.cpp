// The interface's families resolve by name through the framework's ordinary font path.

#include "gui/fonts/FontLookup.h"
#include "gui/lookandfeel/GlobalLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
// Asks through juce::Font, not through the embedded lookup, so the result depends on which
// look-and-feel currently answers the framework's typeface requests.
juce::Typeface::Ptr resolved (const char* family, const char* style)
{
    juce::Font font (family, 20.0f, juce::Font::plain);
    font.setTypefaceStyle (style);
    return font.getTypefacePtr();
}
}

TEST (FontLookup, FamiliesResolveByNameToTheClosestWeight)
{
    // Never referred to again, but it must exist before the first lookup: constructing it routes
    // the framework's requests to the embedded families.
    tessel::gui::GlobalLookAndFeel lookAndFeel;

    struct Case { const char* family; const char* style; const char* expectedStyle; };
    // Where a family lacks the style, expectedStyle names the substitute: Oswald Italic gives
    // Regular, Sintony SemiBold gives Bold.
    const Case cases[] = {
        { "Oswald", "Regular", "Regular" },
        { "Oswald", "Bold", "Bold" },
        { "Oswald", "SemiBold", "SemiBold" },
        { "Oswald", "Italic", "Regular" },
        { "Sintony", "Regular", "Regular" },
        { "Sintony", "Bold", "Bold" },
        { "Sintony", "SemiBold", "Bold" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.family) + " " + c.style);
        const auto typeface = resolved (c.family, c.style);
        const auto embedded = tessel::gui::findEmbeddedTypeface (c.family, c.expectedStyle);
        ASSERT_NE (embedded, nullptr) << "fonts missing? run scripts/setup";
        EXPECT_EQ (embedded->getName(), c.family);
        EXPECT_EQ (embedded->getStyle(), c.expectedStyle);
        // Compares pointers, so Sintony SemiBold must yield the very object found for Sintony
        // Bold, not an equal copy.
        EXPECT_EQ (resolved (c.family, c.style), embedded);
    }

    EXPECT_EQ (tessel::gui::findEmbeddedTypeface ("No Such Family", "Regular"), nullptr);
    EXPECT_NE (resolved ("No Such Family", "Regular"), nullptr);   // the framework's fallback
}

TEST (FontLookup, SurvivesAFrameworkLookAndFeelBuiltInBetween)
{
    {
        tessel::gui::GlobalLookAndFeel ours;
        EXPECT_EQ (resolved ("Sintony", "Regular"), tessel::gui::findEmbeddedTypeface ("Sintony", "Regular"));
    }
    // A plain framework look-and-feel points the framework's lookup back at its own; the
    // next look-and-feel of ours takes it back and drops what was cached meanwhile.
    juce::LookAndFeel_V4 plain;
    // Without this, the Sintony and Oswald faces cached under our look-and-feel could still
    // answer.
    juce::Typeface::clearTypefaceCache();
    const auto oswaldBold = tessel::gui::findEmbeddedTypeface ("Oswald", "Bold");
    EXPECT_NE (resolved ("Oswald", "Bold"), oswaldBold);

    // The cache is not cleared by hand here. The constructor has to do it, or the Oswald Bold just
    // cached from the plain look-and-feel would come back.
    tessel::gui::GlobalLookAndFeel again;
    EXPECT_EQ (resolved ("Oswald", "Bold"), oswaldBold);
}
