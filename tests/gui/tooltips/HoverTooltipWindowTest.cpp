// The framework tooltip window that exists only while the mouse is on a widget with a
// plain tip anywhere in the owner's window: created there, kept while the mouse passes
// between tipped widgets, gone soon after it rests elsewhere and at once when it leaves the
// window, following the owner into a new window; and the tips still behave as the
// framework's: shown once the mouse rests, moving at once to the next widget.
// Mouse moves go through the window's peer, as the window system's events do.

#include "gui/tooltips/HoverTooltipWindow.h"
#include "testkit/MessagePump.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

using tessel::gui::HoverTooltipWindow;

namespace
{
struct TippedButton : juce::Component, juce::SettableTooltipClient
{
};

struct HoverWindow : testing::Test
{
    juce::Component window { "window" }, owner { "owner" };
    TippedButton header, knob;
    std::unique_ptr<HoverTooltipWindow> tips;

    void SetUp() override
    {
        // The owner is built before it has a window, as the front panel is.
        tips = std::make_unique<HoverTooltipWindow> (owner, 700);
        window.setBounds (40, 40, 400, 300);
        header.setBounds (0, 0, 400, 40);
        header.setTooltip ("Header tip");
        owner.setBounds (0, 40, 400, 260);
        knob.setBounds (100, 100, 60, 60);
        knob.setTooltip ("Knob tip");
        owner.addAndMakeVisible (knob);
        window.addAndMakeVisible (header);
        window.addAndMakeVisible (owner);
        window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window.setVisible (true);
        tessel::testkit::runMessagesFor (50);
        window.toFront (true);   // the framework shows plain tips only in the active application
    }

    void TearDown() override
    {
        moveMouseTo ({ 900, 900 });
        tips.reset();
        window.removeFromDesktop();
    }

    // Moves the main mouse to a point in the window's coordinates (outside it when beyond
    // its bounds).
    void moveMouseTo (juce::Point<int> inWindow)
    {
        if (auto* peer = window.getPeer())
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inWindow.toFloat(), {},
                                    juce::MouseInputSource::defaultPressure, 0.0f, juce::Time::currentTimeMillis());
    }
};
}

TEST_F (HoverWindow, ExistsOnlyWhileTheMouseIsOnAWidgetWithATip)
{
    EXPECT_EQ (tips->getWindow(), nullptr) << "no tooltip window (and none of its polling) before the mouse comes";
    moveMouseTo ({ 10, 60 });
    EXPECT_EQ (tips->getWindow(), nullptr) << "resting on the owner's background, where there is no tip to show";

    moveMouseTo ({ 200, 20 });   // the header: outside the owner, in its window
    auto* created = tips->getWindow();
    ASSERT_NE (created, nullptr);
    EXPECT_EQ (created->getParentComponent(), &owner);
    moveMouseTo ({ 130, 170 });   // header → owner → knob
    moveMouseTo ({ 399, 299 });   // → owner's background
    EXPECT_EQ (tips->getWindow(), created) << "kept while the mouse passes between tipped widgets";

    tessel::testkit::runMessagesFor (HoverTooltipWindow::retireAfterMs + 300);
    EXPECT_EQ (tips->getWindow(), nullptr) << "gone once the mouse has stayed off tipped widgets";

    moveMouseTo ({ 130, 170 });
    ASSERT_NE (tips->getWindow(), nullptr) << "coming back creates it again";
    moveMouseTo ({ 600, 200 });
    EXPECT_EQ (tips->getWindow(), nullptr) << "leaving the window destroys it at once";
}

TEST_F (HoverWindow, FollowsTheOwnerIntoAnotherWindow)
{
    juce::Component other { "other" };
    other.setBounds (500, 40, 400, 300);
    other.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    other.setVisible (true);
    other.addAndMakeVisible (owner);

    moveMouseTo ({ 200, 20 });
    EXPECT_EQ (tips->getWindow(), nullptr) << "the old window no longer concerns it";

    other.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { 130.0f, 170.0f }, {},
                                       juce::MouseInputSource::defaultPressure, 0.0f, juce::Time::currentTimeMillis());
    EXPECT_NE (tips->getWindow(), nullptr);

    other.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { 900.0f, 900.0f }, {},
                                       juce::MouseInputSource::defaultPressure, 0.0f, juce::Time::currentTimeMillis());
    EXPECT_EQ (tips->getWindow(), nullptr);
    other.removeFromDesktop();
}

TEST_F (HoverWindow, TipsShowAfterTheDelayAndSwitchAtOnceBetweenWidgets)
{
    // The framework shows plain tips only while this program has the focus, and another
    // test program on the same display may take it: a round that lost the focus is tried
    // again, up to ten times.
    for (int round = 0; round < 10; ++round)
    {
        moveMouseTo ({ 900, 900 });
        tessel::testkit::runMessagesFor (50);
        window.toFront (true);
        tessel::testkit::runMessagesFor (50);

        bool focusHeld = juce::Process::isForegroundProcess();
        const auto waitFor = [&] (std::function<bool()> condition, int milliseconds)
        {
            const bool met = tessel::test::pumpUntil (condition, milliseconds);
            focusHeld = focusHeld && juce::Process::isForegroundProcess();
            return met;
        };

        moveMouseTo ({ 130, 170 });
        auto* created = tips->getWindow();
        ASSERT_NE (created, nullptr);
        const bool early = waitFor ([&] { return created->isVisible(); }, 400);
        const bool shown = waitFor ([&] { return created->isVisible(); }, 3000);
        const int knobTipWidth = created->getWidth();

        // Across the untipped gap to the header: the header's (wider) tip replaces the
        // shown one without a new delay. (The framework places tips at the display's own
        // pointer.)
        moveMouseTo ({ 10, 60 });
        moveMouseTo ({ 200, 20 });
        ASSERT_EQ (tips->getWindow(), created);
        const bool switched = waitFor ([&] { return created->isVisible() && created->getWidth() > knobTipWidth; }, 600);

        if (! focusHeld)
            continue;
        EXPECT_FALSE (early) << "not before the delay";
        EXPECT_TRUE (shown);
        EXPECT_TRUE (switched);

        moveMouseTo ({ 600, 200 });
        EXPECT_EQ (tips->getWindow(), nullptr) << "leaving the window takes the tip with it";
        return;
    }
    FAIL() << "another program on the display held the focus through every round";
}
