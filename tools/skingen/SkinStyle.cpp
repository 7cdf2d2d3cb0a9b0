/*
 * Supplies the shared look of the skin: fonts from embedded data, film strips, and the text,
 * screen, button, lamp and knob pieces that images are composed of. Fonts are loaded on first use
 * into one map that lives until releaseFonts empties it. Each drawing function paints straight
 * into the caller's graphics context from back to front, with shadows and glows before the shapes
 * that cover them. Text goes through textPath first, so glyphs are filled as outlines and can cast
 * a glow like any other shape. Colours and gradients are left set on the context, so a caller sets
 * its own before drawing more.
 */
#include "SkinStyle.h"

#include "patches/resources/EmbeddedResources.h"

#include <cstdlib>
#include <iostream>
#include <map>

namespace tessel::skin
{
namespace
{
    // A missing font ends the whole program with exit code 1, so no image gets drawn with a
    // substitute typeface.
    juce::Typeface::Ptr loadTypeface (const char* identifier)
    {
        int size = 0;
        const char* data = tessel::resources::findNamedResource (identifier, size);
        if (data == nullptr || size <= 0)
        {
            std::cerr << "skingen: the font resource " << identifier << " is missing (run scripts/setup)" << std::endl;
            std::exit (1);
        }
        return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
    }

    // The map sits inside a function so that it is built on first use, and so that typeface and
    // releaseFonts share the same one.
    std::map<std::string, juce::Typeface::Ptr>& loadedTypefaces()
    {
        static std::map<std::string, juce::Typeface::Ptr> loaded;
        return loaded;
    }

    // The reference points into the map. It stays valid while other typefaces are added, but not
    // after releaseFonts clears the map.
    const juce::Typeface::Ptr& typeface (const char* identifier)
    {
        // Indexing inserts a null entry for a new identifier, and the null test then triggers the
        // load, so later calls reuse the same typeface.
        auto& slot = loadedTypefaces()[identifier];
        if (slot == nullptr)
            slot = loadTypeface (identifier);
        return slot;
    }
}

void releaseFonts()
{
    // Fonts made earlier hold their own reference to a typeface, so they must be gone too before
    // it is really freed. Asking for a font after this loads it again.
    loadedTypefaces().clear();
}

juce::Font oswald (float height, bool bold)
{
    return juce::Font (typeface (bold ? "OswaldBold_ttf" : "OswaldRegular_ttf")).withHeight (height);
}

juce::Font oswaldSemiBold (float height)
{
    return juce::Font (typeface ("OswaldSemiBold_ttf")).withHeight (height);
}

juce::Font sintony (float height, bool bold)
{
    return juce::Font (typeface (bold ? "SintonyBold_ttf" : "SintonyRegular_ttf")).withHeight (height);
}

// Glyph outlines scale in proportion to the font height, so one measurement per weight is enough.
// If the H came out 80 tall at the probe height of 100, the share would be 0.8, and capitals of
// 12.5 would need a height of 15.625.
float oswaldHeightForCaps (float capHeight, bool bold)
{
    // The capitals' share of the font height, measured once on the glyph outlines.
    static const auto capsPerHeight = [] (bool b) {
        constexpr float probe = 100.0f;
        juce::GlyphArrangement glyphs;
        // H is flat at top and bottom, so the bounds of its outline give the capital height
        // without the overshoot of round letters.
        glyphs.addLineOfText (oswald (probe, b), "H", 0.0f, 0.0f);
        juce::Path outline;
        glyphs.createPath (outline);
        return outline.getBounds().getHeight() / probe;
    };
    // Both weights are measured on the first call, whichever is asked for, so that call loads both
    // typefaces.
    static const float regular = capsPerHeight (false), heavy = capsPerHeight (true);
    return capHeight / (bold ? heavy : regular);
}

juce::Image verticalStrip (int w, int h, int frameCount, const std::function<void (juce::Graphics&, int)>& paintFrame)
{
    // Cleared to transparent at the start, so whatever a frame leaves unpainted stays see-through.
    juce::Image strip (juce::Image::ARGB, w, h * frameCount, true);
    juce::Graphics g (strip);
    for (int i = 0; i < frameCount; ++i)
    {
        // Restores clip and origin after each frame. Otherwise the offsets would add up and the
        // clips would shrink to nothing.
        juce::Graphics::ScopedSaveState state (g);
        // The clip is set before the origin moves, while coordinates still refer to the whole
        // strip. It keeps a frame's glow or shadow from spilling into its neighbours. Afterwards
        // paintFrame draws as if its frame began at 0, 0.
        g.reduceClipRegion (0, i * h, w, h);
        g.setOrigin (0, i * h);
        paintFrame (g, i);
    }
    return strip;
}

juce::Path textPath (const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
                     juce::Justification justification)
{
    juce::GlyphArrangement glyphs;
    // One line at most, squeezed to no less than 60% of its normal width.
    glyphs.addFittedText (font, text, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                          justification, 1, 0.6f);
    juce::Path path;
    glyphs.createPath (path);
    return path;
}

void drawGlowText (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
                   juce::Colour colour, float glow, juce::Justification justification)
{
    const auto path = textPath (text, font, area, justification);
    // The glow strength scales only the halo's opacity; its radius follows the font height, so a
    // 26-pixel font gets round(9.1) + 1 = 10. A glow of zero skips the shadow altogether.
    if (glow > 0.0f)
        juce::DropShadow (colour.withAlpha (0.55f * glow), juce::roundToInt (font.getHeight() * 0.35f) + 1, {})
            .drawForPath (g, path);
    g.setColour (colour);
    g.fillPath (path);
}

void drawGlowStroke (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float thickness)
{
    // The shadow is cast by a filled shape, so the line is first turned into its own outline. The
    // same outline is then filled, which keeps halo and stroke aligned.
    juce::Path stroked;
    juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (stroked, path);
    juce::DropShadow (colour.withAlpha (0.5f), juce::roundToInt (thickness * 2.5f) + 1, {}).drawForPath (g, stroked);
    g.setColour (colour);
    g.fillPath (stroked);
}

juce::Rectangle<float> drawScreen (juce::Graphics& g, juce::Rectangle<float> area, float corner)
{
    // Bezel: a dark frame lit from above.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3a3737), area.getX(), area.getY(),
                                             juce::Colour (0xff0c0c0c), area.getX(), area.getBottom(), false));
    g.fillRoundedRectangle (area, corner);

    // The layers nest: each inset comes with a smaller corner radius so that the curves stay
    // roughly parallel. A corner of 6 gives 4 and then 3.
    const auto glass = area.reduced (3.0f);
    g.setColour (juce::Colour (0xff060505));
    g.fillRoundedRectangle (glass, corner - 2.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1d130e), glass.getCentreX(), glass.getY(),
                                             colours::screen, glass.getCentreX(), glass.getBottom(), false));
    g.fillRoundedRectangle (glass.reduced (1.0f), corner - 3.0f);

    // Faint LED-matrix lines.
    g.setColour (juce::Colours::black.withAlpha (0.18f));
    // One-pixel dark lines two pixels apart, kept clear of the rounded edge at top and bottom.
    for (float y = glass.getY() + 2.0f; y < glass.getBottom() - 1.0f; y += 2.0f)
        g.fillRect (glass.getX() + 2.0f, y, glass.getWidth() - 4.0f, 1.0f);

    // Four pixels in from the area on each side: a 399 x 75 screen leaves 391 x 67 to draw on.
    return glass.reduced (1.0f);
}

