#pragma once

// Browser menus open through TransformablePopup; while a recorder lives, a menu that
// opens is recorded instead of shown, and the test answers it with deliverResult.

#include "browser/widgets/TransformablePopup.h"

namespace tessel::test::browser
{
class PopupRecorder
{
public:
    PopupRecorder()
    {
        tessel::upb::TransformablePopup::setPresenter ([this] (tessel::upb::TransformablePopup& popup) {
            last = &popup;
            ++opened;
        });
    }
    ~PopupRecorder() { tessel::upb::TransformablePopup::setPresenter ({}); }

    // Chooses the item with the text (0 when there is none, which dismisses the menu).
    void choose (const juce::String& text)
    {
        ASSERT_NE (last, nullptr);
        int id = 0;
        for (juce::PopupMenu::MenuItemIterator it (last->menu, true); it.next();)
            if (it.getItem().text == text && it.getItem().subMenu == nullptr)
                id = it.getItem().itemID;
        auto* popup = last;
        last = nullptr;
        popup->deliverResult (id);
    }

    void dismiss()
    {
        auto* popup = last;
        last = nullptr;
        if (popup != nullptr)
            popup->deliverResult (0);
    }

    tessel::upb::TransformablePopup* last = nullptr;
    int opened = 0;
};
}
