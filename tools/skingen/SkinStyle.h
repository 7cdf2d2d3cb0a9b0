#pragma once

// The skin's one theme: palette, typefaces and the drawing pieces every entry is made of
// (panels, LED screens, knob bodies, lit buttons). Everything here is deterministic: the
// same build draws the same pixels.

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace tessel::skin
{
namespace colours
{
    const juce::Colour panel (0xff2b2929);
    const juce::Colour deep (0xff1f201f);
    const juce::Colour orange (0xfffe5000);
    const juce::Colour cyan (0xff48f0ef);
    const juce::Colour label (0xffe9e2d7);
    const juce::Colour dimLabel (0xff9d958b);
    const juce::Colour outline (0xff4a4545);
    const juce::Colour screen (0xff120c09);
    const juce::Colour unlit (0xff5a2a14);
}

// The embedded typefaces, loaded from the program's own resource data.
juce::Font oswald (float height, bool bold = false);
juce::Font oswaldSemiBold (float height);
juce::Font sintony (float height, bool bold = false);

// Captions are drawn for the smallest size the editor opens at: the editor starts at 1560
// pixels wide over the 2600-pixel design, so capitals that should be 7.5 pixels tall there
// (7 or more once smoothed onto the pixel grid) need 12.5 design pixels. Every caption of
// the skin is at least this tall.
constexpr float startSizeScale = 1560.0f / 2600.0f;
constexpr float captionCapHeight = 7.5f / startSizeScale;

// The font height at which the embedded typeface's capitals are capHeight tall.
float oswaldHeightForCaps (float capHeight, bool bold = false);

// The height of caption text: capitals of captionCapHeight.
inline float captionHeight (bool bold = false) { return oswaldHeightForCaps (captionCapHeight, bold); }

// Lets go of the loaded typefaces (before the framework shuts down).
void releaseFonts();

// A vertical film strip of frameCount frames of w x h, each drawn by paintFrame(g, index).
juce::Image verticalStrip (int w, int h, int frameCount, const std::function<void (juce::Graphics&, int)>& paintFrame);

// Text as a path, centred in the area, shrunk horizontally when wider than the area.
juce::Path textPath (const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
                     juce::Justification justification = juce::Justification::centred);

// Glowing LED text (a soft halo under the filled glyphs).
void drawGlowText (juce::Graphics& g, const juce::String& text, const juce::Font& font,
                   juce::Rectangle<float> area, juce::Colour colour, float glow = 1.0f,
                   juce::Justification justification = juce::Justification::centred);

// A glowing stroke of a path (symbols on the LED screens).
void drawGlowStroke (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float thickness);

// The bezel and dark glass of an LED screen filling the area; returns the glass area.
juce::Rectangle<float> drawScreen (juce::Graphics& g, juce::Rectangle<float> area, float corner = 6.0f);

// A raised rounded button face, lit or not.
void drawButtonFace (juce::Graphics& g, juce::Rectangle<float> area, bool pressed, float corner = 4.0f);

// A round LED lamp.
void drawLamp (juce::Graphics& g, juce::Point<float> centre, float radius, bool lit, juce::Colour colour = colours::orange);

// Engraved label text (a dark shadow under pale text).
void drawLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float height,
                juce::Colour colour = colours::label, juce::Justification justification = juce::Justification::centred);

// A knob body (shaded cap and skirt) with its indicator at the given angle (radians,
// 0 at twelve o'clock, clockwise), centred at c with the given radius.
void drawKnobBody (juce::Graphics& g, juce::Point<float> c, float radius, float angle);

// Value track and arc around a knob: from the start angle to the value's angle.
void drawValueArc (juce::Graphics& g, juce::Point<float> c, float radius, float thickness, float startAngle,
                   float endAngle, float valueAngle);

// A point on a circle, angle 0 at twelve o'clock, clockwise.
juce::Point<float> onCircle (juce::Point<float> c, float radius, float angle);
}
