/*
 * Turns a press on a picture of shapes into a shape number, and renders that shape on request into
 * a buffer the palette owns. Layout works out one hit rectangle per shape; a press looks its
 * position up there and sets the slider value, whose change callback copies it into selectedShape
 * for renderShape to read. A press notifies asynchronously, so the new shape takes effect only
 * once that message is delivered. A rendered pointer refers to the shared buffer, so the next
 * render overwrites its values.
 */
#include "tableeditor/harmonics/WaveshapePalette.h"

#include "gui/skin/ArchiveImageSource.h"

#include <cmath>

namespace tessel::tables
{
namespace
{
constexpr int cellHeight = 74, halfCellHeight = 37, gap = 19;

// Doubling the sine and shifting it by the offset stretches a quarter wave over the whole range
// -1..1. From 0 with offset -1 it climbs from -1 towards 1; the quarter's end itself is not
// reached, as the last sample lies one step before it.
void quarterSine (float* out, int n, float start, float offset)
{
    const float step = (float) (1.0 / n * juce::MathConstants<double>::halfPi);
    float theta = start;
    for (int i = 0; i < n; ++i)
    {
        out[i] = 2.0f * std::sin (theta) + offset;
        theta += step;
    }
}
}

WaveshapePalette::WaveshapePalette()
    : FilmStripImage (ArchiveImageSource::shared().getImage ("Wavetable-3D/buttons/button-waveform.png"), numShapes),
      random (juce::Time::currentTimeMillis())
{
    setSliderStyle (juce::Slider::LinearVertical);
    setRange (0.0, numShapes - 1, 1.0);
    setValue (0.0, juce::dontSendNotification);
    setScrollWheelEnabled (false);
    onValueChange = [this] { selectedShape = (int) getValue(); };
}

const float* WaveshapePalette::renderShape (int n)
{
    if (selectedShape < 0 || selectedShape >= numShapes || n < 1 || n > maxSamples)
        return nullptr;
    float* out = output.data();
    switch (selectedShape)
    {
        case 0:
        {
            const float step = (float) (juce::MathConstants<double>::twoPi / n);
            float phase = 0.0f;
            for (int i = 0; i < n; ++i)
            {
                out[i] = std::sin (phase);
                phase += step;
            }
            break;
        }
        case 1:
            for (int i = 0; i < n; ++i)
                out[i] = i < n / 2 ? 1.0f : -1.0f;
            break;
        case 2:
        {
            // Four quarters of q samples; the index runs from 0 within each quarter.
            const int q = n / 4;
            // With n = 8, q is 2 and the samples are 0, 0.5, 1, 0.5, 0, -0.5, -1, -0.5.
            for (int j = 0; j < q; ++j)
            {
                const float t = (float) j / (float) q;
                out[j] = t;
                out[q + j] = 1.0f - t;
                out[2 * q + j] = -t;
                out[3 * q + j] = t - 1.0f;
            }
            break;
        }
        case 3:
            // The cap keeps each value below 1. Fresh random numbers are drawn on each call, so
            // two renders differ.
            for (int i = 0; i < n; ++i)
                out[i] = 2.0f * juce::jmin (random.nextFloat(), 0.9999999f) - 1.0f;
            break;
        case 4:
        case 5:
        {
            const float step = (selectedShape == 4 ? 2.0f : -2.0f) / (float) n;
            float value = selectedShape == 4 ? -1.0f : 1.0f;
            // Stepping before storing leaves out the start value and ends on the far one: n = 4
            // rising gives -0.5, 0, 0.5, 1.
            for (int i = 0; i < n; ++i)
            {
                value += step;
                out[i] = value;
            }
            break;
        }
        case 6: quarterSine (out, n, 0.0f, -1.0f); break;
        case 7: quarterSine (out, n, 1.5707964f, -1.0f); break;
        case 8: quarterSine (out, n, 3.1415927f, 1.0f); break;
        case 9: quarterSine (out, n, 4.712389f, 1.0f); break;
        default:
            std::fill (out, out + n, 0.0f);
            break;
    }
    return out;
}

void WaveshapePalette::resized()
{
    const int w = getWidth();
    const int a = juce::jmin (w, strip.isValid() ? strip.getWidth() / 2 : w / 2);
    int y = 0, rem = getHeight();

    // Each height and gap is cut to what remains, so in a short component the lower rows shrink to
    // empty rectangles, which no press can hit.
    for (int i = 0; i < 4; ++i)
    {
        const int h = juce::jmin (rem, cellHeight);
        hitRectangles[(size_t) i] = { 0, y, w, h };
        const int g = juce::jmin (rem - h, gap);
        y += h + g;
        rem -= h + g;
    }

    const int h = juce::jmin (rem, cellHeight);
    rem -= h;
    int g = juce::jmin (rem, gap);
    rem -= g;
    hitRectangles[4] = { 0, y, a, h };
    hitRectangles[5] = { a, y, w - a, h };
    y += h + g;

    g = juce::jmin (rem, gap);
    rem -= g;
    const int h10 = juce::jmin (rem, cellHeight);
    rem -= h10;
    // The flat cell is placed from the bottom up, leaving rem for the quarter sines above it. At
    // height 651, y is 465 and rem 93, so it spans 558 to 632.
    hitRectangles[flatShape] = { 0, y + rem, w, h10 };

    const int h6 = juce::jmin (rem, halfCellHeight);
    hitRectangles[6] = { 0, y, a, h6 };
    hitRectangles[7] = { a, y, w - a, h6 };
    rem -= h6;
    g = juce::jmin (rem, gap);
    rem -= g;
    hitRectangles[8] = { 0, y + h6, a, rem };
    hitRectangles[9] = { a, y + h6, w - a, rem };
}

void WaveshapePalette::mouseDown (const juce::MouseEvent& e)
{
    for (int i = 0; i < numShapes; ++i)
        if (hitRectangles[(size_t) i].contains (e.getPosition()))
        {
            setValue (i, juce::sendNotificationAsync);
            return;
        }
}
}
