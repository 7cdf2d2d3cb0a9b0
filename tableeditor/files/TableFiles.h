#pragma once

// Table files: one table's state tree ("Table") in the compressed tree format, ".tswv" for
// a wavetable and ".tsln" for an LFO table, saved under "User" in the user wavetables
// folder with the three strings the save form adds ("name", "category" "User", "notes").
//
// Reading checks what it takes: a file that is not a compressed tree, holds a tree of the
// other table kind, or fails the table checks is refused with a reason and changes
// nothing. Writing goes through a temporary sibling, so a failed write leaves the previous
// file whole. Message thread only.

#include <juce_data_structures/juce_data_structures.h>

class TableBase;

namespace tessel::tables
{
inline constexpr int maxTableNameLength = 30;
inline constexpr int maxTableNotesLength = 200;

// The "name" of the table's stored state tree, "--" when it has none.
juce::String getTableName (TableBase* table);
// Sets "name", "category" and "notes" on the table's stored state tree.
void setTableInfo (TableBase* table, const juce::String& name, const juce::String& category, const juce::String& notes);

// A typed table name as the save form keeps it: every "/" removed, at most 30 characters.
juce::String cleanTableName (const juce::String& typed);
// The stem a name gives a file: the cleaned name without leading dots, "~" and blanks
// (which would hide the file or leave its folder), "Untitled" when nothing is left.
juce::String tableFileStem (const juce::String& name);
// The file a save proposes: stem + extension in the folder, with a number in brackets
// when that file exists ("Name(2).tswv").
juce::File proposedTableFile (const juce::File& folder, const juce::String& name, const juce::String& extension);

// The user wavetables folder and its "User" subfolder.
juce::File userWavetablesFolder();
juce::File userTableSaveFolder();

struct TableFileRead
{
    juce::ValueTree tree;      // valid only when the file can be loaded into the table
    juce::String problem;      // why not, for the user
};

// Reads a table file for a table of the given type (0 wavetable, 1 LFO table).
TableFileRead readTableFile (const juce::File& file, int tableType);
// Writes a table state; false when the file could not be written.
bool writeTableFile (const juce::ValueTree& state, const juce::File& file);
}
