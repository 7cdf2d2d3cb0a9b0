// The "browser" view: the whole patch browser as a musician opens it, over a generated
// library of 300 patches: the macro strip and the loaded patch's details along the top,
// the five list columns with a category picked, and the bottom bar.

#include "browser/Zen_PatchBrowser.h"
#include "processor/plugin/Zentrova3AudioProcessor.h"
#include "testkit/GeneratedPatchLibrary.h"
#include "tools/zen-snapshot/SnapshotTargets.h"

namespace tessel::snapshot
{
namespace
{
using namespace tessel::upb;

juce::Image drawBrowser (Session& session)
{
    auto context = session.processor().makeInstrumentContext();
    auto& manager = context.patchManager;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zen-snapshot-library");
    for (const auto& entry : zen::testkit::generatePatchLibrary (300, folder))
        manager.library->addEntry (entry.createCopy());

    Zen_PatchBrowser browser (manager, context.wrapperType);
    browser.setSize (1560, 787);
    browser.getPatchLibrary().rebuildFromLibrary();
    auto& view = browser.getPatchLibrary();
    view.getList (PatchLibrary::collectionColumn).selectRow (0);
    auto& categories = view.getList (PatchLibrary::categoryColumn);
    categories.selectRow (categories.getItems().indexOf (categories.findItem ("Pad")));

    // A patch with notes and macro names, selected as a load would.
    for (const auto& entry : manager.library->getLibraryTree())
        if (entry["category"] == juce::var ("Pad") && entry["notes"].toString().startsWith ("Aftertouch"))
        {
            auto shown = entry;
            shown.setProperty ("macro_label1", "Noise", nullptr).setProperty ("macro_label2", "Tail", nullptr);
            shown.setProperty ("selected", true, nullptr);
            view.getPatchList().patchSelectionChanged (shown);
            browser.getMetadataDisplay().patchSelectionChanged (shown);
            browser.getMacroSection().patchSelectionChanged (shown);
            break;
        }
    Session::pump (200);
    return drawComponent (browser, session.getRequest(), juce::Colours::black);
}

const SnapshotTarget::Registration browserView ({ "browser",
                                                  "the open patch browser over a generated 300-patch library",
                                                  drawBrowser });
}
}
