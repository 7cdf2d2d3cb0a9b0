#pragma once

// The table editor's save form: a name (at most 30 characters, "/" removed as it is
// typed) and notes (at most 200), each under a list header, and "Save" and "Cancel" in
// a button band at the bottom. What is typed goes into the form's input tree
// ("SaveMenuInput": "name", "notes"); the editor reads it when the user saves and wires
// the two buttons. The form keeps its texts while the window lives. Message thread.

#include "browser/panels/ListHeader.h"
#include "browser/widgets/BrowserWidgets.h"
#include "engine/tables/TableIdentifiers.h"
#include "tableeditor/TableEditorStateIds.h"

namespace tessel::tables
{
class SaveMenu : public juce::Component,
                 public tessel::upb::GUI_Base
{
public:
    SaveMenu();

    juce::ValueTree& getInput() noexcept { return input; }
    juce::String getName() const { return input[TableIDs::name].toString(); }
    juce::String getNotes() const { return input[TableIDs::notes].toString(); }

    tessel::upb::ListHeader nameHeader { "Name" }, notesHeader { "Notes" };
    tessel::upb::TextBar nameBar, notesBar;
    juce::TextButton saveButton { "Save" }, cancelButton { "Cancel" };

    juce::Rectangle<int> getButtonBand() const noexcept { return band; }

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

private:
    juce::ValueTree input { stateids::saveInput };
    juce::Rectangle<int> band;
};
}
