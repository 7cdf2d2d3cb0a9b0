// Knob and wheel film strips: 127 frames each, frame i showing position i / 126.

#include "KnobSkin.h"
#include "SkinEntries.h"
#include "SkinStyle.h"

namespace tessel::skin
{
namespace
{
    // Draws the film strips for the front-panel knob, the macro pointer laid over it and the two
    // thumb wheels. addKnobsAndWheels hands verticalStrip a frame size and a callback, and the
    // callback turns its frame number into a proportion from 0 to 1. For knobs and pointer angleOf
    // maps that proportion to an angle, so both agree in every frame; wheels map it to a rotation
    // of their own. The frame count given to the strip must also be stored in the entry, because
    // readers divide the image height by it.
    constexpr float startAngle = 1.25f * juce::MathConstants<float>::pi;   // seven o'clock
    constexpr float endAngle = 2.75f * juce::MathConstants<float>::pi;     // five o'clock

    // Maps 0 to 1.25 pi, 0.5 to 2 pi (straight up) and 1 to 2.75 pi. The end angle is deliberately
    // left above 2 pi: written as 0.75 pi it would turn the sweep backwards. The proportion is not
    // clamped.
    float angleOf (float proportion) { return startAngle + (endAngle - startAngle) * proportion; }

    // The macro pointer: a cyan indicator and rim over the knob, for knobs driven by a macro.
    void drawMacroPointer (juce::Graphics& g, juce::Point<float> c, float radius, float proportion)
    {
        const auto angle = angleOf (proportion);
        juce::Path line;
        line.startNewSubPath (onCircle (c, radius * 0.28f, angle));
        line.lineTo (onCircle (c, radius * 0.92f, angle));
        drawGlowStroke (g, line, colours::cyan, radius * 0.13f);
        juce::Path rim;
        rim.addEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (c));
        drawGlowStroke (g, rim, colours::cyan.withAlpha (0.8f), 1.2f);
    }

    // A thumb wheel in its slot, turned by the position; bend wheels mark their centre.
    juce::Image wheelStrip (bool bend)
    {
        constexpr int w = 79, h = 224;
        return verticalStrip (w, h, knobFrames, [bend] (juce::Graphics& g, int frame) {
            // Dividing by 126 rather than 127 makes the last frame reach exactly 1 and puts the
            // centre position, 0.5, on frame 63.
            const float p = (float) frame / (float) (knobFrames - 1);
            const juce::Rectangle<float> slot (4.0f, 2.0f, (float) w - 8.0f, (float) h - 4.0f);

            // The slot: a recess in the panel.
            g.setColour (juce::Colour (0xff0b0b0b));
            g.fillRoundedRectangle (slot, 8.0f);
            g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.9f), slot.getX(), slot.getY(),
                                                     juce::Colours::transparentBlack, slot.getX(), slot.getY() + 18.0f, false));
            g.fillRoundedRectangle (slot, 8.0f);
            g.setColour (colours::outline);
            g.drawRoundedRectangle (slot, 8.0f, 1.2f);

            // The wheel: a cylinder seen from the front, ridges every 9 degrees.
            const auto wheel = slot.reduced (11.0f, 6.0f);
            // The slot is 220 high and the wheel 208, which gives a radius of 104 and a centre at
            // y 112.
            const float cy = wheel.getCentreY(), radius = wheel.getHeight() * 0.5f;
            // The full travel is 100 degrees, from -50 at frame 0 through 0 at frame 63 to +50 at
            // frame 126.
            const float rotation = (p - 0.5f) * juce::degreesToRadians (100.0f);
            juce::ColourGradient shade (juce::Colour (0xff101010), wheel.getX(), wheel.getY(),
                                        juce::Colour (0xff101010), wheel.getX(), wheel.getBottom(), false);
            shade.addColour (0.5, juce::Colour (0xff3f3b3b));
            g.setGradientFill (shade);
            g.fillRoundedRectangle (wheel, 5.0f);

