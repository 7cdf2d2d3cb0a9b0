// The table editor's images ("Wavetable-3D/..."), laid out for its pages in the editor's
// own coordinates: the two page backgrounds (wavetable and LFO table, 2000 x 1140, which
// also give the editor window its size), the header buttons, the timeline's pointer and
// window strips (256 frames, one per table position), the grid overlays, the harmonic
// faders, the shape palette and the big knob.

#include "KnobSkin.h"
#include "SkinEntries.h"
#include "SkinStyle.h"
#include "WaveSymbols.h"

#include <array>

namespace tessel::skin
{
namespace
{
    constexpr int editorWidth = 2000, editorHeight = 1140;
    // Positions run from 0 to 255, so distances along the timeline are divided by 255, not 256.
    constexpr int positions = 256;
    // The background cuts its drawing screen from this rectangle, and the grid overlays and the
    // frame take their size from it, so a change here moves or resizes them together. The sizes
    // are cast to int further down, so keep them whole.
    const juce::Rectangle<float> displayArea (327.0f, 378.0f, 1375.0f, 451.0f);
    // The same value as colours::cyan, used here for whatever is lit or selected.
    const juce::Colour wave (0xff48f0ef);

    // Frame 0 is the upper, normal half and frame 1 the lower half, painted with the flag true.
    // Capturing by reference is fine because verticalStrip calls the painter before it returns.
    juce::Image twoHalves (int w, int h, const std::function<void (juce::Graphics&, juce::Rectangle<float>, bool)>& paint)
    {
        return verticalStrip (w, h, 2, [&] (juce::Graphics& g, int i) { paint (g, { 0.0f, 0.0f, (float) w, (float) h }, i == 1); });
    }

    void headerButton (juce::Graphics& g, juce::Rectangle<float> r, bool on, const juce::String& text)
    {
        drawButtonFace (g, r.reduced (3.0f), on, 6.0f);
        // The contents move down one pixel with the pressed face that drawButtonFace paints, so
        // lamp and text appear to sink with the button.
        auto face = r.reduced (12.0f, 8.0f).translated (0.0f, on ? 1.0f : 0.0f);
        drawLamp (g, { face.getX() + 6.0f, face.getCentreY() }, 5.0f, on, wave);
        // Takes the lamp's share off the left, so the text is centred in what remains rather than
        // across the whole button.
        face.removeFromLeft (16.0f);
        if (on)
            drawGlowText (g, text, oswald (26.0f), face, wave, 0.5f);
        else
            drawLabel (g, text, face, 26.0f, colours::label);
    }

    // The shapes of the palette, as the page stamps them (sine, square, triangle, noise,
    // ramps, four quarter sines, flat).
    float paletteShape (int shape, float p)
    {
        const float halfPi = juce::MathConstants<float>::halfPi;
        switch (shape)
        {
            case 0: return std::sin (juce::MathConstants<float>::twoPi * p);
            case 1: return p < 0.5f ? 1.0f : -1.0f;
            // Rises to 1 at a quarter, falls through 0 at the half to -1 at three quarters, and
            // returns to 0 at the end.
            case 2: return p < 0.25f ? 4.0f * p : p < 0.75f ? 2.0f - 4.0f * p : 4.0f * p - 4.0f;
            // The noise holds one level for each fortieth of the cycle. That level is computed
            // from the step number with wrapping 32-bit arithmetic, so it looks random but comes
            // out the same on every run. The low byte, 0 to 255, is then scaled to -1 to 1.
            case 3: { uint32_t x = (uint32_t) (p * 40.0f) * 2654435761u; x ^= x >> 15; return (float) (x & 0xff) / 127.5f - 1.0f; }
            case 4: return -1.0f + 2.0f * p;
            case 5: return 1.0f - 2.0f * p;
            // The four cases after this each stretch one quarter of a sine over the full height: 6
            // rises from -1 to 1 and flattens out, 7 falls from 1 to -1 starting flat, 8 falls
            // steeply and then flattens, and 9 rises starting flat.
            case 6: return 2.0f * std::sin (p * halfPi) - 1.0f;
            case 7: return 2.0f * std::sin (halfPi + p * halfPi) - 1.0f;
            case 8: return 2.0f * std::sin (2.0f * halfPi + p * halfPi) + 1.0f;
            case 9: return 2.0f * std::sin (3.0f * halfPi + p * halfPi) + 1.0f;
            default: return 0.0f;
        }
    }

