// The library view's tag filter, search and selection memory (see PatchLibrary.h).

#include "browser/library/PatchLibrary.h"

#include "browser/BrowserStateIds.h"
#include "patches/patchfile/PatchIds.h"

#include <unordered_set>
#include <utility>
#include <vector>

namespace tessel::upb
{
namespace
{
    // Indexed by column, so the order has to match the Column values: the key at each place is the
    // property that column filters on.
    const juce::Identifier stageKeys[] = { ids::collection, ids::category, ids::types, ids::timbres };

    // "types0", "types1", ... made once per key: identifiers are looked up in a global
    // pool, which would cost more than the filtering itself.
    struct NumberedKeys
    {
        explicit NumberedKeys (const juce::Identifier& keyToUse) : key (keyToUse)
        {
            for (int i = 0; i < 32; ++i)
                keys.emplace_back (key.toString() + juce::String (i));
        }
        juce::Identifier operator[] (int index) const
        {
            return index < static_cast<int> (keys.size()) ? keys[static_cast<size_t> (index)]
                                                           : juce::Identifier (key.toString() + juce::String (index));
        }
        juce::Identifier key;
        std::vector<juce::Identifier> keys;
    };

    const NumberedKeys& numberedKeys (const juce::Identifier& key)
    {
        static const NumberedKeys types ("types"), timbres ("timbres");
        return key == types.key ? types : timbres;
    }

    // The numbered tags ("types0", "types1", ...) up to the first missing index.
    template <typename Visit>
    void forEachNumberedTag (const juce::ValueTree& entry, const juce::Identifier& key, Visit&& visit)
    {
        const auto& keys = numberedKeys (key);
        // Tags must be numbered without gaps: with types0 and types2 set, the loop ends at the
        // missing types1 and types2 is not visited. A visitor that returns false ends it early.
        for (int i = 0;; ++i)
        {
            const auto* value = entry.getPropertyPointer (keys[i]);
            if (value == nullptr)
                return;
            if (! visit (value->toString()))
                return;
        }
    }

