// Buttons, switches, keys, lamps and the lock.
//
// Two-state buttons are strips of two equal halves: the upper half is the normal (off)
// image, the lower half the pressed and toggled-on image. Switches are strips of one
// frame per position of their parameter, the positions side by side in every frame (the
// switch is clicked along its width), the current one lit. Their frame sizes are the
// table the controls also read for their stand-ins (gui/skin/SkinFrameSizes.h).

#include "SkinEntries.h"
#include "SkinStyle.h"

#include "gui/skin/SkinFrameSizes.h"
#include "gui/widgets/ButtonSymbols.h"

#include "testkit/ParameterLayoutHost.h"

namespace tessel::skin
{
namespace
{
    using Painter = std::function<void (juce::Graphics&, juce::Rectangle<float>, bool on)>;

    // The width and height are those of one frame. Frame 0, the upper one, is painted with on =
    // false and frame 1 with on = true, and this order is what the frame count of 2 in the entries
    // stands for.
    juce::Image twoStates (int w, int h, const Painter& paint)
    {
        return verticalStrip (w, h, 2, [&] (juce::Graphics& g, int i) {
            paint (g, { 0.0f, 0.0f, (float) w, (float) h }, i == 1);
        });
    }

    // A labelled push button with a lamp on its left.
    Painter lampButton (juce::String offText, juce::String onText = {})
    {
        // A button given one text shows the same word in both halves, so only lamp, colour and
        // offset tell the states apart.
        if (onText.isEmpty())
            onText = offText;
        // The texts are captured by value because the painter runs after this function has
        // returned and its parameters are gone.
        return [offText, onText] (juce::Graphics& g, juce::Rectangle<float> r, bool on) {
            drawButtonFace (g, r.reduced (1.0f), on);
            // The content moves down one pixel in the on state, so that the button seems pressed
            // in; the lamp is placed from this rectangle and moves along.
            auto face = r.reduced (4.0f).translated (0.0f, on ? 1.0f : 0.0f);
            // The lamp takes a fifth of the face height as its radius, up to 4: a face 15 high
            // gives 3, and from 20 on it stays 4.
            const float lampRadius = std::min (4.0f, face.getHeight() * 0.2f);
            drawLamp (g, { face.getX() + lampRadius + 3.0f, face.getCentreY() }, lampRadius, on);
            // Leaves 3 pixels free on both sides of the lamp. With radius 4 its centre is at 7, it
            // covers 3 to 11, and the text area starts at 14.
            face.removeFromLeft (lampRadius * 2.0f + 6.0f);
            const auto text = (on ? onText : offText).toUpperCase();
            if (on)
                drawGlowText (g, text, oswald (captionHeight()), face, colours::orange, 0.5f);
            else
                drawLabel (g, text, face, captionHeight(), colours::label);
        };
    }

