/*
 * Edits the list of patch folders, in which positions 0 and 1 stand for the factory and user
 * folders and later ones are extras. Button clicks open an asynchronous folder chooser or a
 * question; the answer comes back to a method that checks it, changes the list and refreshes the
 * rows. Callbacks that may arrive late go through a shared pointer that the destructor clears. A
 * snapshot taken before editing lets a caller find out whether the list changed.
 */
#include "browser/directories/DirectoryMenu.h"
#include "browser/BrowserStateIds.h"
#include "browser/lookandfeel/PixelRounding.h"

#include "browser/panels/BottomBar.h"
#include "browser/savemenu/DialogIcons.h"
#include "browser/savemenu/SaveMenu.h"
#include "gui/alerts/AlertManager.h"
#include "patches/manager/PatchManager.h"
#include "patches/patchfile/PatchIds.h"
#include "platform/Folders.h"

#include <cstring>

namespace tessel::upb
{
namespace
{

    const juce::String coveredWarning {
        "This directory already exists in the list or as a subfolder in a existing directory\n"
        "Cannot add it to the Directory list again."
    };
    const juce::String resetQuestion {
        "This will reset the Factory and User Directory back to their default locations.\nDo you want to continue?"
    };

    // A chosen folder counts only when it has a last path component (a cancelled chooser
    // gives an empty path, a root has none).
    bool isUsableChoice (const juce::File& folder)
    {
        return folder.getFullPathName().isNotEmpty() && folder.getFileName().isNotEmpty();
    }
}

void DirectoryMenu::WhiteBorder::paint (juce::Graphics& g)
{
    // The line is centred 2 pixels inside the right edge, so its full thickness of 2 stays within
    // the component.
    g.setColour (juce::Colours::white);
    g.drawLine ((float) getWidth() - 2.0f, 0.0f, (float) getWidth() - 2.0f, (float) getHeight(), 2.0f);
}

DirectoryMenu::DirectoryMenu (PatchManager& manager, juce::Array<juce::File>& folderList,
                              std::shared_ptr<juce::ValueTree>& gui, MDL_Manager* libraryToUse, juce::String text,
                              tessel::gui::SharedPointerHandle<tessel::gui::AlertManager> alerts)
    : patchManager (manager),
      guiState (gui),
      folders (folderList),
      alertManager (alerts),
      library (libraryToUse),
      directoryList (alerts, manager, folderList),
      changeSaveButton (icons::folder, std::strlen (icons::folder), "Change Saving Directory"),
      addButton (icons::plusInRing, std::strlen (icons::plusInRing), "Add Extra Directory"),
      removeButton (icons::minusInRing, std::strlen (icons::minusInRing), "Remove Extra Directory"),
      importExportText (std::move (text)),
      chooserStartFolder ([] { return platform::desktopFolder(); })
{
    addAndMakeVisible (topHeader);
    addAndMakeVisible (bottomHeader);
    addAndMakeVisible (directoryList);
    addAndMakeVisible (closeButton);
    addAndMakeVisible (addButton);
    addAndMakeVisible (removeButton);
    addAndMakeVisible (resetButton);
    addAndMakeVisible (editButton);
    addAndMakeVisible (changeSaveButton);
    addAndMakeVisible (saveLocationLabel);
    // Added last so that it lies in front: the headers and the list fill the same width and would
    // otherwise cover its line.
    addAndMakeVisible (border);

    directoryList.onSelectionChanged = [this] { updateButtons(); };
    addButton.onClick = [this] { chooseFolderToAdd(); };
    removeButton.onClick = [this] { removeSelectedFolder(); };
    resetButton.onClick = [this] { askToResetFolders(); };
    editButton.onClick = [this] { chooseReplacementFolder(); };
    // The save menu is not passed to the constructor, so a click does nothing until one has been
    // set.
    changeSaveButton.onClick = [this] {
        if (saveMenu != nullptr)
            saveMenu->chooseDirectory();
    };

    const auto& state = patchManager.getBrowserState();
    // A state without this child yields an invalid tree, whose property reads as empty text, so
    // the label then shows no path.
    setSaveLocation (state != nullptr ? state->getChildWithName (ids::lastDirectorySaved)[ids::state].toString() : juce::String());
    // The selection callback fires only on a change, so the buttons need this first call to match
    // the initial selection.
    updateButtons();
}

// Clearing the pointee, not just releasing it, makes a late callback see null even if something
// else still holds the shared pointer.
DirectoryMenu::~DirectoryMenu()
{
    *self = nullptr;
}

void DirectoryMenu::setSaveLocation (juce::String path)
{
    saveLocationLabel.setText ("Save Location: " + path, juce::sendNotificationAsync);
}

void DirectoryMenu::takeSnapshot()
{
    snapshot = folders;
}

// Compares by position against the last takeSnapshot, so order counts: A, B against B, A is a
// change, while adding a folder and removing it again is not.
bool DirectoryMenu::hasListChanged() const
{
    if (snapshot.size() != folders.size())
        return true;
    for (int i = 0; i < folders.size(); ++i)
        if (snapshot.getReference (i) != folders.getReference (i))
            return true;
    return false;
}

void DirectoryMenu::hideMenu()
{
    setVisible (false);
    if (guiState != nullptr)
        guiState->setProperty (browserids::addCollectionVisible, false, nullptr);
    if (bottomBar != nullptr)
    {
        // The save menu may still be open underneath, so the bottom bar goes back to the layout of
        // whichever view is uncovered. Without a state it falls back to the library's.
        if (guiState != nullptr && static_cast<bool> (guiState->getProperty (browserids::saveMenuVisible)))
            bottomBar->showSaveMenuLayout();
        else
            bottomBar->showLibraryLayout();
    }
}

void DirectoryMenu::refreshLists()
{
    directoryList.refresh();
}

void DirectoryMenu::updateButtons()
{
    const bool any = directoryList.getNumSelectedRows() > 0;
    removeButton.setEnabled (any);
    editButton.setEnabled (any);
}

// The chooser is kept in a member because it must outlive this call while its dialog is open. The
// callbacks passed in capture a raw this, which is why the weak pointer is tested before they run.
// A cancelled dialog still calls them, with an empty file that the receiving methods reject.
void DirectoryMenu::launchChooser (const juce::String& title, std::function<void (const juce::File&)> onChosen)
{
    const auto start = chooserStartFolder ? chooserStartFolder() : juce::File();
    folderChooser = std::make_unique<juce::FileChooser> (title, start, juce::String(), true);
    auto weak = std::weak_ptr<DirectoryMenu*> (self);
    folderChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                                [weak, onChosen] (const juce::FileChooser& chooser) {
                                    if (auto owner = weak.lock(); owner != nullptr && *owner != nullptr)
                                        onChosen (chooser.getResult());
                                });
}

