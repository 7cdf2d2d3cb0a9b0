/*
 * Shows a popup menu and routes the chosen id first to the item's own action, then to the caller's
 * function. showPopupMenu stores the function, refreshes the ticks and hands over either to the
 * presenter or to JUCE's asynchronous menu; both paths end in deliverResult. Since the answer can
 * come after the popup is gone, a shared handle to the popup, set to null by the destructor, is
 * checked before the object is touched.
 */
#include "browser/widgets/TransformablePopup.h"

#include "browser/widgets/GUI_Base.h"

namespace tessel::upb
{
namespace
{
TransformablePopup::Presenter& presenter()
{
    static TransformablePopup::Presenter instance;
    return instance;
}

template <typename Visit>
void forEachItem (const juce::PopupMenu& menu, Visit&& visit)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        visit (it.getItem());
}
}

// The handle holds a pointer to this object; code that copies the shared_ptr can still read it, as
// null, after the popup is destroyed.
TransformablePopup::TransformablePopup() : self (std::make_shared<TransformablePopup*> (this)) {}

TransformablePopup::~TransformablePopup()
{
    *self = nullptr;
}

void TransformablePopup::setPresenter (Presenter newPresenter)
{
    presenter() = std::move (newPresenter);
}

int TransformablePopup::addItem (const juce::String& text, std::function<void()> action)
{
    // Continues from the last id given out, including ids set by numberItems, so ids do not
    // collide when items are appended after numbering.
    const int id = ++lastAddedId;
    menu.addItem (id, text);
    if (action != nullptr)
        actions[id] = std::move (action);
    return id;
}

void TransformablePopup::numberItems()
{
    int id = 0;
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        auto& item = it.getItem();
        // Separators, section headers and sub-menu parents get no number. For A, a sub-menu with B
        // and C, then D, the ids are A 1, B 2, C 3 and D 4.
        if (! item.isSeparator && item.subMenu == nullptr && ! item.isSectionHeader)
            item.itemID = ++id;
    }
    lastAddedId = id;
}

int TransformablePopup::getNumItems() const
{
    int count = 0;
    forEachItem (menu, [&count] (const juce::PopupMenu::Item& item) {
        count += (! item.isSeparator && item.subMenu == nullptr) ? 1 : 0;
    });
    return count;
}

juce::String TransformablePopup::getItemText (int id) const
{
    juce::String text;
    forEachItem (menu, [&] (const juce::PopupMenu::Item& item) {
        if (item.itemID == id && item.subMenu == nullptr && text.isEmpty())
            text = item.text;
    });
    return text;
}

bool TransformablePopup::isItemTicked (int id) const
{
    bool ticked = false;
    forEachItem (menu, [&] (const juce::PopupMenu::Item& item) { ticked = ticked || (item.itemID == id && item.isTicked); });
    return ticked;
}

void TransformablePopup::applyTicks()
{
    // With no item chosen (0) nothing shows ticked, so a dismissed choice never leaves a
    // stale tick behind.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        auto& item = it.getItem();
        // Items with id 0 cannot be chosen, so their tick is left as it is.
        if (item.itemID != 0)
            item.isTicked = selectedId > 0 && item.itemID == selectedId;
    }
}

void TransformablePopup::setBaseTextHeight (const juce::AffineTransform& transform)
{
    itemHeight = GUI_Base::baseTextHeight (transform, target);
}

void TransformablePopup::showPopupMenu (Callback callbackToUse)
{
    // Stored before the presenter runs, since a presenter may call deliverResult at once.
    callback = std::move (callbackToUse);
    applyTicks();

    if (presenter() != nullptr)
    {
        presenter() (*this);
        return;
    }

    // The target's look-and-feel is the nearest one set on it or its parents, else the
    // default.
    menu.setLookAndFeel (target != nullptr ? &target->getLookAndFeel() : nullptr);

    const auto options = juce::PopupMenu::Options().withStandardItemHeight (juce::roundToInt (itemHeight));
    // The lambda holds a weak handle instead of this, so a result that arrives after destruction
    // finds nothing to call.
    menu.showMenuAsync (options, [weak = std::weak_ptr<TransformablePopup*> (self)] (int id) {
        if (auto alive = weak.lock(); alive != nullptr && *alive != nullptr)
        {
            (*alive)->menu.setLookAndFeel (nullptr);
            (*alive)->deliverResult (id);
        }
    });
}

void TransformablePopup::deliverResult (int id)
{
    // The item's action may delete the popup's owner: the callback is then dropped.
    const auto alive = self;
    // Copied before the action runs, so an action that reopens this popup with another function
    // does not redirect this result. The action is copied too, which keeps it alive while it runs
    // even if it deletes the popup. After it, only locals may be used until the handle has been
    // checked.
    auto callbackToCall = callback;
    if (id >= 1)
        if (const auto found = actions.find (id); found != actions.end())
            if (auto action = found->second; action != nullptr)
                action();
    if (*alive != nullptr && callbackToCall != nullptr)
        callbackToCall (id);
}
}
