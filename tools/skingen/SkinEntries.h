#pragma once

// The skin's entries: every image the front panel and the table editor ask the skin
// archive for, with the frame layout the widget that reads it expects. Sizes are the
// widgets' natural sizes in design pixels (the editor draws the 2600-pixel-wide design
// scaled), so nothing is stretched at the design size.

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace tessel { class ParameterLayoutHost; }

namespace tessel::skin
{
struct Entry
{
    juce::String name;       // path inside the archive, such as "3D/knobs/knob_pointer.png"
    juce::Image image;
    int frames = 1;          // frames stacked vertically, frame 0 at the top
};

using Entries = std::vector<Entry>;

// The texts of a stepped parameter's positions, from its own range and text conversion.
juce::StringArray positionTexts (tessel::ParameterLayoutHost& parameters, const char* identifier);

void addKnobsAndWheels (Entries& entries);
void addDisplays (Entries& entries, tessel::ParameterLayoutHost& parameters);
void addButtonsAndSwitches (Entries& entries, tessel::ParameterLayoutHost& parameters);
void addKeysAndMisc (Entries& entries, tessel::ParameterLayoutHost& parameters);

// A caption printed on the front panel's background: its text centred in its area (design
// pixels); secondary captions (switches, wheels) are printed dimmer than the controls' own.
struct PanelCaption
{
    juce::String text;
    juce::Rectangle<float> area;
    bool secondary = false;
};

std::vector<PanelCaption> frontPanelCaptions();
void addFrontPanelBackground (Entries& entries);
void addTableEditor (Entries& entries);

Entries allEntries (tessel::ParameterLayoutHost& parameters);
}
