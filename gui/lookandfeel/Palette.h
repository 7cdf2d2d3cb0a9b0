#pragma once

// The toolkit's fixed colours, and the rounding its geometry uses.

#include <juce_graphics/juce_graphics.h>

#include <cmath>

namespace tessel::gui
{
namespace palette
{
    // The toolkit's dark scheme with one orange accent.
    constexpr juce::uint32 background = 0xff2b2929;          // window and front-panel grey
    constexpr juce::uint32 panel = 0xff1f201f;               // boxes, lists, alert faces
    constexpr juce::uint32 accent = 0xfffe5000;              // orange rims, thumbs, bars
    constexpr juce::uint32 white = 0xffffffff;
    constexpr juce::uint32 panelBrighter3 = 0xff252625;      // panel brightened by 0.03
    constexpr juce::uint32 panelBrighter30 = 0xff525352;     // panel brightened by 0.3
    constexpr juce::uint32 panelDarker40 = 0xff161616;       // panel darkened by 0.4: button faces
    constexpr juce::uint32 panelBrightness20 = 0xff313331;   // panel at HSB brightness 0.2: hover face
    constexpr juce::uint32 panelBrightness10 = 0xff191a19;   // panel at HSB brightness 0.1: pressed face
    constexpr juce::uint32 separatorShadow = 0x33000000;
    constexpr juce::uint32 separatorLight = 0x66ffffff;

    // The front panel: pale yellow text and cyan accents on the window grey.
    constexpr juce::uint32 frontText = 0xfff8ee9b;
    constexpr juce::uint32 frontHeaderText = 0xfffbf5cb;     // frontText brightened twice
    constexpr juce::uint32 frontHighlight = 0xff676666;      // background brightened once
    constexpr juce::uint32 frontCyan = 0xff48f0ef;
    constexpr juce::uint32 tipBackground = 0xff363333;
    constexpr juce::uint32 tipText = 0xffe9e2d7;
    constexpr juce::uint32 tipOutline = 0xff808080;

    // The editor's header bar.
    constexpr juce::uint32 headerGrey = 0xff2b2b2b;
    constexpr juce::uint32 headerText = 0xffe8e2d8;
    constexpr juce::uint32 headerDarker = 0xff272727;        // headerGrey darkened by 0.1
    constexpr juce::uint32 headerBrighter = 0xff3e3e3e;      // headerGrey brightened by 0.1
    constexpr juce::uint32 headerTick = 0xffffa500;
}

// Nearest integer, ties to even (the toolkit's "round").
inline int roundHalfEven (double value)
{
    return int (std::nearbyint (value));
}
}
