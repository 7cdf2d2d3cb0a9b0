#pragma once

// The footer's "Load" menu: the saved controller layouts (the active one ticked), then
// "Import CC map", which copies a chosen mapping file into the mapping folder.
// Message thread only.

#include "editor/footer/FileDialog.h"
#include "gui/alerts/AlertManager.h"

class Zen_MidiCCManager;

namespace tessel::gui
{
class CCLayoutPopupMenu
{
public:
    CCLayoutPopupMenu (Zen_MidiCCManager& manager, AlertManager& alerts, FileDialog& fileDialog);
    ~CCLayoutPopupMenu();

    // Rebuilds the menu from the layout list.
    void refresh();
    // Shows the menu above the area (screen coordinates), asynchronously.
    void show (juce::Component* parent, juce::Rectangle<int> screenArea, juce::LookAndFeel* lookAndFeel);
    // A chosen item: 0 or less dismissed, 1..layouts a layout, the last "Import CC map".
    void handleResult (int result);

    const juce::PopupMenu& getMenu() const noexcept { return menu; }
    // True when the layout holds exactly the current mappings and has the same name.
    static bool isSameLayout (const juce::ValueTree& layout, const juce::ValueTree& current);

private:
    juce::PopupMenu menu;
    Zen_MidiCCManager& ccManager;
    AlertManager& alertManager;
    FileDialog& fileDialog;
    std::shared_ptr<CCLayoutPopupMenu*> self { std::make_shared<CCLayoutPopupMenu*> (this) };
};
}