void DirectoryMenu::chooseFolderToAdd()
{
    launchChooser ("Select a directory to add to the browser", [this] (const juce::File& folder) { addFolder (folder); });
}

void DirectoryMenu::chooseReplacementFolder()
{
    if (directoryList.getNumSelectedRows() == 0)
        return;
    launchChooser ("Select a new directory to replace the selected row",
                   [this] (const juce::File& folder) { replaceSelectedFolder (folder); });
}

// True for a listed folder or anything below one: with /patches listed, /patches/bass is covered.
// Emptied factory and user positions are skipped, as they name no folder.
bool DirectoryMenu::isCovered (const juce::File& folder) const
{
    for (const auto& entry : folders)
        if (entry.getFullPathName().isNotEmpty() && (folder == entry || folder.isAChildOf (entry)))
            return true;
    return false;
}

void DirectoryMenu::showCoveredWarning()
{
    if (alertManager)
        alertManager->showAlert ("WARNING", coveredWarning, {}, { "Close" });
}

void DirectoryMenu::addFolder (const juce::File& folder)
{
    if (! isUsableChoice (folder))
        return;

    const int row = directoryList.getSelectedRow (0);
    // When the selected row is a factory or user position whose folder is missing, the choice
    // fills that position instead of becoming an extra. With row 1 selected and missing, the new
    // folder becomes the user folder and the list keeps its length.
    if ((row == 0 || row == 1) && row < folders.size() && DirectoryMenu_List::isMissing (folders[row]))
    {
        replaceSelectedFolder (folder);
        return;
    }

    // An exact duplicate is ignored silently; this must come before the covered test, which would
    // match it too and raise the warning.
    if (folders.contains (folder))
        return;
    if (isCovered (folder))
    {
        showCoveredWarning();
        return;
    }
    folders.add (folder);
    lastChosenFolder = folder;
    directoryList.refresh();
}

