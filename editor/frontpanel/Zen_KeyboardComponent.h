#pragma once

// The front panel's keyboard: the image keyboard over notes 48 to 96, whose 29 white keys
// fill its width exactly, without note names.

#include "gui/keyboard/MidiKeyboardComponent.h"

class Zen_KeyboardComponent : public tessel::gui::Image_Keyboard
{
public:
    explicit Zen_KeyboardComponent (tessel::MidiKeyboardState& state);

    static constexpr int lowestNote = 48, highestNote = 96, whiteKeys = 29;

    void resized() override;
};
