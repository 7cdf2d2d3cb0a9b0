#pragma once

// The frame sizes of the skin's buttons, switches, lamps and lock, in design pixels: the
// size the skin generator draws each frame at, and the size the control keeps when the
// skin archive cannot supply its image, so that without the skin every control still has
// its place and its click target. The generator and the controls read this one table.

#include <juce_graphics/juce_graphics.h>

namespace tessel::skin
{
struct FrameSize
{
    const char* entry;
    int width, height;
};

inline constexpr FrameSize frameSizes[] = {
    { "3D/buttons/arp_mode_button.png", 98, 24 },
    { "3D/buttons/chord_button.png", 100, 38 },
    { "3D/buttons/chord_mode_button.png", 100, 38 },
    { "3D/buttons/chorus_mode_button.png", 92, 28 },
    { "3D/buttons/delay_crossfeed_button.png", 21, 32 },
    { "3D/buttons/delay_link_button.png", 21, 32 },
    { "3D/buttons/delay_sync_button.png", 21, 32 },
    { "3D/buttons/env_1_2_button.png", 96, 28 },
    { "3D/buttons/hold_button.png", 80, 36 },
    { "3D/buttons/lfo_edit_button_v2.png", 88, 29 },
    { "3D/buttons/noise_colour_button.png", 100, 28 },
    { "3D/buttons/oct_mode_button_+1.png", 23, 22 },
    { "3D/buttons/oct_mode_button_+2.png", 23, 22 },
    { "3D/buttons/oct_mode_button_-1.png", 23, 22 },
    { "3D/buttons/off-mild-wild-button.png", 92, 28 },
    { "3D/buttons/retrigger_button.png", 28, 26 },
    { "3D/buttons/ringmod_button.png", 100, 28 },
    { "3D/buttons/sum-mult-button.png", 96, 28 },
    { "3D/buttons/user_wave_lfo_button.png", 96, 28 },
    { "3D/buttons/wt_edit_button_v2.png", 88, 29 },
    { "3D/misc/led.png", 22, 22 },
    { "3D/misc/lock_icon.png", 15, 19 },
    { "3D/misc/octave_select_led.png", 92, 40 },
};

// The frame size of the entry; (0, 0) for an entry the table does not list.
inline juce::Point<int> frameSizeOf (const juce::String& entry)
{
    for (const auto& size : frameSizes)
        if (entry == size.entry)
            return { size.width, size.height };
    return {};
}
}
