// Row components: the patch row's button layout, marking rows for a drag in
// program-change mode, and how slot rows route drops (with what they carry copied at the
// drop, so a row that is reused or deleted afterwards changes nothing).

#include "browser/lists/ListRowComponents.h"
#include "browser/lists/PatchLibrary_PatchList.h"
#include "tests/browser/support/PopupRecorder.h"
#include "tests/support/MouseEvents.h"

#include <gtest/gtest.h>

namespace
{
using namespace tessel::upb;

// Exercises the list rows without opening the whole browser. The layout is tested as a plain
// calculation; the other tests share a fixture holding a patch list of six patches, sorted by name
// and in program-change mode. Mouse presses and drops are handed straight to the row components.
// Slot rows talk to a recording target that writes each call down as text, so a test can compare
// which action was chosen, with which paths and slot, and in what order.
TEST (PatchRowLayout, SlotsAreAtLeast35AndScaleTo75)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> menu, favourite, alpha;
    };
    // At width 200 the slots are 35 wide: alpha at 87, favourite at 122, menu slot at 157. The
    // menu button is inset by 4 on each side of its slot, giving x 161 and width 27. At width 1000
    // the slots are 75 wide and the inset is 8, so the menu slot at 885 gives x 893 and width 59.
    // A row without width gets empty rectangles.
    const Case cases[] = {
        { 200, 40, { 161, 8, 27, 24 }, { 122, 4, 35, 32 }, { 87, 4, 35, 32 } },
        { 1000, 40, { 893, 12, 59, 16 }, { 810, 4, 75, 32 }, { 735, 4, 75, 32 } },
        { 0, 40, {}, {}, {} },
    };
    for (const auto& c : cases)
    {
        const auto layout = PatchRowLayout::compute (c.width, c.height);
        EXPECT_EQ (layout.menu, c.menu) << c.width;
        EXPECT_EQ (layout.favourite, c.favourite) << c.width;
        EXPECT_EQ (layout.alpha, c.alpha) << c.width;
    }
}

struct Rows : ::testing::Test
{
    void SetUp() override
    {
        for (int i = 0; i < 6; ++i)
            list.addPatchItem (juce::ValueTree ("Patch").setProperty ("name", "Patch " + juce::String (i), nullptr)
                                                        .setProperty ("path", "/patches/p" + juce::String (i) + ".xml", nullptr),
                               i == 2 ? 1 : -1);
        // A list box has components only for rows in view, so the list must be tall enough for all
        // six; otherwise getComponentForRowNumber() returns null.
        list.setSize (400, 600);
        list.setSortType (1);
        list.setProgramChangeMode (true);
    }

    juce::StringArray marked() const
    {
        juce::StringArray names;
        // The order is kept, because the tests also check that marked patches come in the list's
        // order.
        for (const auto& item : list.getMultiDragTree())
            names.add (item["ListData"].toString());
        return names;
    }

    // Must stay above the list, whose initialiser uses it; members are initialised in the order of
    // their declaration.
    std::shared_ptr<juce::ValueTree> gui = std::make_shared<juce::ValueTree> ("GUIProperties");
    PatchLibrary_PatchList list { gui, nullptr, nullptr, {} };
};

TEST_F (Rows, ClicksMarkRowsForADrag)
{
    const int ctrl = juce::ModifierKeys::ctrlModifier, shift = juce::ModifierKeys::shiftModifier;
    struct Step
    {
        int row;
        juce::ModifierKeys mods;
        juce::StringArray expected;
    };
    // Each step starts from the marks and anchor the one before left behind, so the order matters.
    // The sixth step extends from anchor 2 to row 4, and the last goes from anchor 4 back to row
    // 1.
    const Step steps[] = {
        { 4, shift, { "Patch 0", "Patch 1", "Patch 2", "Patch 3", "Patch 4" } },   // no marks: from row 0
        { 2, ctrl, { "Patch 0", "Patch 1", "Patch 3", "Patch 4" } },
        { 3, {}, { "Patch 0", "Patch 1", "Patch 3", "Patch 4" } },                // a marked row keeps all
        { 5, {}, { "Patch 5" } },
        { 2, {}, { "Patch 2" } },
        { 4, shift, { "Patch 2", "Patch 3", "Patch 4" } },
        { 1, juce::ModifierKeys (ctrl | shift), { "Patch 1", "Patch 2", "Patch 3", "Patch 4" } },
    };
    for (const auto& step : steps)
    {
        auto* row = dynamic_cast<PatchLibrary_Patch_ListRowComponent*> (list.getComponentForRowNumber (step.row));
        ASSERT_NE (row, nullptr);
        row->mouseDown (tessel::test::mouseAt (*row, { 5.0f, 5.0f }, step.mods));
        EXPECT_EQ (marked(), step.expected) << "row " << step.row;
        // Every click moves the anchor to its row, including the ctrl click that removes a mark.
        EXPECT_EQ (list.multiDragAnchor, step.row);
    }

    // Dragging one of four marked rows carries all of them.
    auto* row3 = dynamic_cast<PatchLibrary_Patch_ListRowComponent*> (list.getComponentForRowNumber (3));
    EXPECT_EQ (row3->dragLabel(), "Patch 3 + 3 more");
    list.setSortType (2);
    // Marks belong to patches and not to row numbers, so reversing the sort keeps the same four
    // and only turns their order round.
    EXPECT_EQ (marked(), juce::StringArray ("Patch 4", "Patch 3", "Patch 2", "Patch 1"));
    list.clearMultiDrag();
    EXPECT_FALSE (list.hasMultiDragItems());
    // With the anchor back at -1, the next shift click counts from row 0 again, as in the first
    // step above.
    EXPECT_EQ (list.multiDragAnchor, -1);
}

