#pragma once

// Which frame of its strip each product control shows, the knob's macro corona, and the
// texts of the modulation-destination menus: the arithmetic the controls share, kept apart
// from the components so it can be read and checked on its own.

#include <juce_graphics/juce_graphics.h>

namespace tessel::gui::frames
{
constexpr int knobFrames = 127;

// Knob: the position p (0..1), squeezed into stripInset .. 1 - stripInset when the inset is
// not 0, picks frame (int)(126 x p): truncated, so only p = 1 reaches the last frame.
float knobPosition (float proportion, float stripInset);
int knobFrame (float proportion, float stripInset);

// Switch: (int)(normalised x (positions - 1)).
int switchFrame (float normalisedValue, int positions);

// Choice display: the strip's source y, (int)((end - start) x normalised x frameHeight).
int displaySourceY (float rangeStart, float rangeEnd, float normalisedValue, int frameHeight);

// The knob's macro corona: a ring segment from the (adjusted) position to the position plus
// the macros' total amount, clamped to the knob's travel; angles in radians, 0 at twelve
// o'clock, clockwise, from 225 degrees at the start of the travel.
struct Corona
{
    float startAngle, endAngle;
    juce::Point<float> centre;
    float outerRadius, innerRadius;
};
Corona knobCorona (int knobWidth, float position, float totalAmount, int arcInset = 6);
juce::Path coronaPath (const Corona&);

// A modulation amount as the destination menus show it: the parameter's normalised value as
// a percentage of its whole range, -100..+100, rounded to nearest.
int modulationPercent (float normalisedValue);

// A destination menu item: the name, then " (50%)" or " (-12%)" when the amount is not 0.
juce::String destinationItemText (const juce::String& name, int percent);
}
