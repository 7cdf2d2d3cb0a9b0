#pragma once

// Every browser menu: a popup menu shown at the mouse with the look-and-feel of a target
// component, one item ticked, and the chosen id handed to the caller's function.
//
// Items added with addItem carry their own action and are numbered 1, 2, ... in order; a
// menu built by hand (sub-menus) is numbered with numberItems. The result arrives
// asynchronously: the chosen item's action runs, then the caller's function gets the id
// (0 when the menu was dismissed). A popup that is destroyed while its menu is open
// drops the result.
//
// Tests (and anything that shows menus another way) replace the presenter, which is
// handed the popup instead of a menu window opening; it answers with deliverResult.
// Message thread.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>

namespace tessel::upb
{
class TransformablePopup
{
public:
    using Callback = std::function<void (int)>;
    using Presenter = std::function<void (TransformablePopup&)>;

    TransformablePopup();
    ~TransformablePopup();

    juce::PopupMenu menu;
    juce::Component* target = nullptr;
    float itemHeight = 0.0f;
    int selectedId = 0;
    Callback callback;

    // Appends an item with the next id; the action runs when it is chosen.
    int addItem (const juce::String& text, std::function<void()> action = {});
    // Numbers the items of the menu and its sub-menus 1, 2, 3, ... depth first.
    void numberItems();
    int getNumItems() const;
    // The text of the item with the id (sub-menus included), or empty.
    juce::String getItemText (int id) const;
    bool isItemTicked (int id) const;

    // Sets itemHeight for the editor's transform (GUI_Base::baseTextHeight of the target).
    void setBaseTextHeight (const juce::AffineTransform& transform);

    void showPopupMenu (Callback callbackToUse);
    // Runs the chosen item's action (id >= 1), then the stored callback with the id.
    void deliverResult (int id);

    // The process-wide presenter; empty restores the real menu window.
    static void setPresenter (Presenter presenter);

private:
    void applyTicks();

    std::map<int, std::function<void()>> actions;
    int lastAddedId = 0;
    std::shared_ptr<TransformablePopup*> self;

    JUCE_DECLARE_NON_COPYABLE (TransformablePopup)
};
}
