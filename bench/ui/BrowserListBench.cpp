// The patch list over a library of 5,000 patches, on the message thread as the browser
// runs it: a full fill (empty the list, add every patch, sort, show the loaded one) and
// one search keystroke (the entries whose name holds the text, refilled and sorted), and
// the same fill item by item followed by a sort of the list's tree.
// Targets: the fill under 20 ms, a keystroke under 5 ms.

#include "browser/lists/PatchLibrary_PatchList.h"
#include "browser/lookandfeel/BrowserLookAndFeel.h"
#include "testkit/GeneratedPatchLibrary.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace tessel::upb;

struct PatchListRig
{
    PatchListRig()
    {
        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zen-bench-library");
        for (const auto& entry : tessel::testkit::generatePatchLibrary (5000, folder))
            library.addEntry (entry.createCopy());
        GUI_Base::propagateLookAndFeel (list, &lookAndFeel);
        list.setSize (700, 550);
        library.setSelected (library.getLibraryTree().getChild (2500)["path"].toString(), true);
    }
    ~PatchListRig() { list.setLookAndFeel (nullptr); }

    void fill (const juce::String& search)
    {
        std::vector<std::pair<juce::ValueTree, int>> entries;
        for (const auto& entry : library.getLibraryTree())
            if (search.isEmpty() || entry["name"].toString().containsIgnoreCase (search))
                entries.emplace_back (entry, entry.hasProperty ("alpha") ? static_cast<int> (entry["alpha"]) : -1);
        list.setPatchItems (entries);
    }

    // The same list built item by item and then sorted.
    void fillOneByOne()
    {
        list.clearList();
        for (const auto& entry : library.getLibraryTree())
            list.addPatchItem (entry, entry.hasProperty ("alpha") ? static_cast<int> (entry["alpha"]) : -1);
        list.setSortType (1);
    }

    LookAndFeel lookAndFeel;
    MDL_Manager library { juce::File(), nullptr };
    std::shared_ptr<juce::ValueTree> gui = std::make_shared<juce::ValueTree> ("GUIProperties");
    PatchLibrary_PatchList list { gui, nullptr, &library, {} };
};

void fillPatchList5000 (benchmark::State& state)
{
    PatchListRig rig;
    for (auto _ : state)
        rig.fill ({});
    state.counters["rows"] = rig.list.getNumRows();
}

void fillPatchListOneByOne5000 (benchmark::State& state)
{
    PatchListRig rig;
    for (auto _ : state)
        rig.fillOneByOne();
}

void searchKeystroke5000 (benchmark::State& state)
{
    PatchListRig rig;
    const juce::String texts[] = { "g", "gl", "gla" };
    int i = 0;
    for (auto _ : state)
        rig.fill (texts[i++ % 3]);
    state.counters["rows"] = rig.list.getNumRows();
}

void sortPatchList5000 (benchmark::State& state)
{
    PatchListRig rig;
    rig.fill ({});
    int mode = 1;
    for (auto _ : state)
    {
        rig.list.setSortType (mode);
        mode = mode % 4 + 1;
    }
}
}

BENCHMARK (fillPatchList5000)->Unit (benchmark::kMillisecond);
BENCHMARK (fillPatchListOneByOne5000)->Unit (benchmark::kMillisecond);
BENCHMARK (searchKeystroke5000)->Unit (benchmark::kMillisecond);
BENCHMARK (sortPatchList5000)->Unit (benchmark::kMillisecond);
