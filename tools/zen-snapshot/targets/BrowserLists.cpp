// The "browser-lists" view: the library view's lists as a musician meets them, over a
// generated library of 200 patches: the collection, category, type and timbre lists with
// their headers, the patch list with its search field, a loaded patch, favourites and
// curated patches, and the metadata display of the loaded patch.

#include "browser/lists/PatchLibrary_PatchList.h"
#include "browser/lookandfeel/BrowserLookAndFeel.h"
#include "browser/panels/ListHeader.h"
#include "browser/panels/MetadataDisplay.h"
#include "testkit/GeneratedPatchLibrary.h"
#include "tools/zen-snapshot/SnapshotTargets.h"

namespace tessel::snapshot
{
namespace
{
using namespace tessel::upb;

// Builds the whole scene in its constructor, so the view can be painted as soon as it exists. The
// lists share one library and one GUI state tree.
class ListsView : public juce::Component
{
public:
    explicit ListsView (const juce::File& folder) : library (folder.getChildFile ("library.tessel"), nullptr)
    {
        lookAndFeel.fontScale = 0.75f;
        for (const auto& entry : tessel::testkit::generatePatchLibrary (200, folder))
            library.addEntry (entry.createCopy());

        // Needed for the two categories that are selected together further down.
        for (auto* list : { &collections, &categories, &types, &timbres })
            list->setMultipleSelectionEnabled (true);
        collections.focusEdge = -1;
        patches.focusEdge = 1;

        for (auto* header : { &collectionHeader, &categoryHeader, &typesHeader, &timbresHeader, &patchHeader })
            addAndMakeVisible (header);
        for (auto* list : std::initializer_list<PatchLibrary_List*> { &collections, &categories, &types, &timbres, &patches })
            addAndMakeVisible (list);
        addAndMakeVisible (metadata);
        patchHeader.setShowsSearchBar (true);

        // Comes after every child has been added, so that the look-and-feel can reach them all.
        GUI_Base::propagateLookAndFeel (*this, &lookAndFeel);
        // Triggers resized, which gives the lists their bounds before they are filled.
        setSize (1560, 787);

        collections.setItems (distinct ("collection"));
        categories.setItems (distinct ("category"));
        types.setItems (distinct ("types0"));
        timbres.setItems (distinct ("timbres0"));

        // Pads and keys of every collection.
        categories.selectRow (categories.getItems().indexOf (categories.findItem ("Keys")), false, true);
        // The last argument is false here and true for Keys: the first call clears the old
        // selection, this one adds to it.
        categories.selectRow (categories.getItems().indexOf (categories.findItem ("Pad")), false, false);
        // The patch list is filled by hand with the same two categories that are selected above;
        // change both together. An entry without an alpha property passes -1.
        for (const auto& entry : library.getLibraryTree())
            if (entry["category"] == juce::var ("Pad") || entry["category"] == juce::var ("Keys"))
                patches.addPatchItem (entry, entry.hasProperty ("alpha") ? (int) entry["alpha"] : -1);
        patches.setSortType (1);

        // A patch with notes that do not fit on one line, loaded.
        for (const auto& entry : library.getLibraryTree())
            if (patches.findItemByPath (entry["path"]).isValid() && entry["notes"].toString().startsWith ("Aftertouch"))
            {
                // Only an entry that is also in the patch list is loaded, and the first match ends
                // the search. Without a match nothing is loaded.
                library.setSelected (entry["path"].toString(), true);
                break;
            }
    }

    ~ListsView() override
    {
        // The look-and-feel is a member and is gone before the Component base is destroyed, so the
        // base must let go of it first.
        setLookAndFeel (nullptr);
    }

    void paint (juce::Graphics& g) override { g.fillAll (lookAndFeel.getBackgroundColour()); }

    void resized() override
    {
        const int headerHeight = 50, displayHeight = 190;
        // Left edges of the five columns, closed by the full width. At 1560 pixels the columns are
        // 248, 198, 198, 198 and 710 wide; the first four give up 2 pixels as a gap, the last runs
        // to the edge.
        const int columns[] = { 0, 250, 450, 650, 850, getWidth() };
        ListHeader* headers[] = { &collectionHeader, &categoryHeader, &typesHeader, &timbresHeader, &patchHeader };
        PatchLibrary_List* lists[] = { &collections, &categories, &types, &timbres, &patches };
        for (int i = 0; i < 5; ++i)
        {
            const int x = columns[i], w = columns[i + 1] - columns[i] - (i < 4 ? 2 : 0);
            headers[i]->setBounds (x, 0, w, headerHeight);
            // At a height of 787 the lists get 787 - 50 - 190 = 547 pixels and end at 597. The
            // metadata display starts at 607, which leaves a gap of 10.
            lists[i]->setBounds (x, headerHeight, w, getHeight() - headerHeight - displayHeight);
        }
        metadata.setBounds (0, getHeight() - displayHeight + 10, getWidth(), displayHeight - 10);
    }

private:
    // Collects the values of one property in the order they first appear in the library, not
    // sorted. Entries without the property yield an empty string, which is removed at the end.
    juce::StringArray distinct (const char* property)
    {
        juce::StringArray values;
        for (const auto& entry : library.getLibraryTree())
            values.addIfNotAlreadyThere (entry[property].toString());
        values.removeEmptyStrings();
        return values;
    }

    // The order of these members matters: the lists and the metadata display take pointers to the
    // library, so it is declared before them and destroyed after them. The look-and-feel comes
    // first and so outlives all the child components.
    LookAndFeel lookAndFeel;
    MDL_Manager library;
    std::shared_ptr<juce::ValueTree> gui = std::make_shared<juce::ValueTree> ("GUIProperties");
    PatchLibrary_List collections { "Col_VT", gui, "colLBState", nullptr, &library, {} };
    PatchLibrary_List categories { "Cat_VT", gui, "catLBState", nullptr, &library, {} };
    PatchLibrary_List types { "Type_VT", gui, "typLBState", nullptr, &library, {} };
    PatchLibrary_List timbres { "Timbre_VT", gui, "timLBState", nullptr, &library, {} };
    PatchLibrary_PatchList patches { gui, nullptr, &library, {} };
    ListHeader collectionHeader { "Collection" }, categoryHeader { "Category" }, typesHeader { "Types" },
        timbresHeader { "Timbres" }, patchHeader { "Patch" };
    MetadataDisplay metadata { &library };
};

// Never asks the session for its processor, so no instrument is built for this view. Without a
// requested size the picture is 1560 x 787, the size the view gives itself. The folder name is
// fixed, so later runs use the same place.
juce::Image drawLists (Session& session)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zen-snapshot-library");
    ListsView view (folder);
    return drawComponent (view, session.getRequest(), juce::Colours::black);
}

// Constructed during static initialisation, which puts the view in the list before main looks it
// up. The first string is what --what must match exactly; the second is printed by --list.
const SnapshotTarget::Registration browserLists ({ "browser-lists",
                                                   "the browser's tag lists, headers, patch list and metadata display "
                                                   "over a generated 200-patch library",
                                                   drawLists });
}
}