            // The ridges span 270 degrees either way, far more than the visible half turn, so no
            // gap opens at the edges when the wheel is rotated by 50 degrees.
            for (int k = -30; k <= 30; ++k)
            {
                const float theta = rotation + juce::degreesToRadians (9.0f * (float) k);
                // Ridges within about 3 degrees of the edge, or round the back, are dropped; there
                // the cosine nears zero or turns negative and would give a useless height and
                // alpha.
                if (std::abs (theta) >= juce::MathConstants<float>::halfPi * 0.97f)
                    continue;
                const float y = cy + radius * std::sin (theta);
                // The cosine foreshortens a ridge: the dark line is 2 pixels high and strongest at
                // the middle, and 1 pixel high at half the strength 60 degrees away.
                const float depth = std::cos (theta);
                g.setColour (juce::Colours::black.withAlpha (0.55f * depth));
                g.fillRect (wheel.getX() + 2.0f, y - 1.0f * depth, wheel.getWidth() - 4.0f, 2.0f * depth);
                g.setColour (juce::Colours::white.withAlpha (0.10f * depth));
                g.fillRect (wheel.getX() + 2.0f, y + 1.0f * depth, wheel.getWidth() - 4.0f, 1.0f * depth);
            }

            // The marker stripe turns with the wheel.
            if (std::abs (rotation) < juce::MathConstants<float>::halfPi)
            {
                const float y = cy + radius * std::sin (-rotation);
                const float depth = std::cos (rotation);
                const auto colour = bend ? colours::label : colours::orange;
                // At either end of the travel the stripe lies about 80 pixels from the centre (104
                // x sin 50) and is about 3.9 pixels high instead of 6.
                const juce::Rectangle<float> marker (wheel.getX() + 3.0f, y - 3.0f * depth, wheel.getWidth() - 6.0f, 6.0f * depth);
                juce::Path path;
                path.addRoundedRectangle (marker, 1.5f);
                juce::DropShadow (colour.withAlpha (0.5f), 5, {}).drawForPath (g, path);
                g.setColour (colour);
                g.fillPath (path);
            }

            // Glass-like highlight along the top of the cylinder and the slot's rim.
            g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.0f), wheel.getX(), wheel.getY(),
                                                     juce::Colours::white.withAlpha (0.10f), wheel.getX(), cy - radius * 0.3f, false));
            g.fillRoundedRectangle (wheel.withHeight (radius * 0.8f), 5.0f);
            // The centre marks sit in the slot beside the wheel, on the same spot in every frame,
            // so the stripe lines up with them at frame 63.
            if (bend)
            {
                g.setColour (colours::dimLabel);
                g.fillRect (slot.getX() + 1.0f, slot.getCentreY() - 1.0f, 5.0f, 2.0f);
                g.fillRect (slot.getRight() - 6.0f, slot.getCentreY() - 1.0f, 5.0f, 2.0f);
            }
        });
    }
}

// Arc and body receive the same angle, which keeps the arc's end and the indicator together. The
// body is drawn second and so lies on top where they meet.
void drawKnobFrame (juce::Graphics& g, juce::Point<float> centre, float bodyRadius, float arcRadius, float arcThickness,
                    float proportion)
{
    drawValueArc (g, centre, arcRadius, arcThickness, startAngle, endAngle, angleOf (proportion));
    drawKnobBody (g, centre, bodyRadius, angleOf (proportion));
}

void addKnobsAndWheels (Entries& entries)
{
    // Front-panel knob: 90 x 103 (the knob area), knob centred 33 below the top, where the
    // knob draws its macro corona (radii 22 to 27).
    const juce::Point<float> centre (45.0f, 33.0f);
    // The arc's radius of 24.5 is the middle of the corona's 22 to 27, and the body's 19 leaves a
    // gap inside it.
    entries.push_back ({ "3D/knobs/zentrova3_knob_v4.png",
                         verticalStrip (90, 103, knobFrames, [centre] (juce::Graphics& g, int frame) {
                             drawKnobFrame (g, centre, 19.0f, 24.5f, 3.5f, (float) frame / (float) (knobFrames - 1));
                         }),
                         knobFrames });
    // Cell size, centre and radius repeat those of the knob strip, so that a pointer frame fits
    // over the knob frame of the same number.
    entries.push_back ({ "3D/knobs/knob_pointer.png",
                         verticalStrip (90, 103, knobFrames, [centre] (juce::Graphics& g, int frame) {
                             drawMacroPointer (g, centre, 19.0f, (float) frame / (float) (knobFrames - 1));
                         }),
                         knobFrames });

    entries.push_back ({ "3D/wheels/zentrova3_wheel_bend.png", wheelStrip (true), knobFrames });
    entries.push_back ({ "3D/wheels/zentrova3_wheel_mod.png", wheelStrip (false), knobFrames });
}
}
