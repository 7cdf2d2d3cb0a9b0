// A fresh browser GUI state carries the spellings that saved sessions and restored
// browser states hold, odd ones included.

#include "browser/PatchBrowserBase.h"

#include <gtest/gtest.h>

namespace
{
TEST (BrowserStateKeys, FreshStateUsesTheStoredSpellings)
{
    const auto state = tessel::upb::PatchBrowserBase::createGuiState();
    EXPECT_EQ (state.getType().toString(), "GUIProperties");
    for (const char* key : { "addCollectionVisible", "saveMenuVisible", "searchBarText", "showProgChange",
                             "colLBState", "catLBState", "typLBState", "timLBState", "patchLBState",
                             "colEditLBState", "catEditLBState", "typEditLBState", "timEditLBState" })
        EXPECT_TRUE (state.hasProperty (key)) << key;
    // The loop names 13 keys (4 + 5 + 4), so a count of 13 shows that the state holds no further
    // property. A new property fails here until its key joins the list.
    EXPECT_EQ (state.getNumProperties(), 13);

    const auto form = state.getChildWithName ("IVT_State");
    ASSERT_TRUE (form.isValid());
    EXPECT_EQ (form["name"].toString(), "Untitled");
    EXPECT_EQ (form["collection"].toString(), "User");
    for (const char* key : { "author", "category", "types0", "types9", "timbres0", "timbres9" })
        EXPECT_TRUE (form.hasProperty (key)) << key;
    EXPECT_EQ (form["macro_label4"].toString(), "Macro 4");
    // The sum is 28. The loop samples just the first and last of the numbered types and timbres
    // keys, so this count is what notices one missing in between.
    EXPECT_EQ (form.getNumProperties(), 4 + 10 + 10 + 4);
}
}
