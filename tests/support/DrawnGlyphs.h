#pragma once

// What text a component really draws: paints it with the software renderer through a
// context that also records every glyph (its number in the font and its box on the
// image). Tests read whole captions and their places from it, not from pixels.

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

namespace tessel::test
{
struct DrawnGlyph
{
    int glyph;
    juce::Rectangle<float> box;   // the outline's bounds on the image
    juce::Typeface::Ptr typeface;
    float fontHeight, horizontalScale;
};

class GlyphRecorder : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    void drawGlyph (int glyphNumber, const juce::AffineTransform& transform) override
    {
        const auto font = getFont();
        if (auto typeface = font.getTypefacePtr())
        {
            juce::Path outline;
            typeface->getOutlineForGlyph (glyphNumber, outline);
            const auto placed = juce::AffineTransform::scale (font.getHeight() * font.getHorizontalScale(), font.getHeight())
                                    .followedBy (transform);
            glyphs.push_back ({ glyphNumber, outline.getBoundsTransformed (placed), typeface, font.getHeight(),
                               font.getHorizontalScale() });
        }
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, transform);
    }

    std::vector<DrawnGlyph> glyphs;
};

// The glyphs the component (painted alone, at its own size) draws, in drawing order.
inline std::vector<DrawnGlyph> drawnGlyphs (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, std::max (1, component.getWidth()), std::max (1, component.getHeight()), true,
                       juce::SoftwareImageType());
    GlyphRecorder recorder (image);
    {
        juce::Graphics g (recorder);
        component.paintEntireComponent (g, true);
    }
    return recorder.glyphs;
}

// Where the text's glyphs (without its spaces) next appear one after another among the
// drawn glyphs, from the glyph `from` on: the box around them and the index after the
// last. Nothing when the text is not drawn whole.
struct DrawnText
{
    juce::Rectangle<float> box;
    size_t end;
};

inline std::optional<DrawnText> findText (const std::vector<DrawnGlyph>& drawn, const juce::String& text, size_t from = 0)
{
    const auto letters = text.removeCharacters (" \t\n");
    for (size_t start = from; start < drawn.size(); ++start)
    {
        juce::Array<int> expected;
        juce::Array<float> offsets;
        juce::Font (drawn[start].typeface).getGlyphPositions (letters, expected, offsets);
        if (expected.isEmpty() || start + (size_t) expected.size() > drawn.size())
            continue;
        juce::Rectangle<float> box;
        bool whole = true;
        for (int i = 0; i < expected.size() && whole; ++i)
        {
            whole = drawn[start + (size_t) i].glyph == expected[i];
            box = i == 0 ? drawn[start].box : box.getUnion (drawn[start + (size_t) i].box);
        }
        if (whole)
            return DrawnText { box, start + (size_t) expected.size() };
    }
    return std::nullopt;
}
}