    bool hasNumberedTag (const juce::ValueTree& entry, const juce::Identifier& key, const juce::String& tag)
    {
        bool found = false;
        // Returning ! found ends the walk at the match; otherwise a later tag would overwrite
        // found with false.
        forEachNumberedTag (entry, key, [&] (const juce::String& value) { found = value == tag; return ! found; });
        return found;
    }
}

juce::StringArray PatchLibrary::selectedTags (Column column) const
{
    const auto& list = *tagLists[static_cast<size_t> (column)];
    juce::StringArray tags;
    const auto rows = list.getSelectedRows();
    auto& items = const_cast<PatchLibrary_List&> (list).getItems();
    for (int i = 0; i < rows.size(); ++i)
        if (const auto item = items.getChild (rows[i]); item.isValid())
            tags.add (PatchLibrary_List::getItemText (item));
    return tags;
}

// Filters in stages, one per column: each takes what the column before let through, and the first
// takes the whole library. A change in one column therefore leaves the earlier stages standing and
// recomputes its own and those after it. The last stage updates the patch list.
void PatchLibrary::applyTagSelection (Column column)
{
    const auto index = static_cast<size_t> (column);
    const auto selection = selectedTags (column);
    // An unchanged selection is skipped only while its stage is valid; when an earlier column has
    // changed, the same tags must be run again over the new entries.
    if (stageValid[index] && computedFor[index] == selection)
        return;

    juce::Array<juce::ValueTree> allEntries;
    const juce::Array<juce::ValueTree>* source = &allEntries;
    if (column == collectionColumn)
    {
        auto& root = library->getLibraryTree();
        allEntries.ensureStorageAllocated (root.getNumChildren());
        for (const auto& entry : root)
            allEntries.add (entry);
    }
    else
        source = &stages[index - 1];

    auto& stage = stages[index];
    stage.clearQuick();
    const auto& key = stageKeys[index];
    // "ALL" wins over other tags selected with it, and an empty selection leaves the stage empty,
    // so nothing passes on to the later columns.
    if (selection.contains ("ALL"))
        stage.addArray (*source);
    else if (! selection.isEmpty())
    {
        const bool numbered = column == typesColumn || column == timbresColumn;
        // Take an entry tagged only Bass, with Bass and Lead selected: in and mode the missing
        // Lead rejects it, otherwise the one match lets it through. Collection and category hold a
        // single value per entry, so and mode is ignored there.
        const bool all = isAndMode (column) && numbered;
        for (const auto& entry : *source)
        {
            bool passes;
            if (! numbered)
                passes = selection.contains (entry[key].toString());
            else if (all)
            {
                passes = true;
                for (const auto& tag : selection)
                    passes = passes && hasNumberedTag (entry, key, tag);
            }
            else
            {
                passes = false;
                forEachNumberedTag (entry, key, [&] (const juce::String& value) {
                    passes = selection.contains (value);
                    return ! passes;
                });
            }
            if (passes)
                stage.add (entry);
        }
    }

    stageValid[index] = true;
    computedFor[index] = selection;
    // A change of category, index 1, marks stages 2 and 3 as stale, while stage 0 stays usable as
    // the source.
    for (auto i = index + 1; i < stageValid.size(); ++i)
        stageValid[i] = false;

    if (column == timbresColumn)
    {
        if (batchDepth > 0)
            patchListPending = true;
        else
            updatePatchList (! searchText.startsWith ("~"));
        return;
    }

    // The next list offers the tags of what passed; selecting its "ALL" runs its stage.
    collectTags (stage, column);
    const auto next = static_cast<Column> (column + 1);
    if (! stageValid[index + 1])
        applyTagSelection (next);
}

// Batches can nest: the list is updated only when the outermost one ends, and only if a last stage
// asked for it meanwhile. The exchange clears the request, so it is served once.
PatchLibrary::ListBatch::~ListBatch()
{
    if (--view.batchDepth == 0 && std::exchange (view.patchListPending, false))
        view.updatePatchList (! view.searchText.startsWith ("~"));
}

// Must not be called for the last column, since the key and list of the following one are used;
// applyTagSelection returns earlier for timbres.
void PatchLibrary::collectTags (const juce::Array<juce::ValueTree>& entries, Column from)
{
    // Each tag once, in order of first appearance; a set tells which are taken, so a
    // library of any size costs one look-up per tag.
    const auto next = static_cast<size_t> (from) + 1;
    const auto& key = stageKeys[next];
    juce::StringArray tags;
    std::unordered_set<juce::String> taken;
    const auto take = [&tags, &taken] (const juce::String& value)
    {
        if (value.isNotEmpty() && taken.insert (value).second)
            tags.add (value);
    };
    for (const auto& entry : entries)
    {
        if (next == static_cast<size_t> (categoryColumn))
            take (entry[key].toString());
        else
            forEachNumberedTag (entry, key, [&take] (const juce::String& value) {
                take (value);
                return true;
            });
    }
    tagLists[next]->setItems (tags);
}

// Empties the lists and marks every stage stale, so that selecting "ALL" again is not taken for an
// unchanged selection over the old entries. No row is selected here; the callers do that
// afterwards to fill the other columns.
void PatchLibrary::rebuildFromLibrary()
{
    listsVersion = library->getVersion();
    for (auto& list : tagLists)
    {
        list->getItems().removeAllChildren (nullptr);
        list->refreshList();
    }
    patchList.clearList();
    stageValid.fill (false);

    juce::StringArray collections;
    collections.add ("ALL");
    // Seeding the set with "ALL" keeps a collection of that very name from adding a second such
    // row.
    std::unordered_set<juce::String> taken { "ALL" };
    for (const auto& entry : library->getLibraryTree())
        if (auto collection = entry[ids::collection].toString(); taken.insert (collection).second)
            collections.add (collection);
    auto& collectionList = *tagLists[collectionColumn];
    for (const auto& name : collections)
        collectionList.getItems().appendChild (juce::ValueTree (listids::item)
                                                   .setProperty (listids::listData, name, nullptr)
                                                   .setProperty (listids::selected, false, nullptr),
                                               nullptr);
    collectionList.refreshList();
}

// With useFilter the entries come from the timbres stage, otherwise from the whole library
// whatever tags are selected. Either way they must match the search field while a search is on.
void PatchLibrary::updatePatchList (bool useFilter)
{
    std::vector<std::pair<juce::ValueTree, int>> entries;
    const auto field = getSearchField();
    const auto add = [&] (const juce::ValueTree& entry) {
        if (searching && ! entry[field].toString().containsIgnoreCase (searchText))
            return;
        entries.emplace_back (entry, entry.hasProperty (listids::alpha) ? static_cast<int> (entry[listids::alpha]) : -1);
    };

    if (useFilter)
    {
        entries.reserve (static_cast<size_t> (stages[timbresColumn].size()));
        for (const auto& entry : stages[timbresColumn])
            add (entry);
    }
    else
        for (const auto& entry : library->getLibraryTree())
            add (entry);

    patchList.setPatchItems (entries);
}

juce::Identifier PatchLibrary::getSearchField() const
{
    switch (static_cast<int> (browserState->getChildWithName (ids::searchBarState)[ids::id]))
    {
        case browserids::searchByAuthor: return ids::author;
        case browserids::searchByNotes: return ids::notes;
        default: return ids::name;
    }
}

void PatchLibrary::textEditorTextChanged (juce::TextEditor& editor)
{
    searchText = editor.getText();
    searching = searchText.isNotEmpty();
    updatePatchList (! searchText.startsWith ("~"));
    if (guiState != nullptr)
        guiState->setProperty (browserids::searchBarText, searchText, nullptr);
}

// The text is set without a change message, so the handler is called by hand and runs just once.
void PatchLibrary::setSearchText (const juce::String& text)
{
    patchHeader.textBar.setText (text, false);
    textEditorTextChanged (patchHeader.textBar);
}

// Restores the columns from left to right, because selecting in one column refills the next and
// would discard rows set there earlier. The batch holds back the patch list until the end.
void PatchLibrary::restoreListSelections()
{
    const ListBatch batch (*this);
    rebuildFromLibrary();
    // Saving is suspended so that the selections made below do not overwrite the saved rows while
    // these are being read from guiState.
    for (auto& list : tagLists)
        list->stateSavingSuspended = true;

    for (size_t i = 0; i < tagLists.size(); ++i)
    {
        auto& list = *tagLists[i];
        list.deselectAllRows();
        const auto* rows = guiState != nullptr ? (*guiState)[listids::tagListStates[i]].getArray() : nullptr;
        if (rows == nullptr || rows->isEmpty())
        {
            if (i == collectionColumn)
                list.selectFirstRow();
            continue;
        }
        // With saved rows 2 and 5, a collection or category list ends on 5 alone, as each call
        // replaces the one before, while types and timbres keep both.
        const bool replace = i == collectionColumn || i == categoryColumn;
        for (const auto& row : *rows)
            list.selectRow (static_cast<int> (row), false, replace);
    }

    for (auto& list : tagLists)
        list->stateSavingSuspended = false;
}

// Goes from left to right for the same reason as restoreListSelections; a column whose property
// holds no array is passed over.
void PatchLibrary::updateListboxesAfterSave (juce::ValueTree state)
{
    const ListBatch batch (*this);
    for (size_t i = 0; i < tagLists.size(); ++i)
        if (const auto* rows = state[listids::tagListStates[i]].getArray())
            tagLists[i]->selectRows (*rows, false);
}
}
