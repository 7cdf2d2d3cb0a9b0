// The instrument's choice displays: the frame of the current choice, stepping by clicks,
// the choice menu and where it opens, the destination menus with each destination's
// amount, and the drawing without the skin.

#include "gui/product/ModulationDestinations.h"
#include "gui/product/Zen_Display.h"
#include "model/parameters/ZentrovaParameter.h"
#include "testkit/ParameterLayoutHost.h"
#include "tests/support/FrameStrips.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/Pixels.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

using tessel::test::mouseAt;
using tessel::test::numberedStrip;

namespace
{
// A display whose menu is caught instead of opened.
template <typename Base>
struct Caught : Base
{
    using Base::Base;
    // Stores the callback in place of opening a menu, so a test can play the user's part by
    // calling chosen with a menu id. Signature and name must match the base's virtual function, or
    // override stops the build.
    void showPopup (std::function<void (int)> callback) override
    {
        // Counted before the callback is stored, so popups tells how many menus a run of clicks
        // would have opened.
        ++popups;
        chosen = std::move (callback);
    }
    int popups = 0;
    // Empty until the first popup is caught; calling it before that throws std::bad_function_call.
    // A later popup replaces the callback of an earlier one.
    std::function<void (int)> chosen;
};

struct Item { juce::String text; int id; bool ticked, separator, header; };

// Copies the fields out, so the result stays as it was when the display later changes its menu.
// The iterator is made without the recursive option, so the items of submenus would not be listed.
std::vector<Item> itemsOf (juce::PopupMenu& menu)
{
    std::vector<Item> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& i = it.getItem();
        items.push_back ({ i.text, i.itemID, i.isTicked, i.isSeparator, i.isSectionHeader });
    }
    return items;
}

// Counts what reaches the host from a parameter.
struct ChangeCounter : juce::AudioProcessorParameter::Listener
{
    // Counts without looking at the index or the value, so one counter should listen to one
    // parameter. The count is a plain int: use it where the changes are made on the test's own
    // thread.
    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool) override {}
    int changes = 0;
};

// googletest builds a new fixture for each test, so the parameters start from their defaults and
// one test's changes do not reach the next.
struct ProductDisplays : testing::Test
{
    tessel::ParameterLayoutHost host;

    // Takes the value in the parameter's own units, such as 5 for the last pan mode; the host call
    // expects 0 to 1, hence the conversion.
    void set (const char* id, float plainValue)
    {
        auto& p = host.get (id);
        p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
    }
    // Press and release at the same point, with the same modifiers, so the display sees a click
    // without a drag.
    static void click (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = {})
    {
        c.mouseDown (mouseAt (c, at, mods));
        c.mouseUp (mouseAt (c, at, mods));
    }
};
}

TEST_F (ProductDisplays, ShowTheFrameOfTheCurrentChoice)
{
    // Frames count from the start of the range, not from zero: "PanMode" runs 1..5, so value 3 is
    // frame 2, while "FilterType" starts at 0 and value 5 is frame 5.
    struct Case { const char* id; int frames; float value; int frame; };
    for (const auto& c : { Case { "FilterType", 9, 0.0f, 0 }, Case { "FilterType", 9, 8.0f, 8 }, Case { "FilterType", 9, 5.0f, 5 },
                           Case { "PanMode", 5, 1.0f, 0 }, Case { "PanMode", 5, 3.0f, 2 }, Case { "PanMode", 5, 5.0f, 4 } })
    {
        // The strip paints each frame's number into its red channel, so a painted pixel tells
        // which frame was drawn.
        Zen_Display display (numberedStrip (85, 62, c.frames), c.id, host.state);
        display.setBounds (0, 0, 85, 62);
        // Set after the display is built, so the display has to follow the change. No messages are
        // pumped before the checks, so the new frame must be in place when set returns.
        set (c.id, c.value);
        // The top of the frame inside the strip: frame 5 of 62 pixel high frames starts at row
        // 310.
        EXPECT_EQ (display.getSourceY(), c.frame * 62) << c.id << " at " << c.value;
        EXPECT_EQ (tessel::test::paintComponent (display).getPixelAt (40, 30).getRed(), c.frame) << c.id << " at " << c.value;
    }
}

