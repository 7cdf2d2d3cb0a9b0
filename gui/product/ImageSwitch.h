#pragma once

// Switches drawn from a skin image, bound to a parameter: the front panel's and the table
// editor's, which share the LFO source switch.

#include "gui/product/Zen_Switch.h"
#include "gui/skin/ArchiveImageSource.h"
#include "gui/skin/SkinFrameSizes.h"

namespace Zen_GUI_Helpers
{
// A switch from a skin entry; the section places it at its frame size.
class Image_Switch : public Zen_Switch
{
public:
    Image_Switch (const juce::String& image, const juce::String& id, juce::AudioProcessorValueTreeState& t)
        : Zen_Switch (tessel::ArchiveImageSource::shared().getImage (image), id, t),
          skinFrame (tessel::skin::frameSizeOf (image)) {}
    // The frame size; without the skin's image, the size the skin draws this switch at, so
    // the stand-in keeps the switch's place and click target.
    float getFrameWidth() const noexcept { return (float) (frameWidth > 0 ? frameWidth : skinFrame.x); }
    float getFrameHeight() const noexcept { return (float) (frameHeight > 0 ? frameHeight : skinFrame.y); }

private:
    juce::Point<int> skinFrame;
};

// Whether an oscillator's table position follows LFO 1 or LFO 2.
struct LFO_Source_Switch : Image_Switch
{
    LFO_Source_Switch (const juce::String& id, juce::AudioProcessorValueTreeState& t)
        : Image_Switch ("3D/buttons/user_wave_lfo_button.png", id, t) {}
};
}
