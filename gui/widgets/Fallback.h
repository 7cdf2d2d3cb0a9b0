#pragma once

// What the image-driven controls draw when the skin archive does not supply their image:
// plain vector drawings in the skin's palette, so the instrument stays usable (and
// readable) without its skin.

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessel::gui::fallback
{
const juce::Colour panel (0xff2b2929);
const juce::Colour orange (0xfffe5000);
const juce::Colour text (0xfff8ee9b);

// A value bar: filled from the bottom (vertical) or the left, always at least its edge,
// so the lowest value shows too.
void drawBar (juce::Graphics& g, juce::Rectangle<float> area, float proportion, bool vertical);

// A two-state button: a rounded box with its name, lit when on.
void drawButton (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& name, bool on);

// A two-state button that shows a symbol (an outline fitted into the area it is given),
// lit when on.
void drawSymbolButton (juce::Graphics& g, juce::Rectangle<float> area,
                       const std::function<juce::Path (juce::Rectangle<float>, bool on)>& symbol, bool on);

// A round knob with its value arc.
void drawKnob (juce::Graphics& g, juce::Rectangle<float> area, float proportion);

// `font`, made smaller when the widest of `texts` is wider than `width`, so that it fits.
juce::Font fittedToWidest (juce::Font font, const juce::StringArray& texts, float width);

// A piano key.
void drawKey (juce::Graphics& g, juce::Rectangle<float> area, bool black, bool down);
}
