#pragma once

// The symbols of the front panel's small icon buttons, as outlines fitted into an area:
// the skin generator strokes them into the skin's button images, and the buttons stroke
// them themselves when the skin archive cannot supply those images.

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>

namespace tessel::gui::symbols
{
inline juce::Rectangle<float> squareIn (juce::Rectangle<float> a)
{
    const auto side = std::min (a.getWidth(), a.getHeight());
    return a.withSizeKeepingCentre (side, side);
}

// A quaver: the delay follows the tempo.
inline juce::Path note (juce::Rectangle<float> a)
{
    juce::Path p;
    const float headW = a.getWidth() * 0.55f, headH = headW * 0.7f;
    const juce::Rectangle<float> head (a.getX(), a.getBottom() - headH, headW, headH);
    p.addEllipse (head);
    p.startNewSubPath (head.getRight() - 0.5f, head.getCentreY());
    p.lineTo (head.getRight() - 0.5f, a.getY());
    p.quadraticTo (a.getRight(), a.getY() + a.getHeight() * 0.2f, a.getRight() - 1.0f, a.getY() + a.getHeight() * 0.45f);
    return p;
}

// Two crossing arrows: left feeds right and right feeds left.
inline juce::Path cross (juce::Rectangle<float> a)
{
    juce::Path p;
    const auto s = squareIn (a);
    p.startNewSubPath (s.getTopLeft());
    p.lineTo (s.getBottomRight());
    p.startNewSubPath (s.getTopRight());
    p.lineTo (s.getBottomLeft());
    const float k = s.getWidth() * 0.35f;
    p.startNewSubPath (s.getRight() - k, s.getBottom());
    p.lineTo (s.getBottomRight());
    p.lineTo (s.getRight(), s.getBottom() - k);
    p.startNewSubPath (s.getX() + k, s.getBottom());
    p.lineTo (s.getBottomLeft());
    p.lineTo (s.getX(), s.getBottom() - k);
    return p;
}

// Two chain links.
inline juce::Path link (juce::Rectangle<float> a)
{
    juce::Path p;
    const float w = a.getWidth() * 0.7f, h = a.getHeight() * 0.42f;
    p.addRoundedRectangle (a.getX(), a.getY(), w, h, h * 0.45f);
    p.addRoundedRectangle (a.getRight() - w, a.getBottom() - h, w, h, h * 0.45f);
    p.startNewSubPath (a.getCentreX(), a.getY() + h * 0.6f);
    p.lineTo (a.getCentreX(), a.getBottom() - h * 0.6f);
    return p;
}

// An arrow turning back to the start.
inline juce::Path retrigger (juce::Rectangle<float> a)
{
    juce::Path p;
    const auto s = squareIn (a);
    const float r = s.getWidth() * 0.45f;
    p.addCentredArc (s.getCentreX(), s.getCentreY(), r, r, 0.0f, 0.5f, 5.4f, true);
    const auto tip = juce::Point<float> (s.getCentreX() + r * std::sin (5.4f), s.getCentreY() - r * std::cos (5.4f));
    p.startNewSubPath (tip.translated (-4.0f, -1.0f));
    p.lineTo (tip);
    p.lineTo (tip.translated (0.5f, 4.0f));
    return p;
}

// A padlock, its shackle open to the right when unlocked.
inline juce::Path padlock (juce::Rectangle<float> a, bool closed)
{
    juce::Path p;
    const auto body = a.withTrimmedTop (a.getHeight() * 0.45f);
    p.addRoundedRectangle (body, 2.0f);
    const float r = body.getWidth() * 0.3f;
    const float cx = body.getCentreX() + (closed ? 0.0f : r * 1.2f);
    p.startNewSubPath (cx - r, body.getY());
    p.lineTo (cx - r, a.getY() + r);
    p.addCentredArc (cx, a.getY() + r, r, r, 0.0f, -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi);
    p.lineTo (cx + r, closed ? body.getY() : a.getY() + r * 1.6f);
    return p;
}

// A round lamp.
inline juce::Path lamp (juce::Rectangle<float> a)
{
    juce::Path p;
    p.addEllipse (squareIn (a).reduced (squareIn (a).getWidth() * 0.15f));
    return p;
}
}
