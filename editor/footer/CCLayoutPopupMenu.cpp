/*
 * Turns the manager's layout list into menu items and a picked item back into an action. The item
 * number ties the two together: refresh() numbers the items and handleResult() decodes the number
 * against the manager's list, so their arithmetic must stay in step. Menu and file dialog both
 * answer after show() or handleResult() has returned. Their callbacks therefore hold `self` weakly
 * and do nothing once the destructor has nulled it.
 */
#include "editor/footer/CCLayoutPopupMenu.h"

#include "model/midicc/MidiCCManager.h"
#include "model/settings/SettingsIds.h"

namespace tessel::gui
{
CCLayoutPopupMenu::CCLayoutPopupMenu (Zen_MidiCCManager& manager, AlertManager& alerts, FileDialog& dialog)
    : ccManager (manager), alertManager (alerts), fileDialog (dialog)
{
}

CCLayoutPopupMenu::~CCLayoutPopupMenu() { *self = nullptr; }

bool CCLayoutPopupMenu::isSameLayout (const juce::ValueTree& layout, const juce::ValueTree& current)
{
    const auto n = layout.getNumChildren();
    // A layout without mappings never matches, even when the current state is empty too. Of the
    // root's own properties only the name counts, so learn mode does not affect the tick.
    if (n == 0 || n != current.getNumChildren() || layout[settings::ids::ccLayoutName] != current[settings::ids::ccLayoutName])
        return false;
    // Compared position by position: the same mappings in another order are a different layout.
    for (int i = 0; i < n; ++i)
        if (! layout.getChild (i).isEquivalentTo (current.getChild (i)))
            return false;
    return true;
}

void CCLayoutPopupMenu::refresh()
{
    menu.clear();
    const auto& layouts = ccManager.getLayouts();
    const auto current = ccManager.getState();
    const auto count = layouts.getNumChildren();
    for (int i = 0; i < count; ++i)
    {
        const auto layout = layouts.getChild (i);
        // Numbers start at 1 because JUCE reports 0 for a dismissed menu. Three layouts get 1 to 3
        // and the import item 4.
        menu.addItem (i + 1, layout[settings::ids::ccLayoutName].toString(), true, isSameLayout (layout, current));
    }
    if (count > 0)
        menu.addSeparator();
    menu.addItem (count + 1, "Import CC map");
}

void CCLayoutPopupMenu::show (juce::Component* parent, juce::Rectangle<int> area, juce::LookAndFeel* lookAndFeel)
{
    // Rebuilt on each showing, so that numbers and tick fit the present list.
    refresh();
    const auto options = juce::PopupMenu::Options()
                             .withParentComponent (parent)
                             .withTargetScreenArea (area)
                             .withMinimumWidth (area.getWidth())
                             .withStandardItemHeight (area.getHeight())
                             .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::upwards);
    if (lookAndFeel != nullptr)
        menu.setLookAndFeel (lookAndFeel);
    std::weak_ptr<CCLayoutPopupMenu*> weak = self;
    menu.showMenuAsync (options, [weak] (int result) {
        if (auto alive = weak.lock(); alive != nullptr && *alive != nullptr)
            (*alive)->handleResult (result);
    });
}

void CCLayoutPopupMenu::handleResult (int result)
{
    const auto count = ccManager.getLayouts().getNumChildren();
    if (result <= 0)
        return;
    // With three layouts, 2 selects index 1, while 4 goes on to the import.
    if (result <= count)
    {
        ccManager.selectMappingLayout (result - 1);
        return;
    }

    std::weak_ptr<CCLayoutPopupMenu*> weak = self;
    fileDialog ({ "Import CC Mapping", juce::File::getSpecialLocation (juce::File::userDesktopDirectory), "*.tscc", false },
                [weak] (const juce::File& file) {
                    auto alive = weak.lock();
                    if (alive == nullptr || *alive == nullptr || file.getFullPathName().isEmpty())
                        return;
                    auto& menu = **alive;
                    const auto result = menu.ccManager.importMappingFile (file);
                    if (result.failed())
                        menu.alertManager.showAlert ("Error", result.getErrorMessage(), {}, { "Close" });
                    else
                        menu.alertManager.showAlert ("Success", "Mapping file imported.", {}, { "Close" });
                });
}
}
