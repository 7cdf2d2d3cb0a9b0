// The skin archive the build draws and packs (build tree's data.cpt5), read through the
// program's own image source: every entry the front panel and the table editor ask for
// decodes, as a strip of the frame count and frame size its widget reads it with.

#include "gui/skin/ArchiveImageSource.h"
#include "gui/skin/DecodedImageCache.h"
#include "platform/Folders.h"
#include "testkit/ParameterLayoutHost.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// The path is joined at compile time from the build directory macro and a literal. The tests that
// rely on the file check for it themselves, so a missing build gives a clear message.
const juce::File builtArchive (ZEN_BINARY_DIR "/skin/data.cpt5");

// One archive entry and the strip it must hold: frames are stacked downwards, so the whole image
// is width wide and frames * height high.
struct Expected
{
    const char* name;
    int frames;                  // 0: the positions of the parameter below
    int width, height;           // of one frame
    // When set, the frame count comes from this parameter's range and the frames field is ignored.
    // A new choice in the parameter then makes the test fail until the strip has a frame for it.
    const char* parameter = nullptr;
};

// Knob areas are 90 x 103, displays 85 x 62, wheels 79 x 224, the keyboard 1643 x 361 over
// 29 white keys; two-state buttons are two halves; the table editor's strips have one frame
// per table position (256) or per harmonic fader step (127).
const Expected frontPanel[] = {
    { "3D/backgrounds/zentrova3_background_lfo_sync_screen_version.jpg", 1, 2600, 1200 },
    { "3D/buttons/arp_mode_button.png", 0, 98, 24, "ArpeggioOrder" },
    { "3D/buttons/chord_button.png", 2, 100, 38 },
    { "3D/buttons/chord_mode_button.png", 2, 100, 38 },
    { "3D/buttons/chorus_mode_button.png", 0, 92, 28, "ChorusMode" },
    { "3D/buttons/delay_crossfeed_button.png", 2, 21, 32 },
    { "3D/buttons/delay_link_button.png", 2, 21, 32 },
    { "3D/buttons/delay_sync_button.png", 2, 21, 32 },
    { "3D/buttons/env_1_2_button.png", 0, 96, 28, "AuxModEnvSource" },
    { "3D/buttons/hold_button.png", 2, 80, 36 },
    { "3D/buttons/lfo_edit_button_v2.png", 2, 88, 29 },
    { "3D/buttons/noise_colour_button.png", 0, 100, 28, "NoiseType" },
    { "3D/buttons/oct_mode_button_+1.png", 2, 23, 22 },
    { "3D/buttons/oct_mode_button_+2.png", 2, 23, 22 },
    { "3D/buttons/oct_mode_button_-1.png", 2, 23, 22 },
    { "3D/buttons/off-mild-wild-button.png", 0, 92, 28, "GlideSpread" },
    { "3D/buttons/retrigger_button.png", 2, 28, 26 },
    { "3D/buttons/ringmod_button.png", 0, 100, 28, "RingModulation" },
    { "3D/buttons/sum-mult-button.png", 2, 96, 28 },
    { "3D/buttons/user_wave_lfo_button.png", 0, 96, 28, "LFOToTable1Source" },
    { "3D/buttons/wt_edit_button_v2.png", 2, 88, 29 },
    { "3D/displays/zentrova3_display_arp_mode.png", 0, 85, 62, "Arpeggio" },
    { "3D/displays/zentrova3_display_at_dest.png", 0, 85, 62, "AftertouchDest" },
    { "3D/displays/zentrova3_display_aux_mod_dest.png", 0, 85, 62, "AuxModDestination" },
    { "3D/displays/zentrova3_display_bend_up_down.png", 0, 85, 62, "BendRangeDown" },
    { "3D/displays/zentrova3_display_chord_key.png", 0, 85, 62, "ChordKey" },
    { "3D/displays/zentrova3_display_expression_dest.png", 0, 85, 62, "ExpressionDest" },
    { "3D/displays/zentrova3_display_filter_type.png", 0, 85, 62, "FilterType" },
    { "3D/displays/zentrova3_display_glide_type.png", 0, 85, 62, "GlideType" },
    { "3D/displays/zentrova3_display_lfo_1_2_waveform.png", 0, 85, 62, "LFO2Waveform" },
    { "3D/displays/zentrova3_display_lfo_sync.png", 0, 85, 62, "LFO2Sync" },
    { "3D/displays/zentrova3_display_macro.png", 33, 71, 27 },
    { "3D/displays/zentrova3_display_modwheel_dest.png", 0, 85, 62, "ModWheelDest" },
    { "3D/displays/zentrova3_display_oct_mode.png", 0, 85, 62, "ArpeggioOctDir" },
    { "3D/displays/zentrova3_display_osc_1_2_waveform.png", 0, 85, 62, "Osc2Waveform" },
    { "3D/displays/zentrova3_display_pan_mode.png", 0, 85, 62, "PanMode" },
    { "3D/displays/zentrova3_display_polyphony.png", 0, 85, 62, "Function" },
    { "3D/displays/zentrova3_display_reverb_preset.png", 5, 85, 62 },
    { "3D/displays/zentrova3_display_triggering.png", 0, 85, 62, "Triggering" },
    { "3D/displays/zentrova3_display_unison_mode.png", 0, 85, 62, "UnisonMode" },
    { "3D/displays/zentrova3_display_velocity_dest.png", 0, 85, 62, "VelocityDest" },
    { "3D/keys/black_key_down.png", 1, 35, 238 },
    { "3D/keys/black_key_up.png", 1, 35, 238 },
    { "3D/keys/white_key_down.png", 1, 56, 361 },
    { "3D/keys/white_key_up.png", 1, 56, 361 },
    { "3D/knobs/zentrova3_knob_v4.png", 127, 90, 103 },
    { "3D/knobs/knob_pointer.png", 127, 90, 103 },
    { "3D/misc/led.png", 2, 22, 22 },
    { "3D/misc/lock_icon.png", 2, 15, 19 },
    { "3D/misc/octave_select_led.png", 0, 92, 40, "MasterOctave" },
    { "3D/wheels/zentrova3_wheel_bend.png", 127, 79, 224 },
    { "3D/wheels/zentrova3_wheel_mod.png", 127, 79, 224 },
};

