// The library view of the patch browser over 5,000 patches, on the message thread as the
// browser runs it: the full tag cascade from the collection "ALL" down to a filled,
// sorted patch list; and a rescan of 1,000 patch files on the progress alert's worker,
// reporting the longest single step the message thread takes meanwhile.
// Targets: the cascade under 20 ms; no message-thread step of the rescan above 50 ms.

#include "browser/library/PatchLibrary.h"
#include "gui/alerts/AlertManager.h"
#include "patches/manager/Zen_PatchManager.h"
#include "patches/patchfile/PatchFile.h"
#include "patches/patchfile/PatchTree.h"
#include "platform/Folders.h"
#include "model/macros/MacroManager.h"
#include "model/settings/Settings.h"
#include "model/tree/Zen_ValueTreeState.h"
#include "testkit/GeneratedPatchLibrary.h"
#include "testkit/MessagePump.h"
#include "testkit/ParameterLayoutHost.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
using namespace tessel::upb;

// A home of its own, so the benchmark never touches the user's library.
struct BenchHome
{
    BenchHome()
    {
        // An unused folder name keeps this run apart from leftovers of an earlier one, and matters
        // because the destructor deletes the whole folder.
        root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zen-browser-bench", {}, false);
        root.createDirectory();
        ::setenv ("HOME", root.getFullPathName().toRawUTF8(), 1);
        // A variable already set in the user's session would take precedence over HOME, so each is
        // redirected too, to a child named after itself, such as root/XDG_DATA_HOME.
        for (const char* name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
            ::setenv (name, root.getChildFile (name).getFullPathName().toRawUTF8(), 1);
        ::unsetenv ("XDG_RUNTIME_DIR");
    }
    ~BenchHome() { root.deleteRecursively(); }
    juce::File root;
};

// The member order is a rule here: the undo manager and the settings tree are handed to the
// parameters by address, and the macros and the manager are built on the parameters, so each is
// constructed before, and destroyed after, what uses it.
struct Instrument : tessel::BareAudioProcessor
{
    Instrument() : parameters (*this, &undoManager, "parameter_data"), macros (parameters), manager (parameters)
    {
        parameters.initListener (&perInstanceSettings);
        manager.macroManager = &macros;
        manager.guiState = std::make_shared<juce::ValueTree> ("GUIProperties");
    }
    juce::UndoManager undoManager;
    juce::ValueTree perInstanceSettings { tessel::settings::createPerInstanceSettings() };
    Zen_ValueTreeState parameters;
    tessel::MacroManager macros;
    Zen_PatchManager manager;
};

struct ViewRig
{
    ViewRig()
    {
        parent.setSize (1400, 900);
        view = std::make_unique<PatchLibrary> (instrument.manager.directories, instrument.manager, instrument.manager.guiState,
                                               tessel::gui::SharedPointerHandle<tessel::gui::AlertManager> (alerts));
        view->setSize (1380, 500);
    }
    // The view goes first, while the alerts, the parent and the instrument it was built with still
    // exist.
    ~ViewRig() { view.reset(); }

    // Stays the first member: the environment must point at the temporary home before the
    // instrument is constructed, and the folder is deleted only after everything else is gone.
    BenchHome home;
    Instrument instrument;
    juce::Component parent;
    std::shared_ptr<tessel::gui::AlertManager> alerts = std::make_shared<tessel::gui::AlertManager> (parent);
    std::unique_ptr<PatchLibrary> view;
};

void cascadeFromCollectionAll5000 (benchmark::State& state)
{
    ViewRig rig;
    auto& library = *rig.instrument.manager.library;
    // The copy is a separate node without a parent, as a JUCE tree node can sit under only one.
    for (const auto& entry : tessel::testkit::generatePatchLibrary (5000, rig.home.root.getChildFile ("patches")))
        library.addEntry (entry.createCopy());
    rig.view->rebuildFromLibrary();
    auto& collections = rig.view->getList (PatchLibrary::collectionColumn);

    for (auto _ : state)
    {
        state.PauseTiming();
        // Moves the selection away, untimed, so that selecting row 0 is a real change in every
        // pass and runs the cascade again.
        collections.selectRow (1);
        state.ResumeTiming();
        collections.selectRow (0);
    }
    // Row 0 is still selected after the last pass, so this counts the patches listed for it.
    state.counters["patches"] = rig.view->getPatchList().getNumRows();
}

void rescan1000Files (benchmark::State& state)
{
    ViewRig rig;
    const auto folder = rig.instrument.manager.directories[1];
    folder.createDirectory();
    int i = 0;
    for (const auto& entry : tessel::testkit::generatePatchLibrary (1000, folder))
    {
        auto patch = createEmptyPatch();
        auto metadata = patch.getChildWithName ("metadata");
        // The path is left out because the patch is written under a new name below, "Patch 0.xml"
        // for the first entry.
        for (int p = 0; p < entry.getNumProperties(); ++p)
            if (const auto name = entry.getPropertyName (p); name != juce::Identifier ("path"))
                metadata.setProperty (name, entry[name], nullptr);
        // The list form ends each tag with a comma: a types0 of "Bass" is stored as "Bass,".
        metadata.setProperty ("types", entry["types0"].toString() + ",", nullptr);
        metadata.setProperty ("timbres", entry["timbres0"].toString() + ",", nullptr);
        writePatchXml (patch, folder.getChildFile ("Patch " + juce::String (i++) + ".xml"));
    }

    // Kept across all three iterations, so it reports the worst step of any rescan.
    double longest = 0.0;
    for (auto _ : state)
    {
        rig.view->refreshFromPatchFiles();
        // No message loop runs inside a benchmark, so this one delivers the messages until the
        // rescan has ended.
        while (rig.view->isRescanning())
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            // With true the call returns false at once when nothing is pending; that pass sleeps
            // for 1 ms and is not counted, so only dispatched messages enter the maximum.
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
            else
                longest = juce::jmax (longest, juce::Time::getMillisecondCounterHiRes() - start);
        }
    }
    state.counters["patches"] = rig.view->getPatchList().getNumRows();
    state.counters["longestStepMs"] = longest;
}
}

BENCHMARK (cascadeFromCollectionAll5000)->Unit (benchmark::kMillisecond);
BENCHMARK (rescan1000Files)->Unit (benchmark::kMillisecond)->Iterations (3);