TEST_F (ProductDisplays, ALeftClickStepsAndWrapsTheHotspotOrRightButtonOpensTheMenu)
{
    // "LFO1Sync": Free, Lock, ENV Rate Clock, Midi.
    Caught<Zen_Display> sync (juce::Image(), "LFO1Sync", host.state);
    sync.setBounds (0, 0, 85, 62);
    EXPECT_EQ (sync.getMenuHotspot(), juce::Rectangle<int> (65, 0, 20, 20));

    // The parameter starts at 0, so four clicks visit 1, 2 and 3 and then wrap to 0. The click
    // point lies left of the hotspot, which begins at x = 65.
    for (float expected : { 1.0f, 2.0f, 3.0f, 0.0f })
    {
        click (sync, { 30.0f, 40.0f });
        EXPECT_TRUE (tessel::test::pumpUntil ([&] { return host.plain ("LFO1Sync") == expected; })) << expected;
    }
    EXPECT_EQ (sync.popups, 0);

    set ("LFO1Sync", 2.0f);
    click (sync, { 75.0f, 5.0f });                                          // the hotspot
    click (sync, { 10.0f, 50.0f }, juce::ModifierKeys::rightButtonModifier);   // right button anywhere
    EXPECT_EQ (sync.popups, 2);
    EXPECT_EQ (host.plain ("LFO1Sync"), 2.0f);

    const auto items = itemsOf (sync.getMenu());
    ASSERT_EQ (items.size(), 4u);
    // Ids are the value plus one, because a popup menu reports 0 when it is dismissed. Value 2
    // therefore has id 3 and is the ticked item at index 2.
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (items[(size_t) i].id, i + 1);
        EXPECT_EQ (items[(size_t) i].ticked, i == 2);
    }
    EXPECT_EQ (items[2].text, "ENV Rate Clock");

    // Choosing the ticked choice sends nothing; another one is sent once.
    ChangeCounter counter;
    // Attached after the earlier steps so that their changes are not counted. The parameter keeps
    // only a pointer to the counter, so it has to be removed before the counter leaves scope.
    host.get ("LFO1Sync").addListener (&counter);
    sync.chosen (3);
    // The absence of a change cannot be polled for, so a late one gets 50 ms to show up.
    tessel::test::pumpFor (50);
    EXPECT_EQ (counter.changes, 0);
    sync.chosen (0);                 // dismissed
    sync.chosen (2);
    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return host.plain ("LFO1Sync") == 1.0f; }));
    // Still one in total: the ticked choice and the dismissal added nothing.
    EXPECT_EQ (counter.changes, 1);
    host.get ("LFO1Sync").removeListener (&counter);

    // The parameter's changes move the tick.
    EXPECT_TRUE (itemsOf (sync.getMenu())[1].ticked);
}

TEST_F (ProductDisplays, MenuIdsFollowARangeThatDoesNotStartAtZero)
{
    // "PanMode" runs 1..5.
    Caught<Zen_Display> pan (juce::Image(), "PanMode", host.state);
    pan.setBounds (0, 0, 85, 62);
    const auto items = itemsOf (pan.getMenu());
    ASSERT_EQ (items.size(), 5u);
    // The first choice has value 1 and so id 2; the five ids run 2..6.
    EXPECT_EQ (items[0].id, 2);
    EXPECT_TRUE (items[0].ticked);

    // This click in the hotspot is what fills pan.chosen, which the next line calls.
    click (pan, { 75.0f, 5.0f });
    pan.chosen (5);                   // the fourth choice, value 4
    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return host.plain ("PanMode") == 4.0f; }));

    set ("PanMode", 5.0f);
    click (pan, { 30.0f, 40.0f });   // past the last choice: back to the first
    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return host.plain ("PanMode") == 1.0f; }));
}