    // A small square button with a symbol, lit when on.
    Painter iconButton (std::function<juce::Path (juce::Rectangle<float>)> symbol)
    {
        // The symbol function is copied into the painter for the same reason as the texts of
        // lampButton. It is called with the area already moved, so the path it returns needs no
        // offset of its own.
        return [symbol] (juce::Graphics& g, juce::Rectangle<float> r, bool on) {
            drawButtonFace (g, r.reduced (1.0f), on, 3.0f);
            const auto area = r.reduced (5.0f).translated (0.0f, on ? 1.0f : 0.0f);
            const auto path = symbol (area);
            if (on)
                drawGlowStroke (g, path, colours::orange, 1.6f);
            else
            {
                g.setColour (colours::dimLabel);
                g.strokePath (path, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            }
        };
    }

    // A text button without lamp (octave ranges): the text itself lights.
    Painter textButton (juce::String text)
    {
        // The text is drawn as given, without the upper-casing of lampButton; the callers pass
        // octave signs such as +1, where case means nothing.
        return [text] (juce::Graphics& g, juce::Rectangle<float> r, bool on) {
            drawButtonFace (g, r.reduced (1.0f), on, 3.0f);
            const auto area = r.reduced (2.0f).translated (0.0f, on ? 1.0f : 0.0f);
            if (on)
                drawGlowText (g, text, oswald (captionHeight (true), true), area, colours::orange, 0.8f);
            else
                drawLabel (g, text, area, captionHeight(), colours::dimLabel);
        };
    }

    // Each text is both a frame and a segment: three texts make three frames, and each frame shows
    // all three with a different one lit. The order of the texts is therefore the order of the
    // positions along the width and of the frames down the strip.
    juce::Image switchStrip (int w, int h, const juce::StringArray& texts)
    {
        const int n = texts.size();
        return verticalStrip (w, h, n, [&] (juce::Graphics& g, int selected) {
            const juce::Rectangle<float> r (0.0f, 0.0f, (float) w, (float) h);
            // The dark base stays visible as the border and as the gaps between the segments.
            g.setColour (juce::Colours::black.withAlpha (0.75f));
            g.fillRoundedRectangle (r, 4.0f);
            // One pixel is kept free on either side. At a width of 62 with three texts a segment
            // is 60 / 3 = 20 wide.
            const float segment = (r.getWidth() - 2.0f) / (float) n;
            for (int i = 0; i < n; ++i)
            {
                // Half a pixel comes off each side, so neighbours are one pixel apart: with
                // segments of 20 the first cell covers 1.5 to 20.5 and the second starts at 21.5.
                const auto cell = juce::Rectangle<float> (1.0f + segment * (float) i, 1.0f, segment, r.getHeight() - 2.0f).reduced (0.5f, 0.0f);
                const bool on = i == selected;
                drawButtonFace (g, cell, on, 3.0f);
                const auto text = texts[i].toUpperCase();
                const auto area = cell.reduced (2.0f, 1.0f).translated (0.0f, on ? 1.0f : 0.0f);
                if (on)
                {
                    // The bar is placed from the cell and not from the text area, so it does not
                    // take part in the text's one-pixel shift.
                    g.setColour (colours::orange);
                    g.fillRect (cell.getX() + 4.0f, cell.getBottom() - 3.0f, cell.getWidth() - 8.0f, 1.5f);
                    drawGlowText (g, text, oswald (captionHeight (true), true), area.withTrimmedBottom (2.0f), colours::orange, 0.6f);
                }
                else
                    drawLabel (g, text, area.withTrimmedBottom (2.0f), captionHeight(), colours::dimLabel);
            }
        });
    }

    // A closed outline of five corners, with the tip at the lower left. In a 10 x 10 area they are
    // (1, 9), (3, 5), (7, 1), (9, 3) and (5, 7). The fixed insets need a roughly square area, or
    // the long sides no longer run at 45 degrees.
    juce::Path pencilSymbol (juce::Rectangle<float> a)
    {
        juce::Path p;
        p.startNewSubPath (a.getX() + 1.0f, a.getBottom() - 1.0f);
        p.lineTo (a.getX() + 3.0f, a.getBottom() - 5.0f);
        p.lineTo (a.getRight() - 3.0f, a.getY() + 1.0f);
        p.lineTo (a.getRight() - 1.0f, a.getY() + 3.0f);
        p.lineTo (a.getX() + 5.0f, a.getBottom() - 3.0f);
        p.closeSubPath();
        return p;
    }

    // The table-editor buttons under the wave screens.
    Painter editButton (juce::String text)
    {
        return [text] (juce::Graphics& g, juce::Rectangle<float> r, bool down) {
            // The state goes in negated here, unlike in the other painters: the upper half gets
            // the face they use for on, and the pressed half the plain one.
            drawButtonFace (g, r.reduced (1.0f), ! down, 4.0f);
            auto area = r.reduced (6.0f, 4.0f);
            // Cuts a square off the left end, as wide as the area is high, which gives
            // pencilSymbol its square. The label is laid out in what remains of the area.
            auto icon = area.removeFromLeft (area.getHeight());
            g.setColour (colours::orange);
            g.strokePath (pencilSymbol (icon.reduced (1.0f)), juce::PathStrokeType (1.3f));
            drawLabel (g, text, area, captionHeight(), down ? colours::label : colours::dimLabel);
        };
    }
}

// Appends one strip per control. The names must match the entries of the frame size table, because
// the same string is used to look up the size and to name the image.
void addButtonsAndSwitches (Entries& entries, tessel::ParameterLayoutHost& parameters)
{
    const auto button = [&] (const char* name, const Painter& paint) {
        const auto entry = juce::String ("3D/buttons/") + name;
        const auto size = frameSizeOf (entry);
        entries.push_back ({ entry, twoStates (size.x, size.y, paint), 2 });
    };
    // The frame count comes from the parameter, so a position added to the parameter gives one
    // more frame and narrower segments at the same frame width.
    const auto switchOf = [&] (const char* name, const char* parameter) {
        const auto entry = juce::String ("3D/buttons/") + name;
        const auto size = frameSizeOf (entry);
        const auto texts = positionTexts (parameters, parameter);
        entries.push_back ({ entry, switchStrip (size.x, size.y, texts), texts.size() });
    };

    // Two-position parameters drawn as lamp buttons: position 0 names the off half and position 1
    // the on half. StringArray returns an empty string for an index past its end, and lampButton
    // would then repeat the off text.
    const auto chordModes = positionTexts (parameters, "ChordMode");
    const auto sumModes = positionTexts (parameters, "AuxModSum");

    switchOf ("arp_mode_button.png", "ArpeggioOrder");
    button ("chord_button.png", lampButton ("Chord"));
    button ("chord_mode_button.png", lampButton (chordModes[0], chordModes[1]));
    switchOf ("chorus_mode_button.png", "ChorusMode");
    button ("delay_crossfeed_button.png", iconButton (gui::symbols::cross));
    button ("delay_link_button.png", iconButton (gui::symbols::link));
    button ("delay_sync_button.png", iconButton (gui::symbols::note));
    switchOf ("env_1_2_button.png", "AuxModEnvSource");
    button ("hold_button.png", lampButton ("Hold"));
    button ("lfo_edit_button_v2.png", editButton ("EDIT LFO"));
    switchOf ("noise_colour_button.png", "NoiseType");
    button ("oct_mode_button_+1.png", textButton ("+1"));
    button ("oct_mode_button_+2.png", textButton ("+2"));
    button ("oct_mode_button_-1.png", textButton ("-1"));
    switchOf ("off-mild-wild-button.png", "GlideSpread");
    button ("retrigger_button.png", iconButton (gui::symbols::retrigger));
    switchOf ("ringmod_button.png", "RingModulation");
    button ("sum-mult-button.png", lampButton (sumModes[0], sumModes[1]));
    switchOf ("user_wave_lfo_button.png", "LFOToTable1Source");
    button ("wt_edit_button_v2.png", editButton ("EDIT WT"));
}

void addKeysAndMisc (Entries& entries, tessel::ParameterLayoutHost& parameters)
{
    // Keys at the front panel's size: 29 white keys over 1643 x 361, black keys 0.62 wide
    // and 0.66 long.
    constexpr int whiteW = 56, whiteH = 361, blackW = 35, blackH = 238;
    // The key sizes are constexpr and used only by value, which is why this lambda can read them
    // without a capture.
    const auto whiteKey = [] (bool down) {
        // The image starts cleared to transparent, so the corners outside the rounded shapes do
        // not show leftover memory.
        juce::Image image (juce::Image::ARGB, whiteW, whiteH, true);
        juce::Graphics g (image);
        const juce::Rectangle<float> r (0.0f, 0.0f, (float) whiteW, (float) whiteH);
        g.setGradientFill (juce::ColourGradient (juce::Colour (down ? 0xffc9c1b4 : 0xffece6dc), 0.0f, 0.0f,
                                                 juce::Colour (down ? 0xffb3ab9f : 0xfff8f4ee), 0.0f, r.getBottom(), false));
        g.fillRoundedRectangle (r.withTrimmedRight (1.0f), 3.0f);
        // A shadow falls on the key from above. It reaches 26 pixels down on a pressed key and 14
        // on a raised one, and is darker when pressed; below its end the gradient stays
        // transparent and leaves the key's colour alone.
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (down ? 0.45f : 0.3f), 0.0f, 0.0f,
                                                 juce::Colours::transparentBlack, 0.0f, down ? 26.0f : 14.0f, false));
        g.fillRect (r);
        // The front lip: a pressed key shows less of it.
        const float lip = down ? 6.0f : 12.0f;
        // The lip covers the last 12 rows, 349 to 361, or 6 rows from 355 when pressed. It goes
        // over the body and the shadow, so it has to be drawn after them.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffd8d1c6), 0.0f, r.getBottom() - lip,
                                                 juce::Colour (0xff9d958b), 0.0f, r.getBottom(), false));
        g.fillRoundedRectangle (r.withTop (r.getBottom() - lip).withTrimmedRight (1.0f), 3.0f);
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        // The seam to the next key lies in the last column, x = 55. The rounded fills are trimmed
        // by one pixel on the right to leave that column to it.
        g.drawVerticalLine (whiteW - 1, 0.0f, r.getBottom());
        if (down)
        {
            // A held key glows warm from the lip up, so a chord reads at a glance.
            g.setGradientFill (juce::ColourGradient (colours::orange.withAlpha (0.12f), 0.0f, 0.0f,
                                                     colours::orange.withAlpha (0.38f), 0.0f, r.getBottom(), false));
            g.fillRect (r.withTrimmedRight (1.0f));
        }
        return image;
    };
    // The size follows from the white key: 0.62 x 56 = 34.72 gives 35, and 0.66 x 361 = 238.26
    // gives 238.
    const auto blackKey = [] (bool down) {
        juce::Image image (juce::Image::ARGB, blackW, blackH, true);
        juce::Graphics g (image);
        const juce::Rectangle<float> r (0.0f, 0.0f, (float) blackW, (float) blackH);
        g.setColour (juce::Colour (0xff050505));
        g.fillRoundedRectangle (r, 3.0f);
        // The raised top is 27 wide and ends 16 pixels above the front edge, or 8 when pressed.
        // The near-black base drawn before it shows as the side bevels and the front face, so a
        // held key shows less of its front.
        const auto top = r.reduced (4.0f, 0.0f).withTrimmedBottom (down ? 8.0f : 16.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (down ? 0xff1a1818 : 0xff2e2b2b), 0.0f, 0.0f,
                                                 juce::Colour (down ? 0xff100f0f : 0xff1b1a1a), 0.0f, top.getBottom(), false));
        g.fillRoundedRectangle (top, 2.0f);
        g.setColour (juce::Colours::white.withAlpha (down ? 0.06f : 0.14f));
        // A narrow sheen along the left of the top. Its corner radius is half its width of 3,
        // which rounds the ends fully.
        g.fillRoundedRectangle (top.getX() + 3.0f, top.getY() + 4.0f, 3.0f, top.getHeight() - 10.0f, 1.5f);
        if (down)
        {
            g.setGradientFill (juce::ColourGradient (colours::orange.withAlpha (0.18f), 0.0f, 0.0f,
                                                     colours::orange.withAlpha (0.6f), 0.0f, top.getBottom(), false));
            g.fillRoundedRectangle (top, 2.0f);
            g.setColour (colours::orange);
            // A bright bar near the front end. On a pressed key the top ends at 230, so the bar
            // covers 226 to 229.
            g.fillRect (top.getX() + 2.0f, top.getBottom() - 4.0f, top.getWidth() - 4.0f, 3.0f);
        }
        return image;
    };
    // Keys are not strips: up and down are separate entries of one frame each, unlike the
    // two-state buttons.
    entries.push_back ({ "3D/keys/black_key_down.png", blackKey (true), 1 });
    entries.push_back ({ "3D/keys/black_key_up.png", blackKey (false), 1 });
    entries.push_back ({ "3D/keys/white_key_down.png", whiteKey (true), 1 });
    entries.push_back ({ "3D/keys/white_key_up.png", whiteKey (false), 1 });

    // The effect sections' on/off lamp and the section lock (the lock fits the 15 x 19 corner
    // the narrowest sections leave it).
    const auto led = frameSizeOf ("3D/misc/led.png"), lock = frameSizeOf ("3D/misc/lock_icon.png");
    // The lamp has a fixed radius of 7 around the centre, so it does not grow with the frame size.
    entries.push_back ({ "3D/misc/led.png", twoStates (led.x, led.y, [] (juce::Graphics& g, juce::Rectangle<float> r, bool on) {
                             drawLamp (g, r.getCentre(), 7.0f, on);
                         }), 2 });
    entries.push_back ({ "3D/misc/lock_icon.png", twoStates (lock.x, lock.y, [] (juce::Graphics& g, juce::Rectangle<float> r, bool on) {
                             // The state changes the shape as well as the colour. In a 15 x 19
                             // frame the insets leave 12 x 16, and the trim on the right then
                             // leaves 9 x 16 for the lock.
                             const auto path = gui::symbols::padlock (r.reduced (1.5f, 1.5f).withTrimmedRight (3.0f), on);   // room for the open shackle
                             if (on)
                                 drawGlowStroke (g, path, colours::orange, 1.6f);
                             else
                             {
                                 g.setColour (colours::dimLabel);
                                 g.strokePath (path, juce::PathStrokeType (1.5f));
                             }
                         }), 2 });

    // Master octave: a row of lamps, one per octave, the current one lit.
    const auto octaves = positionTexts (parameters, "MasterOctave");
    const auto octaveFrame = frameSizeOf ("3D/misc/octave_select_led.png");
    entries.push_back ({ "3D/misc/octave_select_led.png",
                         verticalStrip (octaveFrame.x, octaveFrame.y, octaves.size(), [&] (juce::Graphics& g, int selected) {
                             // Divided as floats, so a width that the octave count does not divide
                             // evenly still spreads the lamps evenly over the frame.
                             const float cell = (float) octaveFrame.x / (float) octaves.size();
                             for (int i = 0; i < octaves.size(); ++i)
                             {
                                 // The middle of cell i: with cells 20 wide the lamps are centred
                                 // at 10, 30, 50 and so on.
                                 const float cx = cell * ((float) i + 0.5f);
                                 drawLamp (g, { cx, 11.0f }, 5.0f, i == selected);
                                 // Keeps the part before the first space, or the whole text if
                                 // there is none. Positive values then get a sign: "1" becomes
                                 // "+1", while "0" and "-1" stay as they are.
                                 auto text = octaves[i].upToFirstOccurrenceOf (" ", false, false);
                                 if (! text.startsWithChar ('-') && text != "0")
                                     text = "+" + text;
                                 // The label box is as wide as its cell and starts at 20, below
                                 // the lamp, which covers 6 to 16.
                                 drawLabel (g, text, { cx - cell * 0.5f, 20.0f, cell, 18.0f }, captionHeight(),
                                            i == selected ? colours::orange : colours::dimLabel);
                             }
                         }), octaves.size() });
}
}