    // The palette's hit rectangles for a palette of w x h, as the palette lays itself out.
    std::array<juce::Rectangle<float>, 11> paletteLayout (int w, int h)
    {
        // Worked in whole pixels and converted to float only at the end, so the divisions round as
        // integers do.
        std::array<juce::Rectangle<int>, 11> r;
        const int a = std::min (w, w / 2);
        int y = 0, rem = h;
        // Four full-width rows of 74 with gaps of 19. Each size is capped by the height still
        // left, so a short palette gets smaller or empty cells rather than negative ones. At 645
        // high the rows start at 0, 93, 186 and 279, leaving y at 372 and rem at 273.
        for (int i = 0; i < 4; ++i)
        {
            const int hh = std::min (rem, 74);
            r[(size_t) i] = { 0, y, w, hh };
            const int gap = std::min (rem - hh, 19);
            y += hh + gap;
            rem -= hh + gap;
        }
        // The two ramps share one row, side by side: 372 to 446 in the 645-high palette. After its
        // gap y is 465 and rem is 180.
        int hh = std::min (rem, 74); rem -= hh;
        int gap = std::min (rem, 19); rem -= gap;
        r[4] = { 0, y, a, hh };
        r[5] = { a, y, w - a, hh };
        y += hh + gap;
        // The flat shape's cell is set aside before the quarter sines, which get what is left
        // between. Taking a gap first leaves 19 pixels free below it: rem falls to 161, then to
        // 87, so the cell starts at 465 + 87 = 552 and ends at 626.
        gap = std::min (rem, 19); rem -= gap;
        const int h10 = std::min (rem, 74); rem -= h10;
        r[10] = { 0, y + rem, w, h10 };
        // The quarter sines form a two by two block with no gap between its rows. The upper pair
        // is 37 high from 465; the lower pair takes the remaining 31 from 502 to 533, which is 19
        // above the flat cell.
        const int h6 = std::min (rem, 37);
        r[6] = { 0, y, a, h6 };
        r[7] = { a, y, w - a, h6 };
        rem -= h6;
        gap = std::min (rem, 19); rem -= gap;
        r[8] = { 0, y + h6, a, rem };
        r[9] = { a, y + h6, w - a, rem };
        std::array<juce::Rectangle<float>, 11> result;
        for (size_t i = 0; i < r.size(); ++i)
            result[i] = r[i].toFloat();
        return result;
    }

    juce::Image paletteStrip()
    {
        constexpr int w = 124, h = 645, shapes = 11;
        const auto cells = paletteLayout (w, h);
        // Each frame repaints the whole palette with one cell lit, so the frame number is the
        // number of the selected shape.
        return verticalStrip (w, h, shapes, [&] (juce::Graphics& g, int selected) {
            for (int i = 0; i < shapes; ++i)
            {
                const auto cell = cells[(size_t) i].reduced (2.0f);
                const bool on = i == selected;
                drawButtonFace (g, cell, on, 5.0f);
                // The margins scale with the cell, so the shallow quarter-sine cells keep the same
                // proportions as the tall ones. Noise is plotted with 40 instead of 160, matching
                // the 40 steps in paletteShape.
                const auto path = plotWave ([i] (float p) { return paletteShape (i, p); },
                                            cell.reduced (cell.getWidth() * 0.16f, cell.getHeight() * 0.22f), 1.0f, i == 3 ? 40 : 160);
                if (on)
                    drawGlowStroke (g, path, wave, 2.0f);
                else
                {
                    g.setColour (colours::dimLabel);
                    g.strokePath (path, juce::PathStrokeType (1.8f));
                }
            }
        });
    }

