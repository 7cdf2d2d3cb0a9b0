/*
 * Stateless arithmetic that turns parameter values into strip frames, corona geometry and menu
 * text. knobFrame goes through knobPosition, and knobCorona's result feeds coronaPath.
 */
#include "gui/product/ControlFrames.h"

namespace tessel::gui::frames
{
float knobPosition (float p, float stripInset)
{
    // An inset of 0.1 maps 0 to 0.1, 0.5 to 0.5 and 1 to 0.9, so knobFrame then tops out at frame
    // 113.
    return stripInset != 0.0f ? stripInset + (1.0f - 2.0f * stripInset) * p : p;
}

int knobFrame (float proportion, float stripInset)
{
    return juce::jlimit (0, knobFrames - 1, (int) ((float) (knobFrames - 1) * knobPosition (proportion, stripInset)));
}

int switchFrame (float normalisedValue, int positions)
{
    // The inner max keeps the upper limit from falling below 0 when there are no positions.
    return juce::jlimit (0, std::max (0, positions - 1), (int) (normalisedValue * (float) (positions - 1)));
}

int displaySourceY (float rangeStart, float rangeEnd, float normalisedValue, int frameHeight)
{
    return (int) ((rangeEnd - rangeStart) * normalisedValue * (float) frameHeight);
}

Corona knobCorona (int knobWidth, float position, float total, int arcInset)
{
    constexpr float degrees = 0.017453292f;
    const float a0 = 225.0f + 270.0f * position;
    // Position 0.75 plus a total of 0.5 is clamped to 1, ending the arc at 495 degrees.
    const float a1 = 225.0f + 270.0f * juce::jlimit (0.0f, 1.0f, position + total);
    const float outer = 33.0f - (float) arcInset;
    return { a0 * degrees, a1 * degrees, { (float) (knobWidth / 2), 33.0f }, outer, outer - 5.0f };
}

juce::Path coronaPath (const Corona& c)
{
    juce::Path path;
    path.addCentredArc (c.centre.x, c.centre.y, c.outerRadius, c.outerRadius, 0.0f, c.startAngle, c.endAngle, true);
    path.lineTo (c.centre.getPointOnCircumference (c.innerRadius, c.endAngle));
    // Runs back along the inner edge; false continues the same sub-path, so the ring closes as one
    // shape.
    path.addCentredArc (c.centre.x, c.centre.y, c.innerRadius, c.innerRadius, 0.0f, c.endAngle, c.startAngle, false);
    path.closeSubPath();
    return path;
}

int modulationPercent (float v)
{
    return juce::roundToInt (v * 200.0f - 100.0f);
}

juce::String destinationItemText (const juce::String& name, int percent)
{
    if (percent == 0)
        return name;
    return name + " (" + juce::String (percent) + "%)";
}
}
