// The front panel's background, 2600 x 1200: the sections' panels with their titles and
// the labels of every control, placed under the controls' positions (front-panel design
// coordinates; knobs are centred on their grid points, displays span 85 x 62 around them).

#include "SkinEntries.h"
#include "SkinStyle.h"

namespace tessel::skin
{
namespace
{
    // Paints the front panel's background as one flat image and works out where its captions go.
    // Fixed tables hold the sections, column heads, controls and loose captions in design pixels,
    // and small helpers each draw one row of a table. addFrontPanelBackground runs them from back
    // to front: texture, keyboard bed, section panels, heads, control recesses, captions, wheel
    // wells, and last the brand and row marks. frontPanelCaptions turns two of the tables into
    // text areas, used here for drawing and offered to other callers as well. Nothing is measured
    // from the widgets, so a control that moves needs its row changed here too.
    struct Section
    {
        int x, y, w, h;
        const char* title;          // nullptr: titled by its column heads
        bool titleAtBottom = false;
    };

    // Panels are painted in this order, so the shadow of a later one falls on an earlier
    // neighbour: the envelope panel starts at x 1389, exactly where the filter panel ends (942 +
    // 447), and darkens that edge.
    const Section sections[] = {
        { 56, 29, 215, 746, nullptr },
        { 384, 29, 331, 586, nullptr },
        { 721, 29, 218, 755, nullptr },
        { 942, 29, 447, 754, nullptr },
        { 1389, 29, 664, 587, "ENVELOPES" },
        { 1390, 620, 661, 163, nullptr },
        { 2103, 31, 110, 445, "CHORUS" },
        { 2217, 32, 329, 444, "DELAY" },
        { 2104, 477, 447, 305, "REVERB", true },
        { 275, 339, 107, 445, "ARP", true },
        { 387, 621, 217, 164, "CHORD MEMORY", true },
        { 48, 863, 356, 287, nullptr },
        { 2101, 866, 446, 282, nullptr },
    };

    // Column heads in the title band of the sections that have several columns.
    struct Head { int cx, y; const char* text; };
    // cx is the middle of a column and y the top of its title band, so cx has to match the
    // controls below: 107 and 217 serve both the oscillator heads and the oscillator knobs.
    const Head heads[] = {
        { 107, 36, "OSC 1" }, { 217, 36, "OSC 2" },
        { 441, 36, "WHEEL / TOUCH" }, { 551, 36, "GLIDE" }, { 663, 36, "MIX" },
        { 773, 36, "AUX MOD" }, { 885, 36, "PITCH MOD" },
        { 996, 36, "LFO 1" }, { 1107, 36, "LFO 2" }, { 1218, 36, "FILTER MOD" }, { 1329, 36, "FILTER" },
        { 1996, 36, "UNISON" },
    };

    enum class Kind { knob, display };
    struct Control
    {
        Kind kind;
        int cx, cy;
        const char* label;
        int captionOffset = 0;   // moves the caption up (negative) to clear a control below it
    };

