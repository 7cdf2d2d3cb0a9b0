// LED choice displays: one 85 x 62 frame per position of the display's parameter, each
// showing that position's own text (and a symbol for waveforms and filter types), read
// from the parameter set.

#include "SkinEntries.h"
#include "SkinStyle.h"
#include "WaveSymbols.h"

#include "testkit/ParameterLayoutHost.h"

namespace tessel::skin
{
namespace
{
    constexpr int displayWidth = 85, displayHeight = 62;

    // How a frame lays out its text. The number and key looks use two text sizes, and the wave and
    // filter looks put a symbol above a caption.
    enum class Look { text, wave, lfoWave, filter, number, key };

    // One row describes one strip. The number of frames is not stored here, as addDisplays takes
    // it from the texts.
    struct DisplaySpec
    {
        const char* entry;
        const char* parameter;       // nullptr: texts given below
        Look look;
    };

    // A new display needs only a row, provided its parameter exists in the layout. The three
    // symbol looks also need texts that their symbol functions understand, since they are handed
    // the text and not the position.
    const DisplaySpec displays[] = {
        { "zentrova3_display_arp_mode.png", "Arpeggio", Look::text },
        { "zentrova3_display_at_dest.png", "AftertouchDest", Look::text },
        { "zentrova3_display_aux_mod_dest.png", "AuxModDestination", Look::text },
        { "zentrova3_display_bend_up_down.png", "BendRangeUp", Look::number },
        { "zentrova3_display_chord_key.png", "ChordKey", Look::key },
        { "zentrova3_display_expression_dest.png", "ExpressionDest", Look::text },
        { "zentrova3_display_filter_type.png", "FilterType", Look::filter },
        { "zentrova3_display_glide_type.png", "GlideType", Look::text },
        { "zentrova3_display_lfo_1_2_waveform.png", "LFO1Waveform", Look::lfoWave },
        { "zentrova3_display_lfo_sync.png", "LFO1Sync", Look::text },
        { "zentrova3_display_modwheel_dest.png", "ModWheelDest", Look::text },
        { "zentrova3_display_oct_mode.png", "ArpeggioOctDir", Look::text },
        { "zentrova3_display_osc_1_2_waveform.png", "Osc1Waveform", Look::wave },
        { "zentrova3_display_pan_mode.png", "PanMode", Look::text },
        { "zentrova3_display_polyphony.png", "Function", Look::text },
        { "zentrova3_display_reverb_preset.png", nullptr, Look::text },
        { "zentrova3_display_triggering.png", "Triggering", Look::text },
        { "zentrova3_display_unison_mode.png", "UnisonMode", Look::text },
        { "zentrova3_display_velocity_dest.png", "VelocityDest", Look::text },
    };

    // The reverb preset display has no parameter: its five presets are a per-instance
    // setting, named as its menu names them.
    const juce::StringArray reverbPresets { "1 (Slapback)", "2 (Small)", "3 (Medium)", "4 (Large)", "5 (Huge)" };