    // A row or column of selector cells, the selected one lit; vertical cells run bottom up.
    juce::Image selectorStrip (int w, int h, const juce::StringArray& texts, bool vertical)
    {
        // One frame per text, so the frame number is the index of the selected text. Any frame
        // count given alongside the strip must equal the number of texts.
        const int n = texts.size();
        return verticalStrip (w, h, n, [&] (juce::Graphics& g, int selected) {
            g.setColour (juce::Colours::black.withAlpha (0.7f));
            g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 4.0f);
            for (int i = 0; i < n; ++i)
            {
                const float step = (float) (vertical ? h : w) / (float) n;
                // Cell 0 sits at the bottom of a vertical strip. With six cells in a height of 195
                // each is 32.5 high, so cell 0 starts at 162.5 and cell 5 at 0.
                const auto cell = vertical ? juce::Rectangle<float> (0.0f, (float) h - step * (float) (i + 1), (float) w, step)
                                           : juce::Rectangle<float> (step * (float) i, 0.0f, step, (float) h);
                const bool on = i == selected;
                drawButtonFace (g, cell.reduced (1.0f), on, 3.0f);
                if (on)
                    drawGlowText (g, texts[i], oswald (17.0f, true), cell, wave, 0.6f);
                else
                    drawLabel (g, texts[i], cell, 17.0f, colours::dimLabel);
            }
        });
    }

    juce::Image faderStrip (bool enabled)
    {
        constexpr int w = 27, h = 178;
        const auto colour = enabled ? wave : juce::Colour (0xff6d6a68);
        return verticalStrip (w, h, knobFrames, [&] (juce::Graphics& g, int frame) {
            // Dividing by the last index rather than the count makes the final frame exactly 1, a
            // completely full fader.
            const float p = (float) frame / (float) (knobFrames - 1);
            const juce::Rectangle<float> slot (8.0f, 4.0f, 11.0f, (float) h - 8.0f);
            g.setColour (juce::Colour (0xff0a0a0a));
            g.fillRoundedRectangle (slot, 3.0f);
            // The slot runs from 4 to 174, so a value of 0 puts top at 174 and a value of 1 puts
            // it at 4. The cap reaches 4 pixels either side of it, from 170 to 178 and from 0 to
            // 8, and so just fits the frame at both ends.
            const float top = slot.getBottom() - p * slot.getHeight();
            // At zero there is no bar to fill, and only the slot and the cap are drawn.
            if (p > 0.0f)
            {
                g.setGradientFill (juce::ColourGradient (colour.withAlpha (enabled ? 0.95f : 0.7f), 0.0f, top,
                                                         colour.darker (enabled ? 1.4f : 0.8f), 0.0f, slot.getBottom(), false));
                g.fillRoundedRectangle (slot.withTop (top).reduced (1.5f, 0.0f), 2.0f);
            }
            // The cap.
            const juce::Rectangle<float> cap (3.0f, top - 4.0f, (float) w - 6.0f, 8.0f);
            drawButtonFace (g, cap, false, 2.0f);
            g.setColour (colour);
            g.fillRect (cap.getX() + 3.0f, cap.getCentreY() - 0.5f, cap.getWidth() - 6.0f, 1.5f);
        });
    }

    // Position 0 lands on start and position 255 exactly on start + span.
    float timelineX (int position, float start, float span)
    {
        return start + span * (float) position / (float) (positions - 1);
    }

