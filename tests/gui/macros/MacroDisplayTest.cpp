// The macro display: its count, its menu of assignments with their amounts, removing one
// or all of them from the menu, and the corona state a click selects.

#include "gui/macros/Macro_Display.h"
#include "gui/widgets/MacroDraggable.h"
#include "model/parameters/MacroProcessorParameter.h"
#include "testkit/ParameterLayoutHost.h"
#include "tests/support/MouseEvents.h"

#include <gtest/gtest.h>

namespace
{
struct MacroDisplay : testing::Test
{
    tessel::ParameterLayoutHost host;
    juce::ValueTree corona { "MacroGUIState" };
    tessel::MacroProcessorParameter& macro2 = *dynamic_cast<tessel::MacroProcessorParameter*> (host.state.getParameter ("macro2"));

    // The menu's top-level item texts, and the item with a text (sub-menus included).
    static juce::StringArray texts (juce::PopupMenu& menu)
    {
        juce::StringArray result;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            result.add (it.getItem().isSeparator ? "---" : it.getItem().text);
        return result;
    }
    static juce::PopupMenu::Item* find (juce::PopupMenu& menu, const juce::String& text)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().text == text)
                return &it.getItem();
        return nullptr;
    }
};
}

TEST_F (MacroDisplay, ListsEachAssignmentWithItsAmountThenRemoveAll)
{
    tessel::gui::Macro_Display display (host.state, macro2, &corona);
    EXPECT_EQ (display.getMappingCount(), 0);
    EXPECT_EQ (texts (display.getMenu()), juce::StringArray { "Remove All" });

    macro2.addMapping ("FilterFreq");
    macro2.findMapping ("FilterFreq").setProperty ("amount", 0.5f, nullptr);
    macro2.addMapping ("FilterQ");
    macro2.findMapping ("FilterQ").setProperty ("amount", -0.255f, nullptr);
    EXPECT_EQ (display.getMappingCount(), 2);       // adding a mapping rebuilds at once

    display.initialise();                           // amounts are read when the menu is rebuilt (every click)
    const auto name = [&] (const char* id) { return host.state.getParameter (id)->getName (30); };
    EXPECT_EQ (texts (display.getMenu()),
               (juce::StringArray { name ("FilterFreq") + " (50%)", name ("FilterQ") + " (-25%)", "---", "Remove All" }));

    auto* remove = find (display.getMenu(), "Remove");   // the first assignment's own entry
    ASSERT_NE (remove, nullptr);
    const auto removeAction = remove->action;   // the menu is rebuilt while it runs, as after a real click
    removeAction();
    EXPECT_FALSE (macro2.findMapping ("FilterFreq").isValid());
    EXPECT_EQ (display.getMappingCount(), 1);

    const auto removeAll = find (display.getMenu(), "Remove All")->action;
    removeAll();
    EXPECT_EQ (macro2.getMappings().getNumChildren(), 0);
    EXPECT_EQ (display.getMappingCount(), 0);
}

TEST_F (MacroDisplay, PressingTheDisplayOrTheHandleShowsThatMacrosCoronas)
{
    tessel::gui::Macro_Display display (host.state, macro2, &corona);
    display.setBounds (0, 0, 71, 27);
    display.mouseDown (tessel::test::mouseAt (display, { 5.0f, 5.0f }));
    EXPECT_EQ ((int) corona["coronasAreVisible"], 2);
    juce::PopupMenu::dismissAllActiveMenus();

    tessel::gui::MacroDraggable handle;
    handle.macroIndex = 4;
    handle.stateTree = &corona;
    handle.mouseDown (tessel::test::mouseAt (handle, { 1.0f, 1.0f }));   // no drag follows
    EXPECT_EQ ((int) corona["coronasAreVisible"], 4);
}
