#pragma once

// Checks of table trees that come from outside (patches, host state, table files)
// before a table takes them. A table needs at least two key sources, each at its own
// position within 0..255; a wave source needs the 1024 bytes of its cycle in "data",
// as valid Base64 of finite samples of at most 1000 in size; a line source's points need
// coordinates of that kind and a finite curvature. A tree
// that fails gives the default table.

#include <juce_data_structures/juce_data_structures.h>

namespace tessel::TableTreeCheck
{
bool isValidWavetable (const juce::ValueTree& tree);
bool isValidLFOTable (const juce::ValueTree& tree);
}
