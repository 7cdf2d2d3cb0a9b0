// Views of the patch browser in the states where its selection and lists used to go
// wrong, over a generated library of 300 patches:
//  - "browser-search-hides-loaded": the editor's browser with a patch loaded from the
//    patch list, then a search typed that leaves that patch out: no row is highlighted.
//  - "save-dialog-reopened": a browser opened again on its save dialog, after a patch
//    with three of many timbres was picked in the last one: the tag lists start at
//    "NO TAG" with the chosen tags in view.
//  - "folders-long-path": the folder manager with a selected extra folder whose path is
//    wider than its row: the path ends before the row's menu button.
//
// The generated entries go into the instrument's library in memory only, and the folder
// list is put back as it was, so the user's settings and library files never change.

#include "browser/Zen_PatchBrowser.h"
#include "editor/container/Zen_PluginGUIContainer.h"
#include "editor/container/Zentrova3AudioProcessorEditor.h"
#include "model/settings/SettingsIds.h"
#include "processor/plugin/Zentrova3AudioProcessor.h"
#include "tools/zen-snapshot/SnapshotTargets.h"
#include "tools/zen-snapshot/targets/GeneratedSelection.h"

namespace tessel::snapshot
{
namespace
{
using namespace tessel::upb;

juce::File selectionScratchFolder()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zen-snapshot-library");
}

void addSelectionLibrary (PatchManager& manager)
{
    addGeneratedLibrary (manager, 300, selectionScratchFolder());
}

juce::Image drawSearchHidingTheLoadedPatch (Session& session)
{
    auto& processor = session.processor();
    auto context = processor.makeInstrumentContext();
    addSelectionLibrary (context.patchManager);

    std::unique_ptr<Zentrova3AudioProcessorEditor> editor (
        dynamic_cast<Zentrova3AudioProcessorEditor*> (processor.createEditorIfNeeded()));
    Session::pump (300);
    context.perInstanceSettings.setProperty (tessel::settings::ids::isBrowserVisible, true, nullptr);

    auto& view = editor->getContainer().getBrowser().getPatchLibrary();
    view.rebuildFromLibrary();
    view.getList (PatchLibrary::collectionColumn).selectRow (0);
    auto& patchList = view.getPatchList();
    patchList.selectRow (2);
    view.setSearchText ("Bells");
    Session::pump (200);
    auto image = drawComponent (*editor, session.getRequest());
    processor.editorBeingDeleted (editor.get());
    editor.reset();
    return image;
}

// Builds a browser at the editor's size, lets `prepare` act on it, and draws it at 0.6 of
// the design size (the editor's first size) unless another picture size is asked for.
juce::Image drawPreparedBrowser (Session& session, const std::function<void (Zen_PatchBrowser&, PatchManager&)>& prepare)
{
    auto context = session.processor().makeInstrumentContext();
    auto& manager = context.patchManager;
    Zen_PatchBrowser browser (context);
    browser.setSize (Zen_PluginGUIContainer::browserWidth, Zen_PluginGUIContainer::browserHeight);
    browser.setBrowserFont (juce::AffineTransform::scale (0.6f));
    browser.getPatchLibrary().rebuildFromLibrary();
    prepare (browser, manager);
    Session::pump (200);
    auto request = session.getRequest();
    if (! request.size.has_value())
        request.size = browser.getLocalBounds().transformedBy (juce::AffineTransform::scale (0.6f));
    return drawComponent (browser, request, juce::Colours::black);
}

juce::Image drawReopenedSaveDialog (Session& session)
{
    auto context = session.processor().makeInstrumentContext();
    auto& manager = context.patchManager;
    addSelectionLibrary (manager);

    // Many timbres, so the Timbres list needs its scroll bar.
    static const char* const extra[] = { "Bell-like", "Breathy", "Buzzy", "Crisp", "Crunchy", "Detuned", "Fat", "Glassy",
                                         "Grainy", "Hollow", "Lush", "Nasal", "Noisy", "Punchy", "Reedy", "Round", "Soft",
                                         "Thin", "Vintage", "Woody" };
    juce::ValueTree chosen;
    int i = 0;
    for (auto entry : manager.library->getLibraryTree())
    {
        if (i < (int) std::size (extra))
            entry.setProperty ("timbres2", extra[i], nullptr);
        if (i == 0)
            chosen = entry.setProperty ("timbres1", "Wide", nullptr);
        ++i;
    }

    {
        Zen_PatchBrowser first (context);
        first.setSize (Zen_PluginGUIContainer::browserWidth, Zen_PluginGUIContainer::browserHeight);
        first.showSaveMenu();
        selectGeneratedEntry (manager, chosen);
        Session::pump (100);
    }
    return drawPreparedBrowser (session, [] (Zen_PatchBrowser&, PatchManager&) {});
}

juce::Image drawFoldersWithALongPath (Session& session)
{
    auto& manager = session.processor().makeInstrumentContext().patchManager;
    addSelectionLibrary (manager);
    const auto foldersBefore = manager.directories;
    auto image = drawPreparedBrowser (session, [] (Zen_PatchBrowser& browser, PatchManager& patchManager) {
        auto folder = selectionScratchFolder().getChildFile ("Extra Patches");
        for (const char* part : { "Sessions 2026", "Long Weekend In The Studio With The Modular Rig",
                                  "Recorded Textures And Evolving Pads", "Keepers" })
            folder = folder.getChildFile (part);
        folder.createDirectory();
        patchManager.directories.add (folder);
        browser.openDirectoryMenu();
        auto& menu = browser.getDirectoryMenu();
        menu.refreshLists();
        menu.directoryList.selectRow (2);
    });
    manager.directories = foldersBefore;
    return image;
}

const SnapshotTarget::Registration searchHidingLoadedView ({ "browser-search-hides-loaded",
                                                 "the editor's browser with a loaded patch left out by a search",
                                                 drawSearchHidingTheLoadedPatch });
const SnapshotTarget::Registration reopenedSaveDialogView ({ "save-dialog-reopened",
                                                       "the browser opened again on its save dialog, a patch with "
                                                       "three of many timbres chosen before",
                                                       drawReopenedSaveDialog });
const SnapshotTarget::Registration foldersLongPathView ({ "folders-long-path",
                                                   "the folder manager with a selected folder whose path is wider "
                                                   "than its row",
                                                   drawFoldersWithALongPath });
}
}
