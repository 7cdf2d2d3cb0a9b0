#pragma once

// Names of the table editor's own trees and properties: the page grids it keeps in the
// host state, the preset list's nodes and the save form. Restored sessions depend on
// the grid spellings, so each key is written once and used by name. The keys of a table
// file ("name", "category", "notes", "x", "y" and the like) are named with the tables,
// in engine/tables/TableIdentifiers.h; the window's size is a user setting, named in
// model/settings/SettingsIds.h.

#include <juce_data_structures/juce_data_structures.h>

namespace tessel::tables::stateids
{
    // The editor's GUI state: one child per page, holding that page's grid.
    inline const juce::Identifier guiState { "TableEditorGUIState" };
    inline const juce::Identifier page { "TableEditorComponent" };
    inline const juce::Identifier gridX { "gridX" };
    inline const juce::Identifier gridY { "gridY" };

    // The preset list: category nodes holding preset nodes ("name", "category" as the
    // table files have them, plus the file's path and the row's selection).
    inline const juce::Identifier presetList { "WTPresets" };
    inline const juce::Identifier preset { "Preset" };
    inline const juce::Identifier presetCategory { "Category" };
    inline const juce::Identifier path { "path" };
    inline const juce::Identifier selected { "selected" };

    // The save form's tree ("name" and "notes" as the table takes them).
    inline const juce::Identifier saveInput { "SaveMenuInput" };
}