void DirectoryMenu::replaceSelectedFolder (const juce::File& folder)
{
    // The row is read when the chooser answers, not when it opened, so it is range-checked again;
    // no selection gives -1 and ends here.
    const int row = directoryList.getSelectedRow (0);
    if (! isUsableChoice (folder) || ! juce::isPositiveAndBelow (row, folders.size()))
        return;
    if (isCovered (folder))
    {
        showCoveredWarning();
        return;
    }
    folders.set (row, folder);
    lastChosenFolder = folder;
    directoryList.refresh();
}

// Removing row 0 or 1 blanks it, since deleting it would shift an extra folder into a position
// with a fixed meaning. From factory, user, X, Y, removing row 2 leaves factory, user, Y; removing
// row 0 leaves an empty entry, user, X, Y.
void DirectoryMenu::removeSelectedFolder()
{
    const int row = directoryList.getSelectedRow (0);
    if (! juce::isPositiveAndBelow (row, folders.size()))
        return;
    // The factory and user positions keep their meaning, emptied.
    if (row < 2)
        folders.set (row, juce::File());
    else
        folders.remove (row);
    directoryList.refresh();
}

void DirectoryMenu::askToResetFolders()
{
    if (! alertManager)
        return;
    auto weak = std::weak_ptr<DirectoryMenu*> (self);
    alertManager->showAlert ("WARNING", resetQuestion,
                             [weak] (tessel::gui::AlertWithButtons*, juce::TextButton* button) {
                                 auto owner = weak.lock();
                                 // The answer is recognised by its button text, so "Yes" here must
                                 // match the label passed below. An alert that ends without a
                                 // button changes nothing.
                                 if (owner != nullptr && *owner != nullptr && button != nullptr
                                     && button->getButtonText() == "Yes")
                                     (*owner)->resetFolders();
                             },
                             { "Yes", "No" });
}

// Pads a short list to two entries so both fixed positions exist before they are written. Extra
// folders from position 2 on are kept.
void DirectoryMenu::resetFolders()
{
    while (folders.size() < 2)
        folders.add (juce::File());
    folders.set (0, patchManager.getFactoryPatchFolder());
    folders.set (1, patchManager.getUserPatchFolder());
    directoryList.refresh();
}

void DirectoryMenu::paint (juce::Graphics& g)
{
    g.setColour (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    g.fillRect (getLocalBounds().expanded (1));
}

// Everything sits in the left 70 percent, with sizes taken as fractions of the whole menu. At 1000
// by 600 that is 700 wide, with headers 60 high at top and bottom and 480 left for the list.
void DirectoryMenu::resized()
{
    const int W = getWidth(), H = getHeight();
    const int L = juce::jmin (W, r (0.7 * W));
    const int T = juce::jmin (H, r (0.1 * H));
    const int B = juce::jmin (H - T, r (0.1 * H));

    border.setBounds (0, 0, L, H);
    topHeader.setBounds (0, 0, L, T);

    const int by = r (0.025 * H), bw = r (0.05 * W), bh = r (0.05 * H);
    closeButton.setBounds (r (0.01 * W), by, bw, bh);
    addButton.setBounds (r (0.15 * W), by, bw, bh);
    removeButton.setBounds (r (0.2 * W), by, bw, bh);
    resetButton.setBounds (r (0.45 * W), by, bw, bh);
    editButton.setBounds (r (0.525 * W), by, bw, bh);

    directoryList.setBounds (0, T, L, H - T - B);
    bottomHeader.setBounds (0, H - B, L, B);

    const int X = juce::jmin (L, r (0.01 * W));
    const int BW = juce::jmin (L - X, r (0.05 * W));
    // Trims the button above and below within the bottom header: at a height of 600 the inset is
    // 18, leaving 24 of the 60 pixels.
    const int inset = r (0.03 * H);
    changeSaveButton.setBounds (X, H - B + inset, juce::jmax (0, BW), juce::jmax (0, B - 2 * inset));
    saveLocationLabel.setBounds (X + BW, H - B, L - X - BW, B);
}
}
