// The "export-left-out" and "export-nothing" views: the open patch browser with its folder
// manager and collection panel over a generated library of 300 patches, and the warning a
// collection export ends with when it left patches out: once for a large collection that
// lost patches for every reason (long names, each shown in its line), once for one of
// which nothing could be exported.
//
// The warning is the one the panel words for such a result; the generated entries stay in
// memory, so the user's library file never changes.

#include "browser/Zen_PatchBrowser.h"
#include "editor/container/Zen_PluginGUIContainer.h"
#include "processor/plugin/Zentrova3AudioProcessor.h"
#include "tools/zen-snapshot/targets/GeneratedSelection.h"
#include "tools/zen-snapshot/SnapshotTargets.h"

namespace tessel::snapshot
{
namespace
{
using namespace tessel::upb;
using Export = MDL_Manager::CollectionExport;

juce::Image drawExportWarning (Session& session, int gathered, const Export& result)
{
    auto context = session.processor().makeInstrumentContext();
    auto& manager = context.patchManager;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zen-snapshot-library");
    addGeneratedLibrary (manager, 300, folder);

    Zen_PatchBrowser browser (context);
    browser.setSize (Zen_PluginGUIContainer::browserWidth, Zen_PluginGUIContainer::browserHeight);
    browser.setBrowserFont (juce::AffineTransform::scale (0.6f));
    browser.getPatchLibrary().rebuildFromLibrary();
    browser.openDirectoryMenu();
    browser.getDirectoryMenu().refreshLists();
    auto& collections = browser.getCollectionMenu();
    collections.refreshList();
    collections.selectCollection ("Cinematic");
    browser.getAlertManager().showAlert ("WARNING", ImportExportMenu::leftOutMessage ("Cinematic", gathered, result), {},
                                         { "Close" });

    Session::pump (200);
    auto request = session.getRequest();
    if (! request.size.has_value())
        request.size = browser.getLocalBounds().transformedBy (juce::AffineTransform::scale (0.6f));
    return drawComponent (browser, request, juce::Colours::black);
}

Export::LeftOut leftOut (const juce::String& name, Export::Reason reason)
{
    return { name, "/home/user/Documents/Tessel/Zentrova3/User Patches/Cinematic/" + name + ".xml", reason };
}

juce::Image drawPartialExport (Session& session)
{
    Export result;
    result.exported = 2290;
    result.leftOut = { leftOut ("Slow Tide Over The Harbour At Dawn", Export::Reason::unreadable),
                       leftOut ("Modular Texture Rack From The Night Session", Export::Reason::refused) };
    for (int i = 0; i < 123; ++i)
        result.leftOut.push_back (leftOut ("Frozen Choir In The Cathedral " + juce::String (i + 2), Export::Reason::full));
    result.written = true;
    return drawExportWarning (session, 2415, result);
}

juce::Image drawNothingExported (Session& session)
{
    Export result;
    result.leftOut = { leftOut ("Solo Lead", Export::Reason::unreadable) };
    return drawExportWarning (session, 1, result);
}

const SnapshotTarget::Registration partialExport ({ "export-left-out",
                                                    "the collection panel's warning after an export that left patches "
                                                    "out for every reason",
                                                    drawPartialExport });
const SnapshotTarget::Registration nothingExported ({ "export-nothing",
                                                      "the collection panel's warning after an export of which nothing "
                                                      "could be exported",
                                                      drawNothingExported });
}
}
