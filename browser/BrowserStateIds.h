#pragma once

// Names of the browser's own trees and properties: its GUI-state tree (kept with the
// instance), the list boxes' item trees and the numbers the search options store.
// Saved browser states and restored sessions depend on every spelling here, so each is
// written once and used by name. The patch metadata keys the browser reads and the
// browser-state children it keeps ("UPB_Props", "QsConfimationState" and the like) are
// named with the patch files, in patches/patchfile/PatchIds.h.

#include "patches/patchfile/PatchIds.h"

#include <juce_data_structures/juce_data_structures.h>

namespace tessel::upb
{
namespace browserids
{
    // The GUI-state tree and its flags.
    inline const juce::Identifier guiProperties { "GUIProperties" };
    inline const juce::Identifier addCollectionVisible { "addCollectionVisible" };
    inline const juce::Identifier saveMenuVisible { "saveMenuVisible" };
    inline const juce::Identifier searchBarText { "searchBarText" };
    inline const juce::Identifier showProgChange { "showProgChange" };
    inline const juce::Identifier auditionModeActive { "auditionModeActive" };

    // The save dialog's form: its stored copy in the GUI state and its working tree.
    inline const juce::Identifier saveFormState { "IVT_State" };
    inline const juce::Identifier saveForm { "IVT" };

    // The search options menu's item ids, which the search-bar state stores as its "id".
    constexpr int searchByName = 1;
    constexpr int searchByAuthor = 2;
    constexpr int searchByNotes = 3;
}

namespace listids
{
    // Item types of the rows, one per kind of list.
    inline const juce::Identifier item { "PatchLibraryListItem" };
    inline const juce::Identifier saveItem { "SaveMenuListItem" };
    inline const juce::Identifier exportItem { "ExportListItem" };

    // Row properties. A patch row carries its entry's "path", "favourite" and "alpha",
    // and a metadata edit applies to the row under the entry's own keys, so those are the
    // library's keys themselves, as is the selection flag.
    inline const juce::Identifier listData { "ListData" };
    inline const juce::Identifier& selected = ids::selected;
    inline const juce::Identifier colOrder { "colOrder" };
    inline const juce::Identifier& path = ids::path;
    inline const juce::Identifier& favourite = ids::favourite;
    inline const juce::Identifier& alpha = ids::alpha;
    inline const juce::Identifier multidrag { "multidrag" };

    // The library view's lists: their item trees and the GUI-state keys that keep their
    // selected rows.
    inline const juce::Identifier collectionTree { "Col_VT" };
    inline const juce::Identifier categoryTree { "Cat_VT" };
    inline const juce::Identifier typesTree { "Type_VT" };
    inline const juce::Identifier timbresTree { "Timbre_VT" };
    inline const juce::Identifier patchTree { "Patch_VT" };
    inline const juce::Identifier collectionState { "colLBState" };
    inline const juce::Identifier categoryState { "catLBState" };
    inline const juce::Identifier typesState { "typLBState" };
    inline const juce::Identifier timbresState { "timLBState" };
    inline const juce::Identifier patchState { "patchLBState" };

    // The four tag lists in their order on screen: collection, category, types, timbres.
    inline const juce::Identifier tagListTrees[] { collectionTree, categoryTree, typesTree, timbresTree };
    inline const juce::Identifier tagListStates[] { collectionState, categoryState, typesState, timbresState };

    // The save dialog's tag lists.
    inline const juce::Identifier editCollectionTree { "Edit_Col_VT" };
    inline const juce::Identifier editCategoryTree { "Edit_Cat_VT" };
    inline const juce::Identifier editTypesTree { "Edit_Type_VT" };
    inline const juce::Identifier editTimbresTree { "Edit_Timbre_VT" };
    inline const juce::Identifier editCollectionState { "colEditLBState" };
    inline const juce::Identifier editCategoryState { "catEditLBState" };
    inline const juce::Identifier editTypesState { "typEditLBState" };
    inline const juce::Identifier editTimbresState { "timEditLBState" };
    inline const juce::Identifier editListStates[] { editCollectionState, editCategoryState, editTypesState, editTimbresState };

    // Drag descriptions' payload and the export dialog's list.
    inline const juce::Identifier multidragTree { "multidragVT" };
    inline const juce::Identifier exportTree { "expVT" };
}
}