TEST_F (ProductDisplays, WithoutChoiceTextsTheDisplayStepsByClicks)
{
    // A parameter with no value texts: an empty menu, so clicks step (lower half up).
    Caught<Zen_Display> display (juce::Image(), "ModWheelFilterFreqAmount", host.state);
    display.setBounds (0, 0, 85, 62);
    EXPECT_FALSE (display.hasMenuItems());
    set ("ModWheelFilterFreqAmount", 10.0f);
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return display.getValue() == 10.0; }));

    struct Case { float y; juce::ModifierKeys mods; double expected; };
    // The cases run in sequence from 10, each starting where the last one ended. With a height of
    // 62 the halves meet at 31, so y = 50 adds one and y = 10 takes one away; the right button
    // steps in the same way.
    for (const auto& c : { Case { 50.0f, {}, 11.0 }, Case { 10.0f, {}, 10.0 }, Case { 10.0f, {}, 9.0 },
                           Case { 50.0f, juce::ModifierKeys::rightButtonModifier, 10.0 } })
    {
        click (display, { 75.0f, c.y }, c.mods);
        // Compared with a tolerance because the value passes through the 0 to 1 range as a float
        // and back.
        EXPECT_TRUE (tessel::test::pumpUntil ([&] { return std::abs (host.plain ("ModWheelFilterFreqAmount") - c.expected) < 1e-3; }))
            << c.y << " -> " << c.expected;
    }
    // The clicks at y = 10 fall where the hotspot would be and one click used the right button,
    // yet no menu opened.
    EXPECT_EQ (display.popups, 0);
}

TEST_F (ProductDisplays, DestinationMenusCarryEachDestinationsAmount)
{
    Caught<Zen_Mod_Dest_Display> modWheel (juce::Image(), "ModWheelDest", host.state, tessel::gui::destinations::modWheel);
    // Reads the menu afresh at each call, so the text reflects the amounts of that moment.
    const auto textOf = [&] (int i) { return itemsOf (modWheel.getMenu())[(size_t) i].text; };
    EXPECT_EQ (textOf (1), "Filter Freq");

    set ("ModWheelFilterFreqAmount", 50.0f);
    EXPECT_EQ (textOf (1), "Filter Freq (50%)");
    set ("ModWheelFilterFreqAmount", 0.0f);
    EXPECT_EQ (textOf (1), "Filter Freq");

    // The LFO rates sit after the table positions among the choices but not among the
    // amounts: each choice shows its own amount.
    set ("ModWheelLFO1Rate", -25.0f);
    // Looking amounts up by the choice's index would put this one under another name; the next
    // check makes sure the table position keeps its plain text.
    EXPECT_EQ (textOf (8), "LFO 1 Rate (-25%)");
    EXPECT_EQ (textOf (6), "User LFO 1 Pos");

    // Changes from another thread arrive through the asynchronous update.
    std::thread ([&] { host.get ("ModWheelDriveAmount").setValueNotifyingHost (1.0f); }).join();
    // The join makes sure the value is set, but the text changes only once the message loop has
    // run.
    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return textOf (0) == "Drive (100%)"; }));

    // A locked amount does not move.
    host.get ("ModWheelFilterQAmount").locked = true;
    host.get ("ModWheelFilterQAmount").setValueNotifyingHost (0.9f);
    EXPECT_EQ (textOf (3), "Filter Q");
    host.get ("ModWheelFilterQAmount").locked = false;
}