TEST_F (Rows, PatchRowsShowTheAlphaMarkForCuratedPatches)
{
    list.setProgramChangeMode (false);
    for (int i = 0; i < list.getNumRows(); ++i)
    {
        auto* row = dynamic_cast<PatchLibrary_Patch_ListRowComponent*> (list.getComponentForRowNumber (i));
        ASSERT_NE (row, nullptr);
        EXPECT_EQ (row->alphaMark.isVisible(), row->item.hasProperty ("alpha")) << i;
    }
    // The badge follows the item.
    auto item = list.getItems().getChild (0);
    // Copies of a ValueTree share their data, so this changes the list's own item; the badge must
    // follow without the row being updated by hand.
    item.setProperty ("alpha", 7, nullptr);
    EXPECT_TRUE (dynamic_cast<PatchLibrary_Patch_ListRowComponent*> (list.getComponentForRowNumber (0))->alphaMark.isVisible());
}

// The program-change list as its rows see it, writing down each call.
struct RecordingSlots : ProgramChangeSlotTarget
{
    RecordingSlots()
    {
        // Slots are numbered from 1, and an unassigned one holds the name "Empty" with an empty
        // path.
        for (int i = 1; i <= 128; ++i)
            slots.appendChild (juce::ValueTree ("Slot" + juce::String (i)).setProperty ("assigned_patch", "Empty", nullptr)
                                                                           .setProperty ("path", "", nullptr),
                               nullptr);
    }
    juce::ValueTree getSlotTree() override { return slots; }
    // Each call is noted as its action, what it carries and "@" with the target slot, for example
    // "assign /patches/p1.xml @10".
    void assignToSlot (const SlotDrop& drop, int slot) override { calls.add ("assign " + drop.paths.joinIntoString (",") + " @" + juce::String (slot)); }
    void assignToMultipleSlots (const SlotDrop& drop, int slot) override { calls.add ("multi " + drop.paths.joinIntoString (",") + " @" + juce::String (slot)); }
    void reorderSlots (const SlotDrop& drop, int slot) override { calls.add ("move " + juce::String (drop.sourceSlot) + " @" + juce::String (slot)); }
    void clearSlot (int slot) override { calls.add ("clear " + juce::String (slot)); }
    LookAndFeel* getSlotLookAndFeel() override { return nullptr; }

    juce::ValueTree slots { "ProgChangeSlots" };
    juce::StringArray calls;
};

