/*
 * Names, places, reads and writes table files, and reads or sets the descriptive strings in a live
 * table's state tree. For a save, a typed name is cleaned, made into a stem and then into a file
 * that does not exist yet; writing is a separate call. For a load, each check returns early with
 * its own message, and the tree comes back only after the last one. Loading touches no table, so
 * applying the tree is left to the caller.
 */
#include "tableeditor/files/TableFiles.h"

#include "engine/tables/TableBase.h"
#include "engine/tables/TableIdentifiers.h"
#include "engine/tables/TableTreeCheck.h"
#include "platform/Folders.h"
#include "model/CompressedTreeFile.h"

namespace tessel::tables
{
juce::String getTableName (TableBase* table)
{
    if (table == nullptr)
        return "--";
    const auto& state = table->getStateTree();
    if (! state.isValid() || ! state.hasProperty (TableIDs::name))
        return "--";
    return state[TableIDs::name].toString();
}

void setTableInfo (TableBase* table, const juce::String& name, const juce::String& category, const juce::String& notes)
{
    if (table == nullptr)
        return;
    auto& state = table->getStateTree();
    // The null undo manager keeps these changes out of any undo history.
    state.setProperty (TableIDs::name, name, nullptr);
    state.setProperty (TableIDs::category, category, nullptr);
    state.setProperty (TableIDs::notes, notes, nullptr);
}

juce::String cleanTableName (const juce::String& typed)
{
    // Slashes go before the cut, so they do not use up the limit: 31 characters including one "/"
    // keep the other 30.
    return typed.removeCharacters ("/").substring (0, maxTableNameLength);
}

juce::String tableFileStem (const juce::String& name)
{
    auto stem = cleanTableName (name).trim();
    // Loops because removing one character can expose another: ".~ Bass" becomes "~ Bass", then "
    // Bass", then "Bass".
    while (stem.startsWithChar ('.') || stem.startsWithChar ('~') || stem.startsWithChar (' '))
        stem = stem.substring (1);
    return stem.isEmpty() ? juce::String ("Untitled") : stem;
}

juce::File proposedTableFile (const juce::File& folder, const juce::String& name, const juce::String& extension)
{
    return folder.getNonexistentChildFile (tableFileStem (name), extension, true);
}

juce::File userWavetablesFolder()
{
    return tessel::platform::productCommonDataFolder().getChildFile ("Wavetables");
}

juce::File userTableSaveFolder()
{
    return userWavetablesFolder().getChildFile ("User");
}

TableFileRead readTableFile (const juce::File& file, int tableType)
{
    // A default-constructed juce::File has an empty path, so a missing choice stops here before
    // anything is loaded.
    if (file.getFullPathName().isEmpty() || file.isDirectory())
        return { {}, "No table file was chosen." };

    auto tree = tessel::loadGzippedValueTree (file, tessel::treeLimits::table);
    if (! tree.isValid())
        return { {}, "The file " + file.getFileName().quoted() + " is not a table file." };
    if (! tree.hasType (TableIDs::table))
        return { {}, "The file " + file.getFileName().quoted() + " does not hold a table." };

    // The kind comes from which source child the tree has, using the same numbers as tableType.
    // With neither child it is -1, which skips the mismatch message and leaves the verdict to the
    // validity check.
    const auto kindOfTree = tree.getChildWithName (TableIDs::waveSource).isValid() ? 0
                          : tree.getChildWithName (TableIDs::lineSource).isValid() ? 1 : -1;
    if (kindOfTree >= 0 && kindOfTree != tableType)
        return { {}, "The file " + file.getFileName().quoted() + " holds "
                         + (kindOfTree == 0 ? "a wavetable" : "an LFO table") + ", not "
                         + (tableType == 0 ? "a wavetable." : "an LFO table.") };

    // Runs after the kind test, so a table of the other kind is reported as such and not as
    // damaged.
    const bool valid = tableType == 0 ? TableTreeCheck::isValidWavetable (tree) : TableTreeCheck::isValidLFOTable (tree);
    if (! valid)
        return { {}, "The table in " + file.getFileName().quoted() + " is damaged: it needs at least two key frames at "
                         "distinct positions and complete, finite shapes." };
    return { tree, {} };
}

bool writeTableFile (const juce::ValueTree& state, const juce::File& file)
{
    // Uses the same limits as readTableFile(); keep the two in step, so that what is saved can be
    // loaded again.
    return tessel::saveGzippedValueTree (state, file, tessel::treeLimits::table);
}
}