// These entries name no parameter, so their frame counts are the literal ones:
// position-pointer-fluid-blue.png with 256 frames of 30 rows must be 7680 pixels high.
const Expected tableEditor[] = {
    { "Wavetable-3D/backgrounds/waveform-editor-background-lfo-cropped.jpg", 1, 2000, 1140 },
    { "Wavetable-3D/backgrounds/waveform-editor-background-vco-overtones-removed-cropped.jpg", 1, 2000, 1140 },
    { "Wavetable-3D/buttons/button-get-lfo1.png", 2, 166, 69 },
    { "Wavetable-3D/buttons/button-get-lfo2.png", 2, 166, 69 },
    { "Wavetable-3D/buttons/button-get-osc1.png", 2, 166, 69 },
    { "Wavetable-3D/buttons/button-get-osc2.png", 2, 166, 69 },
    { "Wavetable-3D/buttons/button-morph-mode.png", 2, 124, 85 },
    { "Wavetable-3D/buttons/button-page-selection-lfo1.png", 2, 168, 66 },
    { "Wavetable-3D/buttons/button-page-selection-lfo2.png", 2, 168, 66 },
    { "Wavetable-3D/buttons/button-page-selection-osc1.png", 2, 168, 66 },
    { "Wavetable-3D/buttons/button-page-selection-osc2.png", 2, 168, 66 },
    { "Wavetable-3D/buttons/button-revert.png", 2, 137, 69 },
    { "Wavetable-3D/buttons/button-save.png", 2, 66, 66 },
    { "Wavetable-3D/buttons/button-waveform.png", 11, 124, 645 },
    { "Wavetable-3D/screen/2d-3d-buttons.png", 2, 86, 34 },
    { "Wavetable-3D/screen/Position_Pointer_Minus.png", 1, 29, 27 },
    { "Wavetable-3D/screen/Position_Pointer_Plus.png", 1, 29, 27 },
    { "Wavetable-3D/screen/grids-x.png", 6, 1375, 451 },
    { "Wavetable-3D/screen/grids-y.png", 6, 1375, 451 },
    { "Wavetable-3D/screen/harmonic-fader-blue.png", 127, 27, 178 },
    { "Wavetable-3D/screen/harmonic-fader-greyed-out.png", 127, 27, 178 },
    { "Wavetable-3D/screen/position-pointer-fluid-blue.png", 256, 1330, 30 },
    { "Wavetable-3D/screen/position-window-fluid-blue.png", 256, 1389, 60 },
    { "Wavetable-3D/screen/waveform-editor-frame.png", 1, 1385, 461 },
    { "Wavetable-3D/screen/wavetable-position-bar.png", 1, 1284, 14 },
    { "Wavetable-3D/screen/x-division-buttons.png", 6, 251, 34 },
    { "Wavetable-3D/screen/y-division-buttons.png", 6, 43, 195 },
    { "Wavetable-3D/waveform-editor-knob.png", 127, 165, 258 },
};