TEST_F (Rows, SlotRowsRouteDropsWithWhatWasDropped)
{
    RecordingSlots slots;
    ProgramChangeComponent_ListRowComponent target (slots, nullptr, 10);
    ProgramChangeComponent_ListRowComponent source (slots, nullptr, 4);

    // The source component is the same for every description, so the description alone decides
    // whether the row takes the drag.
    for (const auto& [description, interested] : { std::pair ("ProgramChange", true), std::pair ("ProgramChangeMulti", true),
                                                   std::pair ("Reorder", true), std::pair ("Files", false), std::pair ("", false) })
        EXPECT_EQ (target.isInterestedInDragSource ({ description, &source, {} }), interested) << description;

    // One patch: the dragged row's path, copied at the drop.
    auto row = std::make_unique<PatchLibrary_Patch_ListRowComponent> (list, 1);
    target.itemDragEnter ({ "ProgramChange", row.get(), {} });
    EXPECT_TRUE (target.highlighted);
    target.itemDropped ({ "ProgramChange", row.get(), {} });
    // The drop itself has to remove the highlight, as no separate exit call is made here.
    EXPECT_FALSE (target.highlighted);

    // Several: every marked patch, in the list's order.
    list.markRowForClick (3, juce::ModifierKeys::shiftModifier);
    // Nothing was marked before, so the shift click marks rows 0 to 3, and all four are carried
    // although the dragged row is only row 1.
    target.itemDropped ({ "ProgramChangeMulti", row.get(), {} });

    // A slot moved onto another, and onto itself.
    target.itemDropped ({ "Reorder", &source, {} });
    // The row passes on even a move onto itself, as "move 10 @10", and leaves it to the target
    // what to do with it.
    target.itemDropped ({ "Reorder", &target, {} });

    EXPECT_EQ (slots.calls, juce::StringArray ("assign /patches/p1.xml @10",
                                               "multi /patches/p0.xml,/patches/p1.xml,/patches/p2.xml,/patches/p3.xml @10",
                                               "move 4 @10", "move 10 @10"));

    // A drop keeps its copy even when the row is reused for another patch right after.
    const auto drop = SlotDrop::fromDrag ({ "ProgramChange", row.get(), {} });
    // First the row shows another patch, then it is deleted; the drop must still name Patch 1, so
    // it may not refer back to the row.
    row->update (5);
    row.reset();
    EXPECT_EQ (drop.paths, juce::StringArray ("/patches/p1.xml"));
    EXPECT_EQ (drop.names, juce::StringArray ("Patch 1"));
}

TEST_F (Rows, SlotRowPopupClearsTheSlotItWasOpenedOn)
{
    tessel::test::browser::PopupRecorder menus;
    RecordingSlots slots;
    ProgramChangeComponent_ListRowComponent row (slots, nullptr, 7);
    row.setSize (200, 30);

    row.mouseDown (tessel::test::mouseAt (row, { 5.0f, 5.0f }));
    EXPECT_EQ (menus.opened, 0);   // a plain click opens nothing

    row.mouseDown (tessel::test::mouseAt (row, { 5.0f, 5.0f }, juce::ModifierKeys::ctrlModifier));
    ASSERT_EQ (menus.opened, 1);
    EXPECT_TRUE (row.highlighted);
    // The menu must remember slot 7 from when it was opened; asking the row at the time of the
    // choice would clear slot 9.
    row.update (9);   // the list scrolls and reuses the row before the choice
    menus.choose ("Clear");
    EXPECT_EQ (slots.calls, juce::StringArray ("clear 7"));
    // The highlight lasts only while the menu is open and goes even though the row now shows
    // another slot.
    EXPECT_FALSE (row.highlighted);

    row.mouseDown (tessel::test::mouseAt (row, { 5.0f, 5.0f }, juce::ModifierKeys::rightButtonModifier));
    menus.dismiss();
    EXPECT_FALSE (row.highlighted);
    // Dismissing the menu clears nothing, so the one call from before is still the only one.
    EXPECT_EQ (slots.calls.size(), 1);
}
}

namespace
{
TEST_F (Rows, BulkFillGivesTheSortedListOfOneByOneAdds)
{
    // The second value of each pair is the alpha number, where -1 means none; the entries are
    // given out of order on purpose.
    std::vector<std::pair<juce::ValueTree, int>> entries;
    for (int i : { 3, 0, 5, 2 })
        entries.emplace_back (juce::ValueTree ("Patch").setProperty ("name", "Patch " + juce::String (i), nullptr)
                                                       .setProperty ("path", "/patches/p" + juce::String (i) + ".xml", nullptr),
                              i == 2 ? 4 : -1);
    // Set before the fill, so the bulk path itself has to produce the descending order.
    list.setSortType (2);
    list.setPatchItems (entries);
    juce::StringArray names;
    for (const auto& item : list.getItems())
        names.add (item["ListData"].toString());
    // The six patches from the fixture are gone, so a bulk fill replaces the contents rather than
    // adding to them.
    EXPECT_EQ (names, juce::StringArray ("Patch 5", "Patch 3", "Patch 2", "Patch 0"));
    EXPECT_EQ (static_cast<int> (list.findItemByPath ("/patches/p2.xml")["alpha"]), 4);
    // An entry given -1 gets no alpha property at all, which matters because rows are expected to
    // show the badge by the property's presence, not its value.
    EXPECT_FALSE (list.findItemByPath ("/patches/p3.xml").hasProperty ("alpha"));
}
}
