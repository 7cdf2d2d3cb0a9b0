// A kept but hidden window gives up its native window on the next message, not inside the
// hiding call (which may come from that native window's own close button), and gets it back
// when shown again; a window deleted before that message is left alone.

#include "gui/widgets/PeerlessWhileHidden.h"
#include "testkit/MessagePump.h"

#include <gtest/gtest.h>

TEST (PeerlessWhileHidden, AHiddenWindowLeavesTheDesktopOnTheNextMessageAndComesBackWhenShown)
{
    juce::DocumentWindow window ("dialog", juce::Colours::black, juce::DocumentWindow::closeButton, true);
    window.setSize (200, 100);
    tessel::gui::PeerlessWhileHidden peer;
    peer.watch (&window);
    window.setVisible (true);
    ASSERT_TRUE (window.isOnDesktop());

    window.setVisible (false);
    EXPECT_TRUE (window.isOnDesktop()) << "not from inside the hiding call";
    tessel::testkit::runMessagesFor (20);
    EXPECT_FALSE (window.isOnDesktop());

    window.setVisible (true);
    ASSERT_TRUE (window.isOnDesktop());
    EXPECT_TRUE (window.isShowing());

    // Hidden and shown again before the message: it stays.
    window.setVisible (false);
    window.setVisible (true);
    tessel::testkit::runMessagesFor (20);
    EXPECT_TRUE (window.isOnDesktop());

    // Hidden, then deleted before the message.
    auto doomed = std::make_unique<juce::DocumentWindow> ("doomed", juce::Colours::black, 0, true);
    peer.watch (doomed.get());
    doomed->setVisible (true);
    doomed->setVisible (false);
    doomed.reset();
    tessel::testkit::runMessagesFor (20);
}