void drawButtonFace (juce::Graphics& g, juce::Rectangle<float> area, bool pressed, float corner)
{
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillRoundedRectangle (area, corner);
    // A raised face stops short of the bottom to show a dark lip, and a pressed one moves down
    // over it. In an area 30 high, the raised face spans 1 to 28 and the pressed one 2 to 30.
    const auto face = area.reduced (1.0f).withTrimmedBottom (pressed ? 0.0f : 1.0f).translated (0.0f, pressed ? 1.0f : 0.0f);
    const auto top = pressed ? juce::Colour (0xff34302f) : juce::Colour (0xff4d4848);
    const auto bottom = pressed ? juce::Colour (0xff242121) : juce::Colour (0xff2a2727);
    g.setGradientFill (juce::ColourGradient (top, face.getX(), face.getY(), bottom, face.getX(), face.getBottom(), false));
    g.fillRoundedRectangle (face, corner - 1.0f);
    g.setColour (juce::Colours::white.withAlpha (pressed ? 0.05f : 0.12f));
    g.drawHorizontalLine (juce::roundToInt (face.getY()) + 1, face.getX() + corner, face.getRight() - corner);
}

void drawLamp (juce::Graphics& g, juce::Point<float> centre, float radius, bool lit, juce::Colour colour)
{
    const auto bounds = juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre);
    // The halo goes down first, so the dark rim and the lamp cover its middle and only the spill
    // around them shows.
    if (lit)
        juce::DropShadow (colour.withAlpha (0.8f), juce::roundToInt (radius * 1.8f), {})
            .drawForPath (g, [&] { juce::Path p; p.addEllipse (bounds); return p; }());
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.fillEllipse (bounds.expanded (1.0f));
    const auto core = lit ? colour.brighter (0.4f) : colour.darker (2.2f);
    const auto edge = lit ? colour : colour.darker (3.5f);
    g.setGradientFill (juce::ColourGradient (core, centre.x - radius * 0.3f, centre.y - radius * 0.3f,
                                             edge, centre.x + radius, centre.y + radius, true));
    g.fillEllipse (bounds);
    g.setColour (juce::Colours::white.withAlpha (lit ? 0.55f : 0.18f));
    g.fillEllipse (centre.x - radius * 0.5f, centre.y - radius * 0.6f, radius * 0.6f, radius * 0.45f);
}

void drawLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float height,
                juce::Colour colour, juce::Justification justification)
{
    const auto font = oswald (height);
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.fillPath (textPath (text, font, area.translated (0.0f, 1.5f), justification));
    g.setColour (colour);
    g.fillPath (textPath (text, font, area, justification));
}

juce::Point<float> onCircle (juce::Point<float> c, float radius, float angle)
{
    // Sine drives x and cosine y, with y subtracted because it grows downwards. Angle 0 gives the
    // point straight above c, and a quarter turn the point to its right.
    return { c.x + radius * std::sin (angle), c.y - radius * std::cos (angle) };
}

void drawKnobBody (juce::Graphics& g, juce::Point<float> c, float radius, float angle)
{
    const auto disc = [] (juce::Point<float> centre, float r) {
        return juce::Rectangle<float> (r * 2.0f, r * 2.0f).withCentre (centre);
    };

    // Shadow on the panel, lit from the top left.
    juce::Path shadow;
    // The shadow's disc is offset down and to the right, so it shows past the skirt on the side
    // away from the light.
    shadow.addEllipse (disc (c.translated (radius * 0.12f, radius * 0.22f), radius));
    juce::DropShadow (juce::Colours::black.withAlpha (0.85f), juce::roundToInt (radius * 0.45f), {}).drawForPath (g, shadow);

    // Skirt: a dark ring with fine knurling.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff4a4646), c.x - radius, c.y - radius,
                                             juce::Colour (0xff0f0f0f), c.x + radius, c.y + radius, false));
    g.fillEllipse (disc (c, radius));
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    for (int i = 0; i < 48; ++i)
    {
        // Adding the knob's angle makes the knurling turn with the indicator, while the shading
        // stays fixed like real light. The 48 lines lie 7.5 degrees apart.
        const float a = juce::MathConstants<float>::twoPi * (float) i / 48.0f + angle;
        g.drawLine ({ onCircle (c, radius * 0.80f, a), onCircle (c, radius * 0.98f, a) }, 0.8f);
    }

    // Cap: brushed, slightly domed.
    const float capRadius = radius * 0.74f;
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff5f5a59), c.x - capRadius * 0.6f, c.y - capRadius * 0.8f,
                                             juce::Colour (0xff222020), c.x + capRadius * 0.5f, c.y + capRadius, true));
    g.fillEllipse (disc (c, capRadius));
    g.setColour (juce::Colours::white.withAlpha (0.10f));
    g.drawEllipse (disc (c, capRadius - 0.5f), 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawEllipse (disc (c, capRadius + 0.5f), 1.0f);

    // Indicator: a pale line from near the centre to the skirt.
    juce::Path line;
    line.startNewSubPath (onCircle (c, radius * 0.28f, angle));
    line.lineTo (onCircle (c, radius * 0.92f, angle));
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    // The dark stroke is wider than the pale one drawn over it, which leaves a thin border. At
    // radius 40 they are 7.4 and 4.8 wide, so 1.3 pixels show on each side.
    g.strokePath (line, juce::PathStrokeType (radius * 0.16f + 1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (colours::label);
    g.strokePath (line, juce::PathStrokeType (radius * 0.12f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void drawValueArc (juce::Graphics& g, juce::Point<float> c, float radius, float thickness, float startAngle,
                   float endAngle, float valueAngle)
{
    const juce::PathStrokeType stroke (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::butt);
    juce::Path track;
    track.addCentredArc (c.x, c.y, radius, radius, 0.0f, startAngle, endAngle, true);
    g.setColour (juce::Colour (0xff0c0b0b));
    // Wider than the value arc by 0.75 pixels on each side, so the dark track still frames the arc
    // when it is full.
    g.strokePath (track, juce::PathStrokeType (thickness + 1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));

    // At the start angle there is no arc to draw, so only the dark track shows. The arc's end
    // isn't limited to endAngle here; callers pass a valueAngle within the range.
    if (valueAngle > startAngle + 0.001f)
    {
        juce::Path arc;
        arc.addCentredArc (c.x, c.y, radius, radius, 0.0f, startAngle, valueAngle, true);
        juce::Path stroked;
        stroke.createStrokedPath (stroked, arc);
        juce::DropShadow (colours::orange.withAlpha (0.45f), juce::roundToInt (thickness * 1.5f), {}).drawForPath (g, stroked);
        g.setColour (colours::orange);
        g.fillPath (stroked);
    }
}
}
