// The caret our look-and-feels give text fields: it blinks while its field has the keyboard
// focus and runs no timer otherwise.

#include "gui/lookandfeel/GlobalLookAndFeel.h"
#include "gui/lookandfeel/Zen_LookAndFeel.h"
#include "gui/widgets/FocusCaret.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Finds a field's caret by type with a depth-first search of its child components, returning null
// when there is none. The test puts two text fields in one window under each look-and-feel and
// moves the keyboard focus from the first to the second. The caret must be hidden and idle before
// focus, blink during it, and be hidden and idle again afterwards. Focus changes arrive through
// the message loop, so the test pumps messages before it checks the caret.
tessel::gui::FocusCaret* caretOf (juce::Component& c)
{
    for (auto* child : c.getChildren())
    {
        if (auto* caret = dynamic_cast<tessel::gui::FocusCaret*> (child))
            return caret;
        if (auto* found = caretOf (*child))
            return found;
    }
    return nullptr;
}
}

TEST (FocusCaret, BlinksOnlyInTheFocusedFieldWithEitherLookAndFeel)
{
    std::unique_ptr<juce::LookAndFeel> looks[] = { std::make_unique<tessel::gui::GlobalLookAndFeel>(),
                                                    std::make_unique<Zen_LookAndFeel>() };
    for (auto& look : looks)
    {
        juce::Component window;
        juce::TextEditor first, second;
        // Set on the window alone: both fields inherit it as children, so their carets come from
        // the look under test.
        window.setLookAndFeel (look.get());
        window.setBounds (0, 0, 300, 100);
        first.setBounds (10, 10, 200, 30);
        second.setBounds (10, 50, 200, 30);
        window.addAndMakeVisible (first);
        window.addAndMakeVisible (second);
        // Keyboard focus needs a native window, so the fields can take it only once their parent
        // is on the desktop.
        window.addToDesktop (0);
        window.setVisible (true);
        first.setText ("cutoff");

        auto* caret = caretOf (first);
        ASSERT_NE (caret, nullptr);
        EXPECT_FALSE (caret->isBlinking()) << "an idle field runs no timer";
        EXPECT_FALSE (caret->isVisible());

        first.grabKeyboardFocus();
        ASSERT_TRUE (tessel::test::pumpUntil ([&] { return first.hasKeyboardFocus (false); }));
        EXPECT_TRUE (caret->isBlinking());
        EXPECT_TRUE (caret->isVisible());
        // The wait's result is dropped because the next line checks the same condition. The caret
        // has just been seen visible, so finding it hidden while focused proves a blink phase.
        tessel::test::pumpUntil ([&] { return ! caret->isVisible(); }, 1000);
        EXPECT_FALSE (caret->isVisible()) << "it blinks";

        second.grabKeyboardFocus();
        ASSERT_TRUE (tessel::test::pumpUntil ([&] { return second.hasKeyboardFocus (false); }));
        EXPECT_FALSE (caret->isBlinking());
        EXPECT_FALSE (caret->isVisible());
        ASSERT_NE (caretOf (second), nullptr);
        EXPECT_TRUE (caretOf (second)->isBlinking());

        window.removeFromDesktop();
        window.setLookAndFeel (nullptr);
    }
}
