// The "browser" view: the editor with its patch browser open, as a musician meets it,
// over a generated library of 300 patches: the macro strip and the selected patch's
// details along the top, the five list columns with a category picked, the bottom bar.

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

juce::Image drawBrowser (Session& session)
{
    auto& processor = session.processor();
    auto context = processor.makeInstrumentContext();
    auto& library = *context.patchManager.library;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zen-snapshot-library");
    addGeneratedLibrary (context.patchManager, 300, folder);

    std::unique_ptr<Zentrova3AudioProcessorEditor> editor (
        dynamic_cast<Zentrova3AudioProcessorEditor*> (processor.createEditorIfNeeded()));
    Session::pump (300);
    context.perInstanceSettings.setProperty (tessel::settings::ids::isBrowserVisible, true, nullptr);

    auto& browser = editor->getContainer().getBrowser();
    auto& view = browser.getPatchLibrary();
    view.rebuildFromLibrary();
    view.getList (PatchLibrary::collectionColumn).selectRow (0);
    auto& categories = view.getList (PatchLibrary::categoryColumn);
    categories.selectRow (categories.getItems().indexOf (categories.findItem ("Pad")));

    // A pad with notes and macro names, picked in the patch list.
    for (auto entry : library.getLibraryTree())
        if (entry["category"] == juce::var ("Pad") && entry["notes"].toString().startsWith ("Play low"))
        {
            entry.setProperty ("macro_label1", "Noise", nullptr).setProperty ("macro_label2", "Tail", nullptr);
            selectGeneratedEntry (context.patchManager, entry);
            break;
        }
    Session::pump (200);
    auto image = drawComponent (*editor, session.getRequest());
    processor.editorBeingDeleted (editor.get());
    editor.reset();
    return image;
}

const SnapshotTarget::Registration browserView ({ "browser",
                                                  "the editor with the patch browser open over a generated 300-patch library",
                                                  drawBrowser });
}
}
