// The "save-dialog" and "folders" views: the browser's save dialog filled from a patch of
// a generated 200-patch library (its four tag lists, the name, author, notes and macro
// fields), and the folder manager with the factory and user folders, two extra folders
// (one of them missing) and a selected row.
//
// Both work on copies: the generated entries go into the instrument's library in memory
// only, and the folder manager edits a copy of the folder list, so the user's settings
// and library files are never touched.

#include "browser/directories/DirectoryMenu.h"
#include "browser/lookandfeel/BrowserLookAndFeel.h"
#include "browser/savemenu/SaveMenu.h"
#include "processor/plugin/Zentrova3AudioProcessor.h"
#include "testkit/GeneratedPatchLibrary.h"
#include "tools/zen-snapshot/SnapshotTargets.h"

namespace tessel::snapshot
{
namespace
{
using namespace tessel::upb;

juce::File scratchFolder()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zen-snapshot-library");
}

// The GUI state a browser creates the first time.
std::shared_ptr<juce::ValueTree> freshGuiState()
{
    auto gui = std::make_shared<juce::ValueTree> ("GUIProperties");
    for (const char* key : { "colEditLBState", "catEditLBState", "typEditLBState", "timEditLBState" })
        gui->setProperty (key, juce::Array<juce::var> { 0 }, nullptr);
    juce::ValueTree form ("IVT_State");
    form.setProperty ("name", "Untitled", nullptr).setProperty ("collection", "User", nullptr);
    for (int i = 1; i <= 4; ++i)
        form.setProperty ("macro_label" + juce::String (i), "Macro " + juce::String (i), nullptr);
    gui->appendChild (form, nullptr);
    return gui;
}

class SaveDialogView : public juce::Component
{
public:
    explicit SaveDialogView (PatchManager& manager)
    {
        lookAndFeel.fontScale = 0.75f;
        for (const auto& entry : zen::testkit::generatePatchLibrary (200, scratchFolder()))
            manager.library->addEntry (entry.createCopy());

        dialog = std::make_unique<SaveMenu> (gui, manager, tessel::gui::SharedPointerHandle<tessel::gui::AlertManager>());
        dialog->resetListsOnLoad = true;
        addAndMakeVisible (*dialog);
        GUI_Base::propagateLookAndFeel (*this, &lookAndFeel);
        setSize (1560, 600);
        dialog->refreshLists();

        // A patch with several types and notes, as if just selected in the library.
        for (const auto& entry : manager.library->getLibraryTree())
            if (entry["types2"].toString().isNotEmpty() && entry["notes"].toString().isNotEmpty())
            {
                dialog->loadMetadata (entry);
                break;
            }
        Session::pump (100);
    }

    ~SaveDialogView() override
    {
        dialog.reset();
        setLookAndFeel (nullptr);
    }

    void resized() override { dialog->setBounds (getLocalBounds()); }

private:
    LookAndFeel lookAndFeel;
    std::shared_ptr<juce::ValueTree> gui = freshGuiState();
    std::unique_ptr<SaveMenu> dialog;
};

class FoldersView : public juce::Component
{
public:
    explicit FoldersView (PatchManager& manager) : folders (manager.directories)
    {
        lookAndFeel.fontScale = 0.75f;
        const auto extra = scratchFolder().getChildFile ("Extra Patches");
        extra.createDirectory();
        folders.add (extra);
        folders.add (juce::File ("/media/usb/Patches from the studio"));   // missing

        menu = std::make_unique<DirectoryMenu> (manager, folders, gui, manager.library.get(), juce::String(),
                                                tessel::gui::SharedPointerHandle<tessel::gui::AlertManager>());
        addAndMakeVisible (*menu);
        GUI_Base::propagateLookAndFeel (*this, &lookAndFeel);
        setSize (1560, 600);
        menu->refreshLists();
        menu->directoryList.selectRow (2);
        Session::pump (100);
    }

    ~FoldersView() override
    {
        menu.reset();
        setLookAndFeel (nullptr);
    }

    void resized() override { menu->setBounds (getLocalBounds()); }

private:
    LookAndFeel lookAndFeel;
    juce::Array<juce::File> folders;
    std::shared_ptr<juce::ValueTree> gui = freshGuiState();
    std::unique_ptr<DirectoryMenu> menu;
};

juce::Image drawSaveDialog (Session& session)
{
    SaveDialogView view (session.processor().patchManager);
    return drawComponent (view, session.getRequest(), juce::Colours::black);
}

juce::Image drawFolders (Session& session)
{
    FoldersView view (session.processor().patchManager);
    return drawComponent (view, session.getRequest(), juce::Colours::black);
}

const SnapshotTarget::Registration saveDialog ({ "save-dialog",
                                                 "the browser's save dialog filled from a patch of a generated "
                                                 "200-patch library",
                                                 drawSaveDialog });
const SnapshotTarget::Registration foldersView ({ "folders",
                                                  "the browser's folder manager with two extra folders, one missing",
                                                  drawFolders });
}
}
