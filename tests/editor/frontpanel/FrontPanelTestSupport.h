#pragma once

// One instrument and its front panel at the design size, for the front-panel tests.

#include "editor/frontpanel/Zen_GUI.h"
#include "processor/plugin/Zentrova3AudioProcessor.h"

#include <gtest/gtest.h>

namespace tessel::test
{
struct FrontPanel : testing::Test
{
    Zentrova3AudioProcessor processor;
    tessel::InstrumentContext context { processor.makeInstrumentContext() };
    std::unique_ptr<Zen_GUI> panel;

    void SetUp() override { panel = std::make_unique<Zen_GUI> (context); }
    void TearDown() override { panel.reset(); }

    juce::RangedAudioParameter& parameter (const char* id) { return *processor.parameters.getParameter (id); }

    // Sets a parameter to its last choice (or its range end).
    void setToEnd (const char* id) { parameter (id).setValueNotifyingHost (1.0f); }

    // A child's bounds in front-panel (design) coordinates.
    juce::Rectangle<int> inPanel (juce::Component& c) const
    {
        return panel->getLocalArea (c.getParentComponent(), c.getBounds());
    }
};
}