// The number of whole values in the range, both ends included: "PanMode" runs 1..5 and gives 5,
// "FilterType" runs 0..8 and gives 9. This fits parameters that move in steps of one.
int positionsOf (tessel::ParameterLayoutHost& host, const char* identifier)
{
    // The result of the lookup is used without a check, so the identifier has to be one the
    // parameter layout defines.
    const auto range = host.state.getParameter (identifier)->getNormalisableRange();
    return (int) (range.end - range.start) + 1;
}
}

TEST (SkinArchive, EveryEntryDecodesWithItsFramesAndSize)
{
    ASSERT_TRUE (builtArchive.existsAsFile()) << "build the zen_skin target";
    // Entries extracted from another archive earlier in this process must not stand in.
    const auto module = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFileNameWithoutExtension();
    // Both clean-ups come before the source is built: this one removes the extracted files on
    // disk, the next drops decoded images from memory. With either left in place, an entry could
    // be answered from earlier work and not from this archive.
    tessel::platform::privateTempFolder().getChildFile (module).deleteRecursively();
    tessel::DecodedImageCache::releaseUnused();
    const tessel::ArchiveImageSource source (builtArchive);
    ASSERT_TRUE (source.isAvailable());

    // Needed just for the ranges of the parameters that the entries name.
    tessel::ParameterLayoutHost parameters;
    // Grows once an entry has decoded and its size was compared, so the total at the end shows how
    // many entries got that far.
    int checked = 0;
    const auto check = [&] (const Expected& e) {
        SCOPED_TRACE (e.name);
        const int frames = e.parameter != nullptr ? positionsOf (parameters, e.parameter) : e.frames;
        const auto image = source.getImage (e.name);
        // Inside the lambda a failed ASSERT returns from the lambda alone: the loop goes on to the
        // next entry, and the missing one leaves the count below 80.
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), e.width);
        // For the knob strip this is 103 * 127 = 13081 rows. A strip with one frame too few or too
        // many is caught here.
        EXPECT_EQ (image.getHeight(), e.height * frames);
        ++checked;
    };
    for (const auto& e : frontPanel)
        check (e);
    for (const auto& e : tableEditor)
        check (e);
    // 52 front panel entries and 28 table editor entries. An entry added to or taken from a list
    // needs its size below changed, this total, and the count in the next test.
    EXPECT_EQ (checked, 80);
    EXPECT_EQ (std::size (frontPanel), 52u);
    EXPECT_EQ (std::size (tableEditor), 28u);
}

TEST (SkinArchive, HoldsNothingBeyondTheSkinEntries)
{
    // Reads the archive's own list of entries and not the image source, so files that nothing asks
    // for are counted too.
    const tessel::tsl::CPTFile archive (builtArchive);
    int files = 0;
    // Folder entries are skipped, since the expected number covers files. Together with the 80
    // names decoded in the previous test, this pins the archive's content to the two lists.
    for (const auto& entry : archive.getEntries())
        if (! entry.isFolder)
            ++files;
    EXPECT_EQ (files, 80);
}

