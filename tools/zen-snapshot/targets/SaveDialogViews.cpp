// The "save-dialog" and "folders" views: the open patch browser over a generated library
// of 300 patches, once with the save dialog filled from one of its patches (four tag
// lists, name, author, notes and macro fields), once with the folder manager open on the
// factory and user folders, two extra folders (one of them missing) and a selected row.
//
// The generated entries go into the instrument's library in memory only, and the folder
// list is put back as it was before the instrument goes, so the user's settings and
// library files never change.

#include "browser/Zen_PatchBrowser.h"
#include "editor/container/Zen_PluginGUIContainer.h"
#include "processor/plugin/Zentrova3AudioProcessor.h"
#include "tools/zen-snapshot/SnapshotTargets.h"
#include "tools/zen-snapshot/targets/GeneratedSelection.h"

namespace tessel::snapshot
{
namespace
{
using namespace tessel::upb;

juce::File scratchFolder()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zen-snapshot-library");
}

juce::Image drawInBrowser (Session& session, const std::function<void (Zen_PatchBrowser&, PatchManager&)>& open)
{
    auto context = session.processor().makeInstrumentContext();
    auto& manager = context.patchManager;
    addGeneratedLibrary (manager, 300, scratchFolder());

    const auto foldersBefore = manager.directories;
    juce::Image picture;
    {
        // At the size the editor gives it, drawn as the editor shows it at its first size
        // (0.6 of the design) unless another picture size is asked for.
        Zen_PatchBrowser browser (context);
        browser.setSize (Zen_PluginGUIContainer::browserWidth, Zen_PluginGUIContainer::browserHeight);
        browser.setBrowserFont (juce::AffineTransform::scale (0.6f));
        browser.getPatchLibrary().rebuildFromLibrary();
        open (browser, manager);
        Session::pump (200);
        auto request = session.getRequest();
        if (! request.size.has_value())
            request.size = browser.getLocalBounds().transformedBy (juce::AffineTransform::scale (0.6f));
        picture = drawComponent (browser, request, juce::Colours::black);
    }
    manager.directories = foldersBefore;
    return picture;
}

juce::Image drawSaveDialog (Session& session)
{
    return drawInBrowser (session, [] (Zen_PatchBrowser& browser, PatchManager& manager) {
        browser.showSaveMenu();
        browser.getSaveMenu().refreshLists();
        // A patch with several types, notes and macro names, picked in the library: the
        // form, the details and the macro names show it.
        for (auto entry : manager.library->getLibraryTree())
            if (entry["types1"].toString().isNotEmpty() && entry["notes"].toString().length() > 30)
            {
                entry.setProperty ("macro_label1", "Noise", nullptr).setProperty ("macro_label2", "Tail", nullptr);
                selectGeneratedEntry (manager, entry);
                break;
            }
    });
}

juce::Image drawFolders (Session& session)
{
    return drawInBrowser (session, [] (Zen_PatchBrowser& browser, PatchManager& manager) {
        const auto extra = scratchFolder().getChildFile ("Extra Patches");
        extra.createDirectory();
        manager.directories.add (extra);
        manager.directories.add (juce::File ("/media/usb/Patches from the studio"));   // missing
        browser.openDirectoryMenu();
        auto& menu = browser.getDirectoryMenu();
        menu.refreshLists();
        menu.directoryList.selectRow (2);
    });
}

const SnapshotTarget::Registration saveDialog ({ "save-dialog",
                                                 "the browser with its save dialog filled from a patch of a generated "
                                                 "300-patch library",
                                                 drawSaveDialog });
const SnapshotTarget::Registration foldersView ({ "folders",
                                                  "the browser with its folder manager open: two extra folders, one "
                                                  "missing",
                                                  drawFolders });
}
}