TEST_F (ProductDisplays, VelocityMenuAddsTheLegacySection)
{
    Zen_GUI_Helpers::Velocity_Dest_Display velocity (host.state);
    const auto items = itemsOf (velocity.getMenu());
    // Thirteen destinations, a separator, a header and four legacy destinations make 19.
    ASSERT_EQ (items.size(), 19u);
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ (items[(size_t) i].id, i + 1);
    // Separator and header carry id 0 and use up no number, so the legacy ids go on from 13: index
    // 15 has id 14 and index 18 has id 17.
    EXPECT_TRUE (items[13].separator);
    EXPECT_TRUE (items[14].header);
    EXPECT_EQ (items[14].text, "Zentrova2 Legacy");
    EXPECT_EQ (items[13].id, 0);
    EXPECT_EQ (items[14].id, 0);
    for (int i = 15; i < 19; ++i)
        EXPECT_EQ (items[(size_t) i].id, i - 1);
    // Amounts are shown across the parameter's whole range, -100% at its start.
    host.get ("KbdVelToAttack").setValueNotifyingHost (0.5f);
    // Half of a range from -100% to 100% is an amount of zero, which is shown as the bare name.
    EXPECT_EQ (itemsOf (velocity.getMenu())[15].text, "Attack");
    host.get ("KbdVelToAttack").setValueNotifyingHost (1.0f);
    EXPECT_EQ (itemsOf (velocity.getMenu())[15].text, "Attack (100%)");
}

TEST_F (ProductDisplays, WithoutItsStripShowsChevronsOnlyTowardsFurtherChoices)
{
    Zen_Display filter (juce::Image(), "FilterType", host.state);   // 0..8
    filter.setBounds (0, 0, 100, 60);
    // The brightest pixel around each chevron's apex.
    const auto brightestNear = [&] (int cx, int cy) {
        const auto image = tessel::test::paintComponent (filter);
        float best = 0.0f;
        // Searches a window of 7 by 5 pixels, so the test does not depend on the exact pixel the
        // antialiased apex falls on.
        for (int x = cx - 3; x <= cx + 3; ++x)
            for (int y = cy - 2; y <= cy + 2; ++y)
                best = std::max (best, image.getPixelAt (x, y).getBrightness());
        return best;
    };
    // "up" stands for the chevron at the top, shown while there are lower values, and "down" for
    // the one at the bottom, shown while there are higher ones. At 0 and at 8 one of them has
    // nowhere to lead.
    struct Case { float value; bool up, down; };
    for (const auto& c : { Case { 0.0f, false, true }, Case { 4.0f, true, true }, Case { 8.0f, true, false } })
    {
        set ("FilterType", c.value);
        EXPECT_TRUE (tessel::test::pumpUntil ([&] { return filter.getValue() == c.value; }));
        EXPECT_EQ (brightestNear (85, 7) > 0.6f, c.up) << c.value;
        EXPECT_EQ (brightestNear (85, 53) > 0.6f, c.down) << c.value;
    }
    // A point near the top edge, away from both chevrons, shows the plain background.
    EXPECT_EQ (tessel::test::pixel (tessel::test::paintComponent (filter), 50, 2), tessel::test::argb (0xff2b2929u));
}

TEST_F (ProductDisplays, TheMenuOpensAsARealWindowAndDismissingItChangesNothing)
{
    // The display itself, not the catching version, so the click opens a real menu window.
    Zen_Display sync (juce::Image(), "LFO1Sync", host.state);
    sync.setBounds (0, 0, 85, 62);
    sync.addToDesktop (0);
    sync.setVisible (true);
    set ("LFO1Sync", 2.0f);
    // Counted after the display has joined the desktop, so one more component means the menu.
    const int windows = juce::Desktop::getInstance().getNumComponents();

    click (sync, { 10.0f, 50.0f }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return juce::Desktop::getInstance().getNumComponents() > windows; }));
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return juce::Desktop::getInstance().getNumComponents() == windows; }));
    // Leaves time for the dismissed menu's callback, which must not change the choice.
    tessel::test::pumpFor (50);
    EXPECT_EQ (host.plain ("LFO1Sync"), 2.0f);
    sync.removeFromDesktop();
}