    // Paints one page's full background, from the gradient up to the labels. The flag chooses the
    // title and two of the knob names, narrows the main panel, and adds the shapes panel and the
    // labels that only the wavetable page has. Everything is placed in absolute editor pixels, so
    // moving a control on the page means moving its label here too.
    void drawBackground (juce::Graphics& g, bool wavetable)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2a2828), 0.0f, 0.0f, colours::deep, 0.0f, (float) editorHeight, false));
        g.fillAll();

        // Header: title, the name screen.
        drawGlowText (g, wavetable ? "WAVETABLE" : "LFO TABLE", oswald (34.0f, true), { 24.0f, 52.0f, 200.0f, 40.0f },
                      colours::orange, 0.4f, juce::Justification::centredLeft);
        drawLabel (g, "EDITOR", { 24.0f, 90.0f, 200.0f, 30.0f }, 24.0f, colours::dimLabel, juce::Justification::centredLeft);
        drawScreen (g, { 900.0f, 61.0f, 399.0f, 75.0f }, 8.0f);
        g.setColour (colours::orange);
        g.fillRect (0.0f, 150.0f, (float) editorWidth, 2.0f);

        const auto panel = [&] (juce::Rectangle<float> r) {
            // The shadow falls three pixels down and is drawn before the panel, which hides all
            // but its edge. It takes a whole-pixel rectangle, hence the rounding.
            juce::DropShadow (juce::Colours::black.withAlpha (0.6f), 10, { 0, 3 }).drawForRectangle (g, r.toNearestInt());
            g.setColour (colours::panel);
            g.fillRoundedRectangle (r, 8.0f);
            g.setColour (juce::Colours::black.withAlpha (0.8f));
            g.drawRoundedRectangle (r, 8.0f, 1.2f);
        };
        panel ({ 20.0f, 180.0f, 215.0f, 930.0f });
        // The wavetable page's panel ends at 1795, leaving 10 pixels before the shapes panel at
        // 1805. Without that panel it runs to 1980, the same 20-pixel margin as on the left.
        panel ({ 250.0f, 180.0f, wavetable ? 1545.0f : 1730.0f, 930.0f });
        if (wavetable)
            panel ({ 1805.0f, 150.0f + 10.0f, 144.0f, 830.0f });

        // The drawing screen and the timeline groove.
        g.setColour (juce::Colour (0xff0b0d0e));
        // Three pixels larger than the display area all round, so a dark edge remains visible
        // around whatever covers that area.
        g.fillRoundedRectangle (displayArea.expanded (3.0f), 6.0f);
        g.setColour (juce::Colour (0xff141617));
        g.fillRoundedRectangle (327.0f, 193.0f, 1388.0f, 165.0f, 6.0f);
        g.setColour (juce::Colours::white.withAlpha (0.05f));
        for (int k = 0; k < positions; k += 32)
        {
            // The start of 385 is the groove's left edge, 327, plus the 58-pixel inset of the
            // key-frame window strip, and the span of 1273 is that strip's too. Changing one
            // without the other would put these marks out of step with the window.
            const float x = timelineX (k, 385.0f, 1273.0f);
            g.fillRect (x, 200.0f, 1.0f, 100.0f);
        }

        // Labels of the left column's controls (knob centres 124 / 341, 597, 864).
        const char* const knobs[] = { "POSITION", wavetable ? "LFO AMOUNT" : "RATE", wavetable ? "MIX" : "INTRO" };
        const int centres[] = { 341, 597, 864 };
        // Names and centres are matched by index. Each well has a radius of 58 around x = 124, so
        // for the first knob it ends at 399 and the label starts at 405. The label's box is 165
        // wide from 42, the width of the big knob's frame, whose centre at 82 also falls on 124.
        for (int i = 0; i < 3; ++i)
        {
            drawLabel (g, knobs[i], { 42.0f, (float) centres[i] + 64.0f, 165.0f, 30.0f }, 24.0f, colours::label);
            g.setColour (juce::Colours::black.withAlpha (0.35f));
            g.fillEllipse (124.0f - 58.0f, (float) centres[i] - 58.0f, 116.0f, 116.0f);
        }
        if (wavetable)
            drawLabel (g, "TABLE LFO", { 40.0f, 684.0f, 175.0f, 24.0f }, 20.0f, colours::dimLabel);

        drawLabel (g, "GRID", { 330.0f, 848.0f, 80.0f, 34.0f }, 20.0f, colours::dimLabel);
        drawLabel (g, "TIMELINE", { 340.0f, 160.0f, 200.0f, 28.0f }, 20.0f, colours::dimLabel, juce::Justification::centredLeft);
        if (wavetable)
        {
            drawLabel (g, "HARMONICS", { 1440.0f, 852.0f, 160.0f, 28.0f }, 20.0f, colours::dimLabel, juce::Justification::centredRight);
            drawLabel (g, "SHAPES", { 1815.0f, 300.0f, 124.0f, 28.0f }, 20.0f, colours::dimLabel);
        }
    }
}

