#pragma once

// One key frame of a wavetable drawn over the page's display area: its 256 samples as a
// filled curve. It passes its mouse to the page (which stamps shapes into the key frame)
// and repaints when the key frame changes. Drawing reads a copy of the samples, rescaled
// to -1..1 for display when they exceed it: the key frame itself is never touched here.
// Message thread only.

#include "engine/tables/KeySources.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessel::tables
{
class WaveSourceEditor : public juce::Component,
                         private SourceBase::Listener
{
public:
    explicit WaveSourceEditor (WaveSource* source);
    ~WaveSourceEditor() override;

    WaveSource* getSource() const noexcept { return source; }

    // The closed outline of samples (display copy) over the area.
    static juce::Path makeOutline (const float* samples, juce::Rectangle<float> area);
    // Samples for display: the 256 given, rescaled to -1..1 when any of the block's 512
    // lies outside it.
    static void displayCopy (const float* block, float* out);

    void paint (juce::Graphics&) override;

private:
    void update() override { repaint(); }

    WaveSource* source;
};
}
