#pragma once

// The browser's flows over a real library view, with a plain save form and save
// location in place of the save dialog and folder menu, so the save, edit and rename
// flows can be driven without the dialog's own widgets.

#include "browser/PatchBrowserBase.h"

namespace tessel::test::browser
{
class FlowBrowser : public tessel::upb::PatchBrowserBase
{
public:
    explicit FlowBrowser (tessel::upb::PatchManager& manager)
        : PatchBrowserBase (manager),
          view (manager.directories, manager, manager.guiState, alerts)
    {
        connectLibraryView();
        addAndMakeVisible (view);
        setSize (1200, 800);
        view.setBounds (0, 0, 1200, 600);
    }

    void showSaveMenu() override { guiState->setProperty ("saveMenuVisible", true, nullptr); }
    void hideSaveMenu() override { guiState->setProperty ("saveMenuVisible", false, nullptr); }

    tessel::upb::PatchLibrary view;
    juce::ValueTree form { "metadata" };
    juce::String location;
    juce::Array<juce::File> addedFolders;
    int saveListRefreshes = 0;

protected:
    tessel::upb::PatchLibrary& libraryView() override { return view; }
    juce::ValueTree saveForm() override { return form; }
    juce::String saveLocation() override { return location; }
    void setSaveLocation (const juce::String& path) override { location = path; }
    void addPatchFolder (const juce::File& folder) override { addedFolders.add (folder); }
    void resetSaveFormForInit() override { form.removeAllProperties (nullptr); }
    void refreshSaveMenuLists() override { ++saveListRefreshes; }
    void applyFontScale() override {}
};
}