    // In the upper panels the columns lie about 110 pixels apart and the rows at 109, 250, 391,
    // 532 and 672. An empty label still gets a recess but no caption. A label must not be null,
    // because frontPanelCaptions reads its first character.
    const Control controls[] = {
        // Wave screens (titled by their column heads).
        { Kind::display, 107, 109, "" }, { Kind::display, 217, 109, "" },
        { Kind::display, 996, 109, "" }, { Kind::display, 1107, 109, "" },
        // Oscillators.
        { Kind::knob, 107, 250, "PW / POSITION" }, { Kind::knob, 217, 250, "PW / POSITION" },
        { Kind::knob, 107, 391, "LFO > POSITION" }, { Kind::knob, 217, 391, "LFO > POSITION" },
        { Kind::knob, 217, 532, "OCTAVE" }, { Kind::knob, 217, 672, "DETUNE" },
        // Modulation, glide and mix.
        { Kind::display, 441, 109, "MOD WHEEL" }, { Kind::knob, 441, 250, "AMOUNT" },
        { Kind::display, 441, 391, "AFTERTOUCH" }, { Kind::knob, 441, 532, "AMOUNT" },
        { Kind::display, 551, 109, "TYPE" }, { Kind::knob, 551, 250, "TIME" },
        { Kind::display, 551, 391, "BEND UP" }, { Kind::display, 551, 532, "BEND DOWN" },
        { Kind::knob, 663, 109, "OSC 1 / 2" }, { Kind::knob, 663, 250, "NOISE" },
        // Aux and pitch modulation.
        { Kind::display, 773, 109, "DESTINATION" }, { Kind::knob, 773, 250, "ENVELOPE" },
        { Kind::knob, 773, 391, "AMOUNT" }, { Kind::knob, 773, 532, "LFO MIX" },
        { Kind::knob, 885, 391, "FILTER ENV" }, { Kind::knob, 885, 532, "LFO" }, { Kind::knob, 885, 672, "LFO SOURCE" },
        // LFOs and filter.
        { Kind::knob, 996, 250, "TABLE POS" }, { Kind::knob, 996, 391, "RATE" }, { Kind::knob, 996, 532, "INTRO" },
        { Kind::display, 996, 672, "SYNC", -3 },   // the retrigger button sits under it
        { Kind::knob, 1107, 250, "TABLE POS" }, { Kind::knob, 1107, 391, "RATE" }, { Kind::knob, 1107, 532, "INTRO" },
        { Kind::display, 1107, 672, "SYNC", -3 },
        { Kind::knob, 1218, 109, "LFO SOURCE" }, { Kind::knob, 1218, 250, "LFO AMOUNT" }, { Kind::knob, 1218, 391, "SEPARATION" },
        { Kind::display, 1329, 109, "TYPE" }, { Kind::knob, 1329, 250, "RESONANCE" }, { Kind::knob, 1329, 391, "CUTOFF" },
        { Kind::knob, 1329, 532, "KEY TRACK" }, { Kind::knob, 1329, 672, "DRIVE" },
        // Envelopes.
        { Kind::display, 1551, 250, "TRIGGER" }, { Kind::knob, 1662, 250, "REPEAT" }, { Kind::knob, 1774, 250, "GATE" },
        { Kind::display, 1885, 250, "VOICES" },
        { Kind::knob, 1440, 391, "ENV > FILTER" }, { Kind::knob, 1551, 391, "ATTACK" }, { Kind::knob, 1662, 391, "DECAY" },
        { Kind::knob, 1774, 391, "SUSTAIN" }, { Kind::knob, 1885, 391, "RELEASE" },
        { Kind::knob, 1440, 532, "DELAY" }, { Kind::knob, 1551, 532, "ATTACK" }, { Kind::knob, 1662, 532, "DECAY" },
        { Kind::knob, 1774, 532, "SUSTAIN" }, { Kind::knob, 1885, 532, "RELEASE" },
        { Kind::display, 1996, 109, "MODE" }, { Kind::knob, 1996, 250, "DETUNE" }, { Kind::knob, 1996, 391, "SPREAD" },
        // Expression.
        { Kind::display, 1440, 672, "VELOCITY" }, { Kind::knob, 1551, 672, "AMOUNT" },
        { Kind::display, 1662, 672, "EXPRESSION" }, { Kind::knob, 1774, 672, "AMOUNT" },
        { Kind::display, 1885, 672, "PAN MODE" }, { Kind::knob, 1996, 672, "PAN SPREAD" },
        // Arpeggiator.
        { Kind::display, 329, 391, "MODE" }, { Kind::display, 329, 532, "OCTAVES" }, { Kind::knob, 329, 672, "RATE" },
        // Effects.
        { Kind::knob, 2159, 109, "DEPTH" }, { Kind::knob, 2159, 250, "RATE" }, { Kind::knob, 2159, 391, "LEVEL" },
        { Kind::knob, 2270, 109, "HI-PASS" }, { Kind::knob, 2270, 250, "LO-PASS" }, { Kind::knob, 2270, 391, "DUCKING" },
        { Kind::knob, 2380, 109, "TIME L" }, { Kind::knob, 2491, 109, "TIME R" },
        { Kind::knob, 2380, 250, "FEEDBACK L" }, { Kind::knob, 2491, 250, "FEEDBACK R" },
        { Kind::knob, 2380, 391, "MIX L" }, { Kind::knob, 2491, 391, "MIX R" },
        { Kind::knob, 2159, 532, "PRE-DELAY" }, { Kind::knob, 2270, 532, "SIZE" }, { Kind::knob, 2380, 532, "DECAY" },
        { Kind::display, 2491, 532, "PRESET" },
        { Kind::knob, 2159, 672, "MOD RATE" }, { Kind::knob, 2270, 672, "MOD DEPTH" }, { Kind::knob, 2380, 672, "DAMPING" },
        { Kind::knob, 2491, 672, "MIX" },
        // Performance and macros.
        { Kind::knob, 316, 940, "VOLUME" },
        { Kind::knob, 2174, 918, "MACRO 1" }, { Kind::knob, 2393, 918, "MACRO 2" },
        { Kind::knob, 2174, 1059, "MACRO 3" }, { Kind::knob, 2393, 1059, "MACRO 4" },
    };