TEST (SkinArchive, ChoiceDisplaysAreNotBlankInAnyFrame)
{
    // Every frame of a choice display carries its choice's own drawing: frames differ from
    // each other and from an empty screen.
    const tessel::ArchiveImageSource source (builtArchive);
    for (const auto& e : frontPanel)
    {
        // The path picks out the displays, so a new one is covered as soon as it is in the list,
        // whether its frame count is literal or comes from a parameter.
        if (juce::String (e.name).contains ("/displays/") == false)
            continue;
        SCOPED_TRACE (e.name);
        const auto image = source.getImage (e.name);
        ASSERT_TRUE (image.isValid());
        // Taken from the image itself, so no parameter lookup is needed: a strip of 310 rows with
        // frames of 62 gives 5.
        const int frames = image.getHeight() / e.height;
        std::set<juce::uint64> hashes;
        for (int f = 0; f < frames; ++f)
        {
            // Opens one frame's rectangle of the strip, so the pixel coordinates in the loops
            // start at 0 for each frame.
            const juce::Image::BitmapData data (image, 0, f * e.height, e.width, e.height);
            // Each pixel is mixed in by an exclusive or and a multiplication, so the order counts:
            // the same pixels in other places give another hash. The product overflows on purpose,
            // as unsigned arithmetic wraps around.
            juce::uint64 hash = 1469598103934665603ull;
            for (int y = 0; y < e.height; ++y)
                for (int x = 0; x < e.width; ++x)
                    hash = (hash ^ (juce::uint64) data.getPixelColour (x, y).getARGB()) * 1099511628211ull;
            hashes.insert (hash);
        }
        // Equal hashes collapse into one entry of the set, so two identical frames among nine
        // would leave eight.
        EXPECT_EQ ((int) hashes.size(), frames);
    }
}

TEST (SkinArchive, KnobFramesShowTheirPositionOnTheArcAndTheIndicator)
{
    const tessel::ArchiveImageSource source (builtArchive);
    const auto strip = source.getImage ("3D/knobs/zentrova3_knob_v4.png");
    ASSERT_TRUE (strip.isValid());
    const juce::Point<float> centre (45.0f, 33.0f);   // where the knob draws its corona
    // Reads the strip directly, without a knob, so a failure points to the artwork and not to the
    // drawing code. Degrees run clockwise from twelve o'clock, and the frame's number selects the
    // rows.
    const auto at = [&] (int frame, float radius, float degrees) {
        const auto p = centre.getPointOnCircumference (radius, juce::degreesToRadians (degrees));
        return strip.getPixelAt (juce::roundToInt (p.x), frame * 103 + juce::roundToInt (p.y));
    };
    // Limits and not one exact colour, so shading and smoothing along the arc do not upset the
    // check.
    const auto isOrange = [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 40 && c.getGreen() < 150 && c.getBlue() < 80; };

    // The value arc (radius 24.5) lights from seven o'clock (225 degrees) to the position.
    struct Probe { int frame; float degrees; bool lit; };
    // Frame f stands at 225 + 270 * f / 126 degrees: 225, 360 and 495 for the frames probed.
    // Angles go on past 360 so that they keep growing along the travel; 460 is the same place as
    // 100. For frame 63 the probe at 350 is thus lit, and the one at 380, 20 degrees past the
    // position, is dark.
    for (const auto& p : { Probe { 0, 250, false }, Probe { 0, 350, false }, Probe { 0, 460, false },
                           Probe { 63, 250, true }, Probe { 63, 350, true }, Probe { 63, 380, false },
                           Probe { 126, 250, true }, Probe { 126, 350, true }, Probe { 126, 460, true } })
        EXPECT_EQ (isOrange (at (p.frame, 24.5f, p.degrees)), p.lit) << "frame " << p.frame << " at " << p.degrees;

    // The indicator points at the position: pale on its line, dark cap across from it.
    const std::pair<int, float> pointers[] = { { 0, 225.0f }, { 63, 360.0f }, { 126, 495.0f } };
    // The angles are the positions of the first, middle and last frame, the same ones the arc ends
    // at.
    for (const auto& [frame, degrees] : pointers)
    {
        // Radius 12 lies well inside the arc, on the body of the knob, so the arc's own colour
        // cannot satisfy this check.
        EXPECT_GT (at (frame, 12.0f, degrees).getBrightness(), 0.7f) << frame;
        // Half a turn further is the far side of the cap: for frame 63 this is 540 degrees, which
        // is six o'clock. Without this check a cap that is pale all over would pass.
        EXPECT_LT (at (frame, 12.0f, degrees + 180.0f).getBrightness(), 0.5f) << frame;
    }
}
