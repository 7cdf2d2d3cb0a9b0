#pragma once

// The program's own settings file, "Zentrova3.settings" in the product's user-data folder
// (Tessel/Zentrova3 under $XDG_CONFIG_HOME): the device setup, the input mute, the
// processor's state and the window's position. Written 3 s after the last change and at
// shutdown.

#include <juce_data_structures/juce_data_structures.h>

namespace tessel
{
juce::PropertiesFile::Options standaloneSettingsOptions();
}
