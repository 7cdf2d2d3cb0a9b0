#pragma once

// Names of the trees and properties that patch files, the metadata library, collection
// files and the browser state share. Stored files depend on every spelling here, the
// odd ones included ("QsConfimationState"), so they are written once and used by name.

#include "engine/tables/TableIdentifiers.h"
#include "model/settings/SettingsIds.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace tessel::upb
{
    // The product as patch files and collection files record it.
    inline const juce::String instrumentName { "Zentrova3" };
    inline const juce::String instrumentVersion { "1.0.2" };

    // A dot, the lower-cased plug-in code and "Col".
    inline const juce::String collectionFileExtension { ".zen3Col" };

    // Patch files are always XML text; the library scans for these by default.
    inline const juce::String patchFileExtension { "xml" };
    inline const juce::String defaultPatchFilePattern { "*.xml" };

    namespace ids
    {
        // The patch tree and its children.
        inline const juce::Identifier patch { "patch" };
        inline const juce::Identifier metadata { "metadata" };
        inline const juce::Identifier parameterData { "parameter_data" };
        inline const juce::Identifier& chords { settings::ids::chords };
        inline const juce::Identifier& macroData { settings::ids::macroData };
        inline const juce::Identifier& wavetableData { TableIDs::wavetableData };
        // The children of "parameter_data", as the parameter tree writes them.
        inline const juce::Identifier& param { settings::ids::param };
        inline const juce::Identifier& value { settings::ids::value };

        // Metadata properties, in the order a fresh patch creates them.
        inline const juce::Identifier name { "name" };
        inline const juce::Identifier author { "author" };
        inline const juce::Identifier collection { "collection" };
        inline const juce::Identifier notes { "notes" };
        inline const juce::Identifier category { "category" };
        inline const juce::Identifier types { "types" };
        inline const juce::Identifier timbres { "timbres" };
        inline const juce::Identifier favourite { "favourite" };
        inline const juce::Identifier instrument { "instrument" };
        inline const juce::Identifier instrumentVersion { "instrument-version" };
        inline const juce::Identifier alpha { "alpha" };
        inline const juce::Identifier path { "path" };

        // Macro children of "macro_data" ("macro1" to "macro4") carry their label here.
        inline const juce::String macroPrefix { "macro" };
        // Save-form and library keys: "macro_label1" to "macro_label4".
        inline const juce::String macroLabelPrefix { "macro_label" };

        // The metadata library.
        inline const juce::Identifier library { "MD_LIB" };
        inline const juce::Identifier libraryEntry { "Patch" };
        inline const juce::Identifier selected { "selected" };
        // The records of changes an earlier release kept beside the library file
        // (OldChangeRecords.h): library entries, and marks of entries removed.
        inline const juce::Identifier libraryChanges { "LIBRARY_CHANGES" };
        inline const juce::Identifier removedEntry { "Removed" };

        // Collection files.
        inline const juce::Identifier collectionRoot { "TESSEL_COLLECTION" };

        // The browser state.
        inline const juce::Identifier browserState { "UPB_Props" };
        inline const juce::Identifier progChangeSlots { "ProgChangeSlots" };
        inline const juce::String slotPrefix { "Slot" };
        inline const juce::Identifier assignedPatch { "assigned_patch" };
        inline const juce::Identifier andOrStates { "AndOrStates" };
        inline const juce::Identifier typeAndFilterState { "typeAndFilterState" };
        inline const juce::Identifier timbreAndFilterState { "timbreAndFilterState" };
        inline const juce::Identifier qsConfirmationState { "QsConfimationState" };
        inline const juce::Identifier progChangeOverwriteState { "ProgChangeOverwriteState" };
        inline const juce::Identifier patchSortState { "PatchSortState" };
        inline const juce::Identifier searchBarState { "SearchBarState" };
        inline const juce::Identifier lastDirectorySaved { "LastDirectorySaved" };
        inline const juce::Identifier globalDirectoryList { "GlobalDirectoryList" };
        inline const juce::String directoryPrefix { "Dir" };
        inline const juce::Identifier state { "state" };
        inline const juce::Identifier& id { settings::ids::id };
    }

    // "macro1", "macro_label1", "types0" and the like.
    inline juce::Identifier numberedId (const juce::String& prefix, int number)
    {
        return juce::Identifier (prefix + juce::String (number));
    }
}