    // Texts on one line when they fit, else on two balanced lines.
    void drawScreenText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float maxHeight)
    {
        // Upper-cased before measuring, because the capitals are what gets drawn and they have
        // other widths.
        const auto upper = text.toUpperCase();
        const auto oneLine = oswald (maxHeight);
        // Two pixels are kept free on each side. A single word stays on one line even when it is
        // too wide, as there is no space to split it at; past this test there is at least one
        // space, so the search below finds a split.
        if (oneLine.getStringWidthFloat (upper) <= area.getWidth() - 4.0f || ! upper.containsChar (' '))
        {
            drawGlowText (g, upper, oneLine, area, colours::orange);
            return;
        }

        // Split at the space nearest the middle.
        int best = -1;
        // "LOW PASS 24" has 11 characters and its middle is 5. The spaces at 3 and 8 are 2 and 3
        // away, so it splits into "LOW" and "PASS 24". On a tie the earlier space stays, since
        // only a smaller distance replaces it.
        for (int i = upper.indexOfChar (' '); i >= 0; i = upper.indexOfChar (i + 1, ' '))
            if (best < 0 || std::abs (i - upper.length() / 2) < std::abs (best - upper.length() / 2))
                best = i;
        const auto first = upper.substring (0, best).trim(), second = upper.substring (best + 1).trim();
        // Two lines use 82 percent of the one-line height, or 46 percent of the area if that is
        // less, but not less than the caption height. A maximum of 21 in an area 50 high gives
        // 17.22, as 23 is the larger limit.
        const float lineHeight = std::max (captionHeight(), std::min (maxHeight * 0.82f, area.getHeight() * 0.46f));
        const auto font = oswald (lineHeight);
        // The block of 2.1 line heights is centred in the area. The first half is cut from it
        // below, which leaves the second line its other half.
        auto top = area.withSizeKeepingCentre (area.getWidth(), lineHeight * 2.1f);
        drawGlowText (g, first, font, top.removeFromTop (top.getHeight() * 0.5f), colours::orange);
        drawGlowText (g, second, font, top, colours::orange);
    }

    void drawMenuMark (juce::Graphics& g, juce::Rectangle<float> glass)
    {
        // The choice menu opens from the top-right corner.
        juce::Path mark;
        // The triangle is 6 wide and points down; its right corner ends 4 pixels inside the glass.
        const float x = glass.getRight() - 10.0f, y = glass.getY() + 4.0f;
        mark.addTriangle (x, y, x + 6.0f, y, x + 3.0f, y + 4.0f);
        g.setColour (colours::orange.withAlpha (0.55f));
        g.fillPath (mark);
    }

    void drawFrame (juce::Graphics& g, Look look, const juce::String& text, int index, int count)
    {
        // The screen has to come first, both as the background and because the glass rectangle it
        // returns places everything after it.
        const auto glass = drawScreen (g, { 0.0f, 0.0f, (float) displayWidth, (float) displayHeight });
        drawMenuMark (g, glass);
        const auto inner = glass.reduced (4.0f, 3.0f);

        switch (look)
        {
            case Look::text:
                drawScreenText (g, text, inner, std::max (21.0f, captionHeight()));
                break;

            case Look::number:
            {
                // Works on a copy, because removeFromTop shrinks the rectangle it is called on.
                // The number takes the upper 68 percent and the unit what is left.
                auto area = inner;
                drawGlowText (g, text, oswald (26.0f, true), area.removeFromTop (inner.getHeight() * 0.68f), colours::orange);
                drawGlowText (g, "SEMITONES", oswald (captionHeight()), area, colours::orange.withAlpha (0.75f), 0.5f);
                break;
            }

            case Look::key:
            {
                const auto upper = text.toUpperCase();
                // A text without a space is one large word. Otherwise the part before the first
                // space goes large on top and the rest small below, so "C MINOR" would show C over
                // MINOR.
                if (! upper.containsChar (' '))
                {
                    drawScreenText (g, upper, inner, 24.0f);
                    break;
                }
                auto area = inner;
                drawGlowText (g, upper.upToFirstOccurrenceOf (" ", false, false), oswald (25.0f, true),
                              area.removeFromTop (inner.getHeight() * 0.62f), colours::orange);
                drawGlowText (g, upper.fromFirstOccurrenceOf (" ", false, false), oswald (captionHeight()), area, colours::orange, 0.6f);
                break;
            }

            case Look::wave:
            case Look::lfoWave:
            case Look::filter:
            {
                auto area = inner;
                // The caption takes the lowest 20 pixels, and the symbol is fitted into the
                // remainder.
                auto caption = area.removeFromBottom (20.0f);
                const auto symbolArea = area.reduced (4.0f, 3.0f);
                // The symbol is chosen by the position's text, so changing a parameter's wording
                // can change the drawing as well as the caption.
                const auto symbol = look == Look::filter ? filterSymbol (text, symbolArea)
                                  : look == Look::wave  ? oscWaveSymbol (text, symbolArea)
                                                        : lfoWaveSymbol (text, symbolArea);
                drawGlowStroke (g, symbol, colours::orange, 1.6f);
                drawGlowText (g, text.toUpperCase(), oswald (captionHeight()), caption, colours::orange, 0.6f);
                break;
            }
        }
        juce::ignoreUnused (index, count);
    }
}