void addTableEditor (Entries& entries)
{
    // Puts the common folder in front of the name and moves the image into the list. The frame
    // count has to equal the number of frames the image was painted with, since the image itself
    // is only one tall picture.
    const auto add = [&] (const juce::String& name, juce::Image image, int frames) {
        entries.push_back ({ "Wavetable-3D/" + name, std::move (image), frames });
    };
    // Makes a single picture rather than a strip. With opaque set it has no alpha channel, so the
    // painter must cover every pixel, as drawBackground does with its first fill; otherwise the
    // picture starts out transparent.
    const auto image = [] (int w, int h, const std::function<void (juce::Graphics&)>& paint, bool opaque = false) {
        juce::Image result (opaque ? juce::Image::RGB : juce::Image::ARGB, w, h, true);
        juce::Graphics g (result);
        paint (g);
        return result;
    };

    add ("backgrounds/waveform-editor-background-lfo-cropped.jpg",
         image (editorWidth, editorHeight, [] (juce::Graphics& g) { drawBackground (g, false); }, true), 1);
    add ("backgrounds/waveform-editor-background-vco-overtones-removed-cropped.jpg",
         image (editorWidth, editorHeight, [] (juce::Graphics& g) { drawBackground (g, true); }, true), 1);

    // Header buttons: upper half normal, lower half pressed or selected.
    const std::pair<const char*, const char*> copies[] = {
        { "button-get-lfo1.png", "COPY LFO 1" }, { "button-get-lfo2.png", "COPY LFO 2" },
        { "button-get-osc1.png", "COPY OSC 1" }, { "button-get-osc2.png", "COPY OSC 2" },
    };
    // The init-capture copies the text into the lambda, because C++17 doesn't let a lambda capture
    // a structured binding directly. The loops below do the same.
    for (const auto& [name, text] : copies)
        add (juce::String ("buttons/") + name, twoHalves (166, 69, [text = text] (juce::Graphics& g, auto r, bool on) { headerButton (g, r, on, text); }), 2);

    // The caption takes the top 22 pixels of every frame and the two cells share the rest: value 1
    // from 24 to 54 and value 0 from 54 to 84.
    add ("buttons/button-morph-mode.png", verticalStrip (124, 85, 2, [] (juce::Graphics& g, int selected) {
             drawLabel (g, "MORPH", { 0.0f, 0.0f, 124.0f, 22.0f }, 18.0f, colours::dimLabel);
             // Upright switch: the higher value on top.
             const char* const names[] = { "CROSSFADE", "SPECTRAL" };
             for (int i = 0; i < 2; ++i)
             {
                 const juce::Rectangle<float> cell (0.0f, i == 1 ? 24.0f : 54.0f, 124.0f, 30.0f);
                 const bool on = i == selected;
                 drawButtonFace (g, cell.reduced (1.0f), on, 4.0f);
                 if (on)
                     drawGlowText (g, names[i], oswald (18.0f), cell, wave, 0.6f);
                 else
                     drawLabel (g, names[i], cell, 18.0f, colours::dimLabel);
             }
         }), 2);

    const std::pair<const char*, const char*> pages[] = {
        { "button-page-selection-lfo1.png", "LFO 1" }, { "button-page-selection-lfo2.png", "LFO 2" },
        { "button-page-selection-osc1.png", "OSC 1" }, { "button-page-selection-osc2.png", "OSC 2" },
    };
    for (const auto& [name, text] : pages)
        add (juce::String ("buttons/") + name, twoHalves (168, 66, [text = text] (juce::Graphics& g, auto r, bool on) { headerButton (g, r, on, text); }), 2);

    add ("buttons/button-revert.png", twoHalves (137, 69, [] (juce::Graphics& g, auto r, bool on) { headerButton (g, r, on, "REVERT"); }), 2);
    add ("buttons/button-save.png", twoHalves (66, 66, [] (juce::Graphics& g, juce::Rectangle<float> r, bool on) {
             drawButtonFace (g, r.reduced (3.0f), on, 6.0f);
             // A floppy disk.
             const auto d = r.reduced (18.0f).translated (0.0f, on ? 1.0f : 0.0f);
             // The shutter and the label are extra closed shapes in the same path. It is stroked
             // and not filled, so all three show as outlines, and the glow covers them in one go.
             juce::Path disk;
             disk.startNewSubPath (d.getX(), d.getY());
             disk.lineTo (d.getRight() - 6.0f, d.getY());
             disk.lineTo (d.getRight(), d.getY() + 6.0f);
             disk.lineTo (d.getRight(), d.getBottom());
             disk.lineTo (d.getX(), d.getBottom());
             disk.closeSubPath();
             disk.addRectangle (d.getX() + 6.0f, d.getY(), d.getWidth() - 14.0f, 9.0f);
             disk.addRectangle (d.getX() + 5.0f, d.getBottom() - 11.0f, d.getWidth() - 10.0f, 8.0f);
             if (on)
                 drawGlowStroke (g, disk, wave, 2.0f);
             else
             {
                 g.setColour (colours::label);
                 g.strokePath (disk, juce::PathStrokeType (2.0f));
             }
         }), 2);
    add ("buttons/button-waveform.png", paletteStrip(), 11);

    // Screen pieces.
    add ("screen/2d-3d-buttons.png", selectorStrip (86, 34, { "2D", "3D" }, false), 2);
    // The plus and minus tabs hang under the position bar beside the pointer; the
    // timeline ends 16 pixels below their top, so the tab fills the upper part only.
    const std::pair<const char*, bool> signs[] = { { "screen/Position_Pointer_Minus.png", false },
                                                   { "screen/Position_Pointer_Plus.png", true } };
    for (const auto& [name, plus] : signs)
        add (name, image (29, 27, [plus = plus] (juce::Graphics& g) {
                 const juce::Rectangle<float> r (1.5f, 0.5f, 26.0f, 15.0f);
                 g.setColour (juce::Colour (0xff101314));
                 // A corner radius of 7.5 is half the height of 15, which makes the tab a pill.
                 g.fillRoundedRectangle (r, 7.5f);
                 g.setColour (wave.withAlpha (0.8f));
                 g.drawRoundedRectangle (r.reduced (0.75f), 6.75f, 1.2f);
                 juce::Path sign;
                 sign.startNewSubPath (r.getCentreX() - 5.0f, r.getCentreY());
                 sign.lineTo (r.getCentreX() + 5.0f, r.getCentreY());
                 if (plus)
                 {
                     sign.startNewSubPath (r.getCentreX(), r.getCentreY() - 5.0f);
                     sign.lineTo (r.getCentreX(), r.getCentreY() + 5.0f);
                 }
                 drawGlowStroke (g, sign, wave, 2.0f);
             }), 1);

    // Both overlays come from one painter: columns gives vertical lines spread over the width,
    // rows gives horizontal lines spread over the height.
    for (bool columns : { true, false })
    {
        const int w = (int) displayArea.getWidth(), h = (int) displayArea.getHeight();
        add (columns ? "screen/grids-x.png" : "screen/grids-y.png", verticalStrip (w, h, 6, [=] (juce::Graphics& g, int k) {
                 const int cells = 1 << k;
                 for (int j = 1; j < cells; ++j)
                 {
                     const bool centre = j * 2 == cells;
                     g.setColour (juce::Colours::white.withAlpha (centre ? 0.16f : 0.07f));
                     if (columns)
                         g.fillRect ((float) w * (float) j / (float) cells, 0.0f, 1.0f, (float) h);
                     else
                         g.fillRect (0.0f, (float) h * (float) j / (float) cells, (float) w, 1.0f);
                 }
             }), 6);
    }
    // Six texts in the order of the grid frames, so one index selects both the lit division button
    // and its grid: index 3 is "8" and the frame with 8 cells.
    const juce::StringArray divisions { "1", "2", "4", "8", "16", "32" };
    add ("screen/x-division-buttons.png", selectorStrip (251, 34, divisions, false), 6);
    add ("screen/y-division-buttons.png", selectorStrip (43, 195, divisions, true), 6);

    add ("screen/harmonic-fader-blue.png", faderStrip (true), knobFrames);
    add ("screen/harmonic-fader-greyed-out.png", faderStrip (false), knobFrames);

    // Transport pointer: frame k at position k of a 1330-wide transport whose track is
    // inset by its thumb radius (30); drawn 15 pixels below the position bar.
    add ("screen/position-pointer-fluid-blue.png", verticalStrip (1330, 30, positions, [] (juce::Graphics& g, int k) {
             // The tip runs from 30 to 1300, so even at the ends the pointer's 8-pixel half width
             // stays inside the strip.
             const float x = timelineX (k, 30.0f, 1270.0f);
             juce::Path pointer;
             pointer.addTriangle (x - 8.0f, 2.0f, x + 8.0f, 2.0f, x, 14.0f);
             pointer.addRoundedRectangle (x - 1.5f, 10.0f, 3.0f, 18.0f, 1.5f);
             juce::DropShadow (wave.withAlpha (0.6f), 6, {}).drawForPath (g, pointer);
             g.setColour (wave);
             g.fillPath (pointer);
         }), positions);

    // Key-frame window: frame k shows the window at position k of the 1389-wide strip
    // (thumb radius 58), where the key frame's shape is drawn inside.
    add ("screen/position-window-fluid-blue.png", verticalStrip (1389, 60, positions, [] (juce::Graphics& g, int k) {
             const float x = timelineX (k, 58.0f, 1389.0f - 116.0f);
             // With x running from 58 to 1331, the window covers 2 to 114 at the first position
             // and 1275 to 1387 at the last. That keeps the outline itself inside the 1389 pixels,
             // though its glow is clipped at the frame's edge.
             const juce::Rectangle<float> window (x - 56.0f, 4.0f, 112.0f, 52.0f);
             g.setColour (wave.withAlpha (0.10f));
             g.fillRoundedRectangle (window, 6.0f);
             juce::Path outline;
             outline.addRoundedRectangle (window, 6.0f);
             drawGlowStroke (g, outline, wave.withAlpha (0.85f), 1.5f);
         }), positions);

    add ("screen/waveform-editor-frame.png", image ((int) displayArea.getWidth() + 10, (int) displayArea.getHeight() + 10, [] (juce::Graphics& g) {
             // Ten pixels larger than the display area in each direction, matching the size of the
             // image.
             const juce::Rectangle<float> r (0.0f, 0.0f, displayArea.getWidth() + 10.0f, displayArea.getHeight() + 10.0f);
             juce::Path bezel;
             bezel.addRoundedRectangle (r, 8.0f);
             bezel.addRoundedRectangle (r.reduced (6.0f), 4.0f);
             // Even-odd filling turns the inner rectangle into a hole. Otherwise the two shapes
             // could fill as one solid plate and hide the display beneath.
             bezel.setUsingNonZeroWinding (false);
             g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3d3a3a), 0.0f, 0.0f, juce::Colour (0xff151515), 0.0f, r.getBottom(), false));
             g.fillPath (bezel);
             g.setColour (juce::Colours::white.withAlpha (0.12f));
             // A faint line across the opening at half height, where a wave's zero level lies.
             g.fillRect (r.getX() + 6.0f, r.getCentreY(), r.getWidth() - 12.0f, 1.0f);
         }), 1);

    add ("screen/wavetable-position-bar.png", image (1284, 14, [] (juce::Graphics& g) {
             g.setColour (juce::Colour (0xff0a0b0c));
             g.fillRoundedRectangle (0.0f, 3.0f, 1284.0f, 8.0f, 4.0f);
             g.setColour (wave.withAlpha (0.5f));
             for (int k = 0; k < positions; k += 16)
             {
                 // The same spacing as the pointer strip, 1270 pixels over 255 steps, but with an
                 // inset of 7, which makes up the width of 1284. Position 128 lands at about
                 // 644.5.
                 const float x = 7.0f + 1270.0f * (float) k / 255.0f;
                 // Every fourth mark, at 0, 64, 128 and 192, spans the full 14 pixels; the others
                 // stay within the 8-pixel bar.
                 g.fillRect (x, k % 64 == 0 ? 0.0f : 4.0f, 1.0f, k % 64 == 0 ? 14.0f : 6.0f);
             }
         }), 1);

    // The big knob of the table pages: 165 x 258, knob centred at (82, 60).
    add ("waveform-editor-knob.png", verticalStrip (165, 258, knobFrames, [] (juce::Graphics& g, int frame) {
             // The last argument runs from 0 on the first frame to exactly 1 on the last, as in
             // the faders.
             drawKnobFrame (g, { 82.0f, 60.0f }, 40.0f, 51.0f, 6.0f, (float) frame / (float) (knobFrames - 1));
         }), knobFrames);
}
}
