#pragma once

// The small image buttons of the front panel's lockable sections: the effect's on/off LED
// and the lock button (not MIDI-mappable).

#include <juce_gui_basics/juce_gui_basics.h>

std::unique_ptr<juce::Button> makeStateButton (const juce::String& parameterID);
std::unique_ptr<juce::Button> makeLockButton();