// Returns one text per whole-number value, in rising order, so index 0 belongs to the start of the
// range. The switch strips use it too, and their frame order depends on this. The identifier must
// exist in the layout, as the assertion checks that only in debug builds.
juce::StringArray positionTexts (tessel::ParameterLayoutHost& parameters, const char* identifier)
{
    auto* parameter = parameters.state.getParameter (identifier);
    jassert (parameter != nullptr);
    const auto range = parameter->getNormalisableRange();
    juce::StringArray texts;
    // Both ends are included: a range of -2 to 2 gives five texts. getText expects the value
    // scaled to 0 to 1, hence the conversion.
    for (int v = (int) range.start; v <= (int) range.end; ++v)
        texts.add (parameter->getText (range.convertTo0to1 ((float) v), 64).trim());

    // Where the choices' menu texts say more than the bare value ("2 - Random" for "2"),
    // the screen shows the words.
    const auto choices = parameter->getAllValueStrings();
    // The two lists are matched by index, which means something only when they have the same
    // length. The prefix test then leaves alone a choice that has a dash of its own but does not
    // begin with the bare value.
    if (choices.size() == texts.size())
        for (int i = 0; i < texts.size(); ++i)
            if (choices[i].startsWith (texts[i] + " - "))
                texts.set (i, choices[i].fromFirstOccurrenceOf (" - ", false, false).trim());
    return texts;
}

// The order of the rows is the order of the entries, with the macro display last.
void addDisplays (Entries& entries, tessel::ParameterLayoutHost& parameters)
{
    for (const auto& spec : displays)
    {
        const auto texts = spec.parameter != nullptr ? positionTexts (parameters, spec.parameter) : reverbPresets;
        auto shown = texts;
        if (spec.parameter == nullptr)   // "1 (Slapback)" shows as "SLAPBACK"
            for (auto& t : shown)
                t = t.fromFirstOccurrenceOf ("(", false, false).upToLastOccurrenceOf (")", false, false);

        // The strip and the entry take their frame count from the same list, so the two cannot
        // disagree.
        entries.push_back ({ juce::String ("3D/displays/") + spec.entry,
                             verticalStrip (displayWidth, displayHeight, shown.size(),
                                            [&] (juce::Graphics& g, int i) { drawFrame (g, spec.look, shown[i], i, shown.size()); }),
                             shown.size() });
    }

    // The macro display: frame n shows how many parameters the macro drives (0 to 32).
    constexpr int macroFrames = 33;
    // There are 33 frames because 0 counts too, so the frame index is the number of links itself.
    // The drawing repeats the frame size 71 x 27 given here, and the two must change together.
    entries.push_back ({ "3D/displays/zentrova3_display_macro.png",
                         verticalStrip (71, 27, macroFrames, [] (juce::Graphics& g, int n) {
                             const auto glass = drawScreen (g, { 0.0f, 0.0f, 71.0f, 27.0f }, 4.0f);
                             const auto text = n == 1 ? juce::String ("1 LINK") : juce::String (n) + " LINKS";
                             // With no links the text is dimmed and its glow weakened, so an
                             // unused macro stands back from one that drives something.
                             drawGlowText (g, text, oswald (captionHeight()), glass.reduced (3.0f, 1.0f),
                                           n == 0 ? colours::orange.withAlpha (0.45f) : colours::orange, n == 0 ? 0.2f : 1.0f);
                         }),
                         macroFrames });
}
}
