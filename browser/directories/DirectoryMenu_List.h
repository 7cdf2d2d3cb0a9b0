#pragma once

// The list of the folders the patch library scans: row 0 the factory folder, row 1 the
// user folder, then the extra folders ("Extra Directory 1", ...). The rows show the
// folder lists's entries as they are; a folder that is empty or not on disk is drawn as
// missing. The row's menu offers "Show Folder" (the platform's file-manager opener) and
// "No. of Files" (patch files below the folder, counted recursively).
//
// The folder list belongs to the patch manager; the list reads and the directory menu
// edits it in place. Message thread.

#include "browser/BrowserIcons.h"
#include "browser/widgets/GUI_Base.h"
#include "browser/widgets/TransformablePopup.h"
#include "gui/SharedPointerHandle.h"

#include <functional>
#include <memory>

namespace tessel::gui { class AlertManager; }

namespace tessel::upb
{
class PatchManager;

class DirectoryMenu_List : public GUI_Base,
                           public juce::ListBox,
                           public juce::ListBoxModel
{
public:
    DirectoryMenu_List (tessel::gui::SharedPointerHandle<tessel::gui::AlertManager> alerts, PatchManager& patchManager,
                        juce::Array<juce::File>& folders);
    ~DirectoryMenu_List() override;

    // After every selection change and refresh.
    std::function<void()> onSelectionChanged;
    // Opens the file manager on a folder; the platform's opener unless replaced.
    std::function<bool (const juce::File&)> revealFolder;

    tessel::gui::SharedPointerHandle<tessel::gui::AlertManager> alertManager;
    PatchManager& patchManager;
    juce::Array<juce::File>& folders;
    TransformablePopup popup;
    std::shared_ptr<BrowserIcons> icons;
    const juce::String factoryLabel { "Factory Directory" };
    const juce::String userLabel { "User Directory" };

    // The text of a row: its label, "|  " and the folder's full path.
    juce::String getRowText (int row) const;
    static bool isMissing (const juce::File& folder);
    // Patch files below the folder (the library's file pattern), recursively; 0 when missing.
    int countPatchFiles (const juce::File& folder) const;

    void refresh();
    void showPopup();
    void showFolder();
    void showFileCount();

    void updateFonts() override;
    void resized() override;

    // juce::ListBoxModel
    int getNumRows() override { return folders.size(); }
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    juce::Component* refreshComponentForRow (int row, bool isRowSelected, juce::Component* existing) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    // A press below the rows clears the selection.
    void backgroundClicked (const juce::MouseEvent&) override;

private:
    void initPopup();

    JUCE_DECLARE_NON_COPYABLE (DirectoryMenu_List)
};

// A row of the folder list: its menu button shows on the first selected row only.
class DirectoryMenu_ListRowComponent : public juce::Component
{
public:
    DirectoryMenu_ListRowComponent (DirectoryMenu_List& list, int row, BrowserIcons& icons);

    void update (int newRow);
    void resized() override;
    // Where the menu button sits in a row of that size; the row's text stays left of it.
    static juce::Rectangle<int> menuButtonBounds (int width, int height);

    DirectoryMenu_List& list;
    int row;
    juce::ImageButton menuButton;
};
}
