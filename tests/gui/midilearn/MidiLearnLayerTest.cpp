// The MIDI-learn layer of mappable controls, driven through the real MIDI-controller
// manager and real mouse clicks.

#include "gui/midilearn/MidiMappable_GUI_Base.h"
#include "platform/Folders.h"
#include "testkit/ParameterLayoutHost.h"
#include "tests/support/MouseClicks.h"
#include "tests/support/Pixels.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

using tessel::gui::MidiMappable_GUI_Base;

namespace
{
// The smallest mappable control: its paint shows the learn face while learning.
struct MappableControl : juce::Component, MidiMappable_GUI_Base
{
    explicit MappableControl (const char* parameterIdentifier) : MidiMappable_GUI_Base (static_cast<juce::Component&> (*this))
    {
        setName (parameterIdentifier);
    }
    void paint (juce::Graphics& g) override
    {
        if (manager != nullptr && manager->isLearning())
            paintOverlay (g, getLocalBounds().toFloat(), 20.0f);
    }
};

class MidiLearnLayerTest : public ::testing::Test
{
protected:
    MidiLearnLayerTest()
    {
        tessel::platform::productUserDataFolder().getChildFile ("Data/data.tessel").deleteFile();
        panel.setSize (300, 100);
        for (auto* control : { &cutoff, &resonance })
        {
            panel.addAndMakeVisible (*control);
            control->setMidiCCManager (&manager);
        }
        cutoff.setBounds (0, 0, 100, 100);
        resonance.setBounds (150, 0, 100, 100);
    }

    void map (const char* identifier, int controller)
    {
        manager.setLearnTarget (identifier);
        manager.assignMapping (controller);
    }

    tessel::ParameterLayoutHost host;
    Zen_MidiCCManager manager { host.state,
                                tessel::platform::productUserDataFolder().getChildFile ("Data/data.tessel").getFullPathName(),
                                "Volume" };
    juce::Component panel;
    MappableControl cutoff { "FilterFreq" }, resonance { "FilterQ" };
};
}

TEST_F (MidiLearnLayerTest, LearnModeShowsNumbersAndHidesWithoutLosingThem)
{
    map ("FilterFreq", 74);
    EXPECT_EQ (cutoff.mappedController, 74);     // added while registered
    EXPECT_EQ (resonance.mappedController, -1);

    MappableControl late ("FilterFreq");         // registers after the mapping exists
    late.setMidiCCManager (&manager);
    EXPECT_EQ (late.mappedController, 74);

    EXPECT_FALSE (cutoff.overlay.isVisible());
    manager.setLearnMode (true);
    EXPECT_TRUE (cutoff.overlay.isVisible());
    EXPECT_TRUE (resonance.overlay.isVisible());
    EXPECT_EQ (cutoff.overlay.getBounds(), cutoff.getLocalBounds());

    map ("FilterQ", 71);
    EXPECT_EQ (resonance.mappedController, 71);
    map ("FilterQ", 72);                      // an existing mapping takes a new number
    EXPECT_EQ (resonance.mappedController, 72);

    manager.setLearnMode (false);
    EXPECT_FALSE (cutoff.overlay.isVisible());
    EXPECT_EQ (cutoff.mappedController, 74);
    manager.setLearnMode (true);
    EXPECT_TRUE (cutoff.overlay.isVisible());

    // The overlay follows the control's size.
    cutoff.setSize (60, 40);
    EXPECT_EQ (cutoff.overlay.getBounds(), juce::Rectangle<int> (0, 0, 60, 40));
}

TEST_F (MidiLearnLayerTest, ClicksChooseTheTargetAndDoubleClicksRemoveMappings)
{
    map ("FilterFreq", 74);
    manager.setLearnMode (true);
    manager.setLearnTarget ("Volume");

    // A click on a control's overlay gives the overlay the keyboard focus.
    cutoff.overlay.focusGained (juce::Component::focusChangedByMouseClick);
    EXPECT_TRUE (manager.isLearnTarget ("FilterFreq"));
    EXPECT_TRUE (cutoff.overlay.isLearnTarget);
    EXPECT_FALSE (resonance.overlay.isLearnTarget);

    resonance.overlay.focusGained (juce::Component::focusChangedDirectly);   // not a click: no change
    EXPECT_TRUE (manager.isLearnTarget ("FilterFreq"));
    cutoff.overlay.focusLost (juce::Component::focusChangedByMouseClick);
    resonance.overlay.focusGained (juce::Component::focusChangedByMouseClick);
    EXPECT_TRUE (manager.isLearnTarget ("FilterQ"));
    EXPECT_FALSE (cutoff.overlay.isLearnTarget);
    EXPECT_TRUE (resonance.overlay.isLearnTarget);

    // Unmapped: nothing happens. Mapped: the mapping goes and "--" shows.
    tessel::test::doubleClick (resonance.overlay, { 50, 50 });
    EXPECT_EQ (resonance.mappedController, -1);
    EXPECT_EQ (manager.getMappedCC ("FilterFreq"), 74);
    tessel::test::doubleClick (cutoff.overlay, { 50, 50 });
    EXPECT_EQ (cutoff.mappedController, -1);
    EXPECT_EQ (manager.getMappedCC ("FilterFreq"), -1);
}

TEST_F (MidiLearnLayerTest, LearnFaceGreyAlphaAndFont)
{
    struct Case { float opacity; int alpha; };
    for (const auto& c : { Case { -1.0f, 0 }, { 0.0f, 0 }, { 0.5f, 128 }, { 0.75f, 191 }, { 1.0f, 255 }, { 3.0f, 255 } })
        EXPECT_EQ (int (MidiMappable_GUI_Base::overlayAlpha (c.opacity)), c.alpha) << c.opacity;

    manager.setLearnMode (true);
    cutoff.overlay.overlayOpacity = 0.75f;
    const auto face = tessel::test::paintComponent (cutoff);
    const auto grey = face.getPixelAt (2, 2);   // read back from premultiplied storage
    EXPECT_EQ (grey.getAlpha(), 191);
    EXPECT_NEAR (grey.getRed(), 0x80, 2);
    EXPECT_EQ (grey.getRed(), grey.getBlue());

    // A long number in a narrow control shrinks in 0.1 steps until it just fits.
    const auto fitted = MidiMappable_GUI_Base::overlayFont ("127", 12.0f, 20.0f);
    EXPECT_LE (std::ceil (fitted.getStringWidthFloat ("127")), 12.0f);
    EXPECT_GT (std::ceil (juce::Font (fitted.getHeight() + 0.1f).getStringWidthFloat ("127")), 12.0f);
    EXPECT_FLOAT_EQ (MidiMappable_GUI_Base::overlayFont ("74", 200.0f, 20.0f).getHeight(), 20.0f);
    // No width at all: the shrinking ends at the smallest font instead of running forever.
    EXPECT_LE (MidiMappable_GUI_Base::overlayFont ("127", 0.0f, 20.0f).getHeight(), 0.11f);
}

TEST_F (MidiLearnLayerTest, AControlGoneBeforeTheManagerIsNoLongerCalled)
{
    {
        MappableControl temporary ("FilterFreq");
        temporary.setMidiCCManager (&manager);
    }
    map ("FilterFreq", 10);
    manager.setLearnMode (true);
    EXPECT_EQ (cutoff.mappedController, 10);
}
