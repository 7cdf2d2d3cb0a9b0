// A popup menu of the front panel that closes leaves no picture behind: the editor in its
// own window under Xvfb (no window manager) repaints the whole area the menu covered, for
// a choice in the velocity menu and for "Remove" in a macro's sub-menu. The areas come
// from the menu windows as they opened on this screen.

#include "tests/editor/EditorTestSupport.h"
#include "editor/frontpanel/Zen_GUI.h"
#include "model/parameters/MacroProcessorParameter.h"
#include "tests/support/MouseClicks.h"

namespace
{
// Lies over the whole editor and notes every area the editor repaints.
struct RepaintProbe : juce::Component
{
    RepaintProbe() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics& g) override { repainted.add (g.getClipBounds()); }
    juce::RectangleList<int> repainted;
};

struct ClosedMenu : tessel::test::EditorTest
{
    RepaintProbe probe;

    void SetUp() override
    {
        EditorTest::SetUp();
        auto& editor = *host.editor;
        // The whole editor on this screen, so every display it opens a menu from is on it.
        host.showOnScreen();
        editor.addAndMakeVisible (probe);
        probe.setBounds (editor.getLocalBounds());
        editor.toFront (true);   // a menu closes itself when the program has no focus
        tessel::test::pumpFor (300);
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        tessel::test::pumpFor (100);
    }

    Zen_GUI& panel() { return host.container().getFrontPanel(); }

    // The open menu windows, the newest (a sub-menu) last.
    static std::vector<juce::Component*> openMenus()
    {
        std::vector<juce::Component*> menus;
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c != nullptr && c->getName() == "menu" && c->isVisible())
                menus.push_back (c);
        return menus;
    }

    // Opens the display's menu as a click on its menu corner does.
    void openMenuOf (juce::Component& display, juce::Point<int> at)
    {
        juce::Desktop::setMousePosition (display.localPointToGlobal (at));
        display.mouseDown (tessel::test::mouse::event (display, at, at, true, 1, false));
        ASSERT_TRUE (tessel::test::pumpUntil ([] { return ! openMenus().empty(); }));
    }

    // Points at the menu's row (the menu's item index) and lets the menu follow the pointer.
    static void pointAt (juce::Component& menu, int row)
    {
        ASSERT_LT (row, menu.getNumChildComponents());
        juce::Desktop::setMousePosition (menu.getChildComponent (row)->getScreenBounds().getCentre());
        tessel::test::pumpFor (300);
    }

    // Opens the display's menu and points at its row. Another program on a shared display
    // can take the focus, which closes a menu: then the menu is opened again, for as long
    // as a loaded machine may need.
    juce::Component::SafePointer<juce::Component> openAndPointAt (juce::Component& display, juce::Point<int> at, int row)
    {
        juce::Component::SafePointer<juce::Component> menu;
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) tessel::test::patienceMs;
        while (menu == nullptr && juce::Time::getMillisecondCounter() < deadline)
        {
            juce::PopupMenu::dismissAllActiveMenus();
            host.editor->toFront (true);
            tessel::test::pumpFor (100);
            openMenuOf (display, at);
            if (openMenus().empty())
                continue;
            menu = openMenus().back();
            pointAt (*menu, row);
        }
        return menu;
    }

    static int rowOf (juce::PopupMenu& menu, const juce::String& textStart)
    {
        int row = 0;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next(); ++row)
            if (it.getItem().text.startsWith (textStart))
                return row;
        return -1;
    }

    // The editor's part of the screen areas.
    juce::RectangleList<int> inEditor (const juce::RectangleList<int>& screenAreas)
    {
        juce::RectangleList<int> part;
        for (auto area : screenAreas)
            part.add (host.editor->getLocalArea (nullptr, area).getIntersection (host.editor->getLocalBounds()));
        return part;
    }

    // The editor's part of the screen areas that it has not repainted since `repainted` was cleared.
    juce::RectangleList<int> leftUnpainted (const juce::RectangleList<int>& screenAreas)
    {
        auto missing = inEditor (screenAreas);
        missing.subtract (probe.repainted);
        return missing;
    }
};
}

TEST_F (ClosedMenu, ChoosingAVelocityDestinationRepaintsWhereTheMenuWas)
{
    auto& velocity = panel().expressionPanel.velocityDestination;
    const auto drive = rowOf (velocity.getMenu(), "Drive");
    ASSERT_GE (drive, 0);
    velocity.setValue (3.0, juce::sendNotificationSync);   // away from "Drive", so the choice shows

    auto menu = openAndPointAt (velocity, velocity.getMenuHotspot().getCentre(), drive);
    ASSERT_NE (menu, nullptr);
    const juce::RectangleList<int> covered (menu->getScreenBounds());
    ASSERT_FALSE (inEditor (covered).isEmpty()) << "the editor lies under the menu";

    probe.repainted.clear();
    menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return openMenus().empty() && velocity.getValue() == drive; }));
    tessel::test::pumpFor (300);
    const auto missing = leftUnpainted (covered);
    EXPECT_TRUE (missing.isEmpty()) << "still showing the menu: " << missing.getBounds().toString();
}

TEST_F (ClosedMenu, RemovingAMacroAssignmentRepaintsWhereBothMenusWere)
{
    auto& macro = *dynamic_cast<tessel::MacroProcessorParameter*> (host.processor->parameters.getParameter ("macro1"));
    macro.addMapping ("FilterFreq");
    auto& display = *panel().macroPanel.macros[0].display;

    auto menu = openAndPointAt (display, display.getLocalBounds().getCentre(), 0);   // the assignment's sub-menu
    ASSERT_NE (menu, nullptr);
    menu->keyPressed (juce::KeyPress (juce::KeyPress::rightKey));   // opens it on its first item, "Remove"
    ASSERT_TRUE (tessel::test::pumpUntil ([] { return openMenus().size() == 2; }));
    juce::Component::SafePointer<juce::Component> subMenu (openMenus().back());
    juce::RectangleList<int> covered (menu->getScreenBounds());
    covered.add (subMenu->getScreenBounds());
    ASSERT_FALSE (inEditor (covered).isEmpty()) << "the editor lies under the menus";

    probe.repainted.clear();
    subMenu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return openMenus().empty() && ! macro.findMapping ("FilterFreq").isValid(); },
                                       2000));
    tessel::test::pumpFor (300);
    const auto missing = leftUnpainted (covered);
    EXPECT_TRUE (missing.isEmpty()) << "still showing a menu: " << missing.getBounds().toString();
}
