#pragma once

// The folder manager of the patch browser: the list of folders the library scans (the
// factory folder, the user folder and any extra folders), the folder new patches are
// saved into, and, on its right, the collection import and export panel.
//
// Edits change the patch manager's folder list at once (there is no cancel). The browser
// takes a snapshot when it opens the panel and rescans the library on closing only when
// the list differs from it. Folders compare as the file system does (case-sensitive
// here) and are handled as juce::File, never split by hand. A folder inside one already
// listed is refused with a warning; the same folder again is ignored silently; a parent
// of a listed folder is accepted.
//
// Message thread; choosers and alerts answer asynchronously on it.

#include "browser/directories/DirectoryMenu_List.h"
#include "browser/panels/ListHeader.h"
#include "browser/widgets/BrowserWidgets.h"
#include "patches/library/MDL_Manager.h"

#include <vector>

namespace tessel::upb
{
class BottomBar;
class SaveMenu;

class DirectoryMenu : public GUI_Base, public juce::Component
{
public:
    // The separator the browser draws over the panel: a white line at its right edge.
    class WhiteBorder : public juce::Component
    {
    public:
        WhiteBorder() { setInterceptsMouseClicks (false, false); }
        void paint (juce::Graphics&) override;
    };

    DirectoryMenu (PatchManager& patchManager, juce::Array<juce::File>& folders, std::shared_ptr<juce::ValueTree>& guiState,
                   MDL_Manager* library, juce::String importExportText,
                   tessel::gui::SharedPointerHandle<tessel::gui::AlertManager> alerts);
    ~DirectoryMenu() override;

    // Shows "Save Location: " and the path.
    void setSaveLocation (juce::String path);
    void takeSnapshot();
    bool hasListChanged() const;
    // Hides the panel, clears "addCollectionVisible" and puts the bottom bar back.
    void hideMenu();
    void refreshLists();

    // The button actions; the choosers' results go to addFolder and replaceSelectedFolder.
    void chooseFolderToAdd();
    void chooseReplacementFolder();
    void removeSelectedFolder();
    void askToResetFolders();
    void resetFolders();
    // The add rule: a cancelled chooser (empty path) or a root changes nothing; a missing
    // factory or user row that is selected takes the folder; otherwise it is appended
    // unless listed already (silently) or covered by a listed folder (a warning).
    void addFolder (const juce::File& folder);
    // The edit rule for the first selected row.
    void replaceSelectedFolder (const juce::File& folder);
    // Whether the folder is a listed one or lies inside one.
    bool isCovered (const juce::File& folder) const;
    // The menus whose item height follows the editor's scale: the folder list's popup.
    std::vector<TransformablePopup*> getScaledPopups() { return { &directoryList.popup }; }

    void paint (juce::Graphics&) override;
    void resized() override;

    PatchManager& patchManager;
    std::shared_ptr<juce::ValueTree>& guiState;
    juce::Array<juce::File>& folders;
    juce::Array<juce::File> snapshot;
    tessel::gui::SharedPointerHandle<tessel::gui::AlertManager> alertManager;
    MDL_Manager* library;
    DirectoryMenu_List directoryList;
    juce::Label saveLocationLabel;
    IconButton changeSaveButton;
    juce::TextButton closeButton { "CLOSE" };
    IconButton addButton;
    IconButton removeButton;
    juce::TextButton resetButton { "RESET" };
    juce::TextButton editButton { "EDIT" };
    ListHeader topHeader { "DIRECTORIES TO USE" };
    ListHeader bottomHeader { {} };
    std::unique_ptr<juce::FileChooser> folderChooser;
    juce::File lastChosenFolder;
    WhiteBorder border;
    juce::String importExportText;

    BottomBar* bottomBar = nullptr;
    SaveMenu* saveMenu = nullptr;

    // Where the folder choosers start (the desktop folder unless replaced).
    std::function<juce::File()> chooserStartFolder;

private:
    void launchChooser (const juce::String& title, std::function<void (const juce::File&)> onChosen);
    void showCoveredWarning();
    void updateButtons();

    std::shared_ptr<DirectoryMenu*> self { std::make_shared<DirectoryMenu*> (this) };

    JUCE_DECLARE_NON_COPYABLE (DirectoryMenu)
};
}