    // Free-standing captions (switches, buttons, wheels), centred on (cx, y): each keeps the
    // gap a control keeps to its own caption from the controls above and below it.
    struct Caption { int cx, y; const char* text; };
    // y is the top edge of the text's area, not its middle: { 107, 480 } becomes an area from x 47
    // to 167 and y 480 to 500.
    const Caption captions[] = {
        { 107, 480, "TABLE LFO" }, { 217, 480, "TABLE LFO" },
        { 663, 361, "NOISE COLOUR" }, { 663, 413, "RING MOD" },
        { 773, 340, "ENV SOURCE" }, { 885, 480, "ENV SOURCE" }, { 773, 480, "SUM" }, { 885, 621, "SUM" },
        { 1440, 480, "FILTER ENV" }, { 1996, 551, "GLIDE SPREAD" },
        { 2159, 200, "MODE" }, { 329, 476, "ORDER" }, { 329, 617, "RANGE" },
        { 552, 644, "KEY" },
        { 104, 884, "PITCH" }, { 192, 884, "MOD" }, { 316, 1053, "OCTAVE" },
    };

    // Builds a panel from the back: shadow, gradient body, a faint light line one pixel inside,
    // then the dark outline. The title comes last so that it lies on the finished body.
    void drawSection (juce::Graphics& g, const Section& s)
    {
        const juce::Rectangle<float> r ((float) s.x, (float) s.y, (float) s.w, (float) s.h);
        juce::DropShadow (juce::Colours::black.withAlpha (0.6f), 10, { 0, 3 })
            .drawForRectangle (g, r.toNearestInt());
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff312e2e), r.getX(), r.getY(),
                                                 colours::panel.darker (0.15f), r.getX(), r.getBottom(), false));
        g.fillRoundedRectangle (r, 8.0f);
        g.setColour (juce::Colours::white.withAlpha (0.07f));
        // The inset line uses radius 7 rather than 8 because it lies one pixel further in, which
        // keeps its corners concentric with the outline's.
        g.drawRoundedRectangle (r.reduced (1.0f), 7.0f, 1.0f);
        g.setColour (juce::Colours::black.withAlpha (0.8f));
        g.drawRoundedRectangle (r, 8.0f, 1.2f);

        if (s.title != nullptr)
        {
            // The title band is inset by 26 pixels on both sides. For CHORUS (y 31) it runs from y
            // 36 to 66, level with the column heads; for REVERB, titled at the bottom edge of 782,
            // it runs from 748 to 776.
            const auto band = s.titleAtBottom ? juce::Rectangle<float> (r.getX() + 26.0f, r.getBottom() - 34.0f, r.getWidth() - 52.0f, 28.0f)
                                              : juce::Rectangle<float> (r.getX() + 26.0f, r.getY() + 5.0f, r.getWidth() - 52.0f, 30.0f);
            drawLabel (g, s.title, band, 24.0f, colours::label);
            const float textWidth = oswald (24.0f).getStringWidthFloat (s.title);
            g.setColour (colours::orange);
            g.fillRect (band.getCentreX() - textWidth * 0.5f, band.getBottom() - 1.0f, textWidth, 2.0f);
        }
    }

    // Each band is 108 pixels wide, two less than the column spacing, so neighbouring heads never
    // touch: columns 107 and 217 give bands from 53 to 161 and from 163 to 271.
    void drawHead (juce::Graphics& g, const Head& h)
    {
        const juce::Rectangle<float> band ((float) h.cx - 54.0f, (float) h.y, 108.0f, 30.0f);
        // A head is at least 22 pixels high and grows with the caption height, so it never gets
        // smaller than the captions below it.
        const float height = std::max (22.0f, captionHeight());
        drawLabel (g, h.text, band, height, colours::label);
        // The underline follows the measured text but stops at the band's width, so a long head
        // cannot run its line into the next column.
        const float textWidth = std::min (band.getWidth(), oswald (height).getStringWidthFloat (h.text));
        g.setColour (colours::orange);
        g.fillRect (band.getCentreX() - textWidth * 0.5f, band.getBottom() - 1.0f, textWidth, 2.0f);
    }

    // Draws only the recess under a control. The label is left to the caption pass, which runs
    // after every recess is in place.
    void drawControl (juce::Graphics& g, const Control& c)
    {
        const float cx = (float) c.cx, cy = (float) c.cy;
        if (c.kind == Kind::knob)
        {
            // A recessed collar and the scale ends under the knob.
            g.setColour (juce::Colours::black.withAlpha (0.35f));
            g.fillEllipse (cx - 29.0f, cy - 29.0f, 58.0f, 58.0f);
            g.setColour (colours::dimLabel.withAlpha (0.7f));
            // These are the same angles as startAngle and endAngle in KnobSkin.cpp. Change them
            // together, or the ticks no longer mark where the knob's travel ends.
            for (float a : { 1.25f, 2.75f })
            {
                const auto angle = a * juce::MathConstants<float>::pi;
                g.drawLine ({ onCircle ({ cx, cy }, 29.0f, angle), onCircle ({ cx, cy }, 33.0f, angle) }, 1.5f);
            }
        }
        else
        {
            g.setColour (juce::Colours::black.withAlpha (0.5f));
            // The recess is 91 x 68, which leaves a border of 3 pixels around an 85 x 62 display.
            // It ends at cy + 31, two pixels above an unshifted caption.
            g.fillRoundedRectangle (cx - 45.0f, cy - 37.0f, 91.0f, 68.0f, 8.0f);
        }
    }

    // A control's caption sits under it, narrower than the 110-pixel grid so that neighbours
    // keep a gap.
    juce::Rectangle<float> controlCaptionArea (const Control& c)
    {
        // A control at cy 672 gets its caption from y 705 to 727; with an offset of -3, as for
        // SYNC, it runs from 702 to 724.
        return { (float) c.cx - 52.0f, (float) (c.cy + 33 + c.captionOffset), 104.0f, 22.0f };
    }

    // Draws over finished panels, so it has to run after the sections: the maker's mark lies on
    // the envelope panel and would otherwise be painted over.
    void drawBrand (juce::Graphics& g)
    {
        // The product name in the free column above the arpeggiator, turned upright.
        const juce::Rectangle<float> area (279.0f, 33.0f, 100.0f, 300.0f);
        g.setColour (juce::Colours::black.withAlpha (0.3f));
        g.fillRoundedRectangle (area, 8.0f);
        {
            juce::Graphics::ScopedSaveState state (g);
            // A quarter turn to the left about the area's centre makes the text read upwards. The
            // saved state ends with this block, so the maker's mark below is drawn unrotated.
            g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, area.getCentreX(), area.getCentreY()));
            // Width and height are swapped around the same centre, so the 300 x 100 layout lands
            // exactly on the 100 x 300 area once turned. The name takes the upper 65 pixels of the
            // layout and the subtitle the lower 38, an overlap of 3.
            const auto turned = juce::Rectangle<float> (area.getHeight(), area.getWidth()).withCentre (area.getCentre());
            auto top = turned.withTrimmedBottom (turned.getHeight() * 0.35f);
            drawGlowText (g, "ZENTROVA3", oswald (58.0f, true), top, colours::orange, 0.4f);
            drawLabel (g, "WAVETABLE SYNTHESIZER", turned.withTrimmedTop (turned.getHeight() * 0.62f), captionHeight(), colours::dimLabel);
        }
        // The maker's mark in the empty corner of the envelope section.
        drawLabel (g, "TESSEL", { 1420.0f, 95.0f, 400.0f, 40.0f }, 30.0f, colours::dimLabel.withAlpha (0.6f),
                   juce::Justification::centredLeft);
        drawLabel (g, "POLYPHONIC WAVETABLE SYNTHESIZER", { 1420.0f, 135.0f, 440.0f, 26.0f }, captionHeight(),
                   colours::dimLabel.withAlpha (0.6f), juce::Justification::centredLeft);
    }

    // The y values are those of the two envelope rows in the controls table and must move with
    // them.
    void drawRowMarks (juce::Graphics& g)
    {
        // Which envelope a row belongs to: short upright tags at the section's left edge.
        const std::pair<float, const char*> rows[] = { { 391.0f, "AMP" }, { 532.0f, "FILTER" } };
        for (const auto& [y, text] : rows)
        {
            juce::Graphics::ScopedSaveState state (g);
            g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, 1401.0f, y));
            // Once turned, the 90 x 16 tag covers x 1393 to 1409. It fits between the panel's edge
            // at 1389 and the collar of the first knob, which starts at 1411 (1440 - 29).
            drawLabel (g, text, juce::Rectangle<float> (90.0f, 16.0f).withCentre ({ 1401.0f, y }), captionHeight(), colours::orange);
        }
    }

    // Expects an area that starts at 0, 0: the gradient and the brushing use only its width and
    // height.
    void drawTexture (juce::Graphics& g, juce::Rectangle<int> area)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff262525), 0.0f, 0.0f, colours::deep, 0.0f,
                                                 (float) area.getHeight(), false));
        g.fillRect (area);
        // Fine horizontal brushing, the same on every build.
        juce::Random random (3);
        // Every second row gets a line, and each line takes one number from the fixed-seed
        // generator. Another draw from it inside the loop would change all the lines that follow.
        for (int y = 0; y < area.getHeight(); y += 2)
        {
            g.setColour (juce::Colours::white.withAlpha (0.012f + 0.012f * random.nextFloat()));
            g.fillRect (0, y, area.getWidth(), 1);
        }
    }
}

