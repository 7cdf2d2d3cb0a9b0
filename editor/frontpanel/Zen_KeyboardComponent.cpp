/*
 * Fixes the image keyboard's note range and key proportions once, then derives the key width from
 * the component's width on each resize.
 */
#include "editor/frontpanel/Zen_KeyboardComponent.h"

#include "gui/skin/ArchiveImageSource.h"

namespace
{
juce::Image key (const char* name)
{
    return tessel::ArchiveImageSource::shared().getImage (juce::String ("3D/keys/") + name);
}
}

Zen_KeyboardComponent::Zen_KeyboardComponent (tessel::MidiKeyboardState& state)
    : Image_Keyboard (state, horizontalKeyboard, key ("white_key_up.png"), key ("white_key_down.png"),
                      key ("black_key_up.png"), key ("black_key_down.png"))
{
    // Zero alpha makes the note names invisible.
    setColour (textLabelColourId, juce::Colour (0x00ffffff));
    setAvailableRange (lowestNote, highestNote);
    setLowestVisibleKey (lowestNote);
    setBlackNoteLengthProportion (0.66f);
    setBlackNoteWidthProportion (0.62f);
}

void Zen_KeyboardComponent::resized()
{
    // Zero width would give zero-wide keys, so the old width stays. Notes 48 to 96 are four
    // octaves of 7 white keys plus the top C, 29 in all; a width of 1643 gives about 56.66 each.
    if (getWidth() != 0)
        setKeyWidth (static_cast<float> (getWidth()) / static_cast<float> (whiteKeys));
    // The keys are laid out by the keyboard itself, not by the image keyboard's 22-key rule.
    tessel::gui::MidiKeyboardComponent::resized();
}