// Lists the control captions first and the loose ones after them, the latter marked secondary. The
// background is drawn from this list too, so the areas a caller receives are the ones printed.
std::vector<PanelCaption> frontPanelCaptions()
{
    std::vector<PanelCaption> all;
    for (const auto& c : controls)
        if (*c.label != 0)
            all.push_back ({ c.label, controlCaptionArea (c), false });
    for (const auto& c : captions)
        all.push_back ({ c.text, { (float) c.cx - 60.0f, (float) c.y, 120.0f, 20.0f }, true });
    return all;
}

// The order of the steps below is the stacking order, since each step paints over what is already
// there.
void addFrontPanelBackground (Entries& entries)
{
    // RGB without alpha is enough because the texture covers the whole image, and the entry is
    // stored as a JPEG, which has no transparency.
    juce::Image image (juce::Image::RGB, 2600, 1200, true);
    juce::Graphics g (image);
    drawTexture (g, image.getBounds());

    // Keyboard bed and the cheek behind the wheels.
    g.setColour (juce::Colour (0xff0e0e0e));
    // The bed spans x 424 to 2083 and runs down to the image's bottom edge at 1200. The orange
    // line is inset by 8 pixels at both ends.
    g.fillRoundedRectangle (424.0f, 824.0f, 1659.0f, 376.0f, 6.0f);
    g.setColour (colours::orange);
    g.fillRect (432.0f, 828.0f, 1643.0f, 3.0f);

    for (const auto& s : sections)
        drawSection (g, s);
    for (const auto& h : heads)
        drawHead (g, h);
    for (const auto& c : controls)
        drawControl (g, c);
    // Captions have to follow the recesses: the shifted SYNC caption starts at y 702 while its
    // display's recess ends at 703, and the recess would darken the text's area if drawn later.
    for (const auto& c : frontPanelCaptions())
        drawLabel (g, c.text, c.area, captionHeight(), c.secondary ? colours::dimLabel : colours::label);

    // Wheel wells and their centre marks.
    for (int x : { 65, 153 })
    {
        // A well is 4 pixels larger on each side than the 79 x 224 wheel frame from KnobSkin.cpp.
        // The two span x 61 to 148 and 149 to 236, leaving one pixel between them.
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.fillRoundedRectangle ((float) x - 4.0f, 903.0f, 87.0f, 232.0f, 10.0f);
    }

    drawBrand (g);
    drawRowMarks (g);
    // The .jpg ending is what makes writeEntry in SkinGenMain.cpp encode this entry as a JPEG.
    entries.push_back ({ "3D/backgrounds/zentrova3_background_lfo_sync_screen_version.jpg", image, 1 });
}
}
