#pragma once

// The save dialog of the patch browser: the form under which the current sound is saved
// as a patch, i.e. a name, an author, notes, the four macro names, one collection, one
// category and up to ten types and ten timbres.
//
// The form lives in formTree ("IVT"). The seven text bars write their texts into it;
// the four tag lists write "collection", "category" and the numbered "types0".."types9"
// and "timbres0".."timbres9" from their selections ("NO TAG" stands for "User" as a
// collection and for nothing otherwise). The browser's save operations hand the tree to
// the patch manager.
//
// The dialog follows the library: selecting a patch fills the form from its entry
// (loadMetadata); this instance's own rescan or removal of patches rebuilds the lists and
// empties the form (libraryChangedHere). Anything else the library hears of (another
// instance's save or delete, the end of the stored library's read at the start, the check
// of the entries' files) only adds the tags it brings to the lists (takeInLibrary): what
// the musician typed, chose or added stays. The form is the truth the lists show: where a
// list does not show the form's tag (it arrived after the patch was loaded, or rows moved
// while the editor was closed), the list is brought to it without touching the form.
//
// The form and the list selections are kept in the browser's GUI state, so they come
// back when the editor is opened again.
//
// Texts a user types are held to the bars' limits; texts that come from a patch's entry
// are kept whole, so quick-saving a patch with a long name or long notes writes them
// back unchanged.
//
// Message thread.

#include "browser/panels/ListHeader.h"
#include "browser/savemenu/SaveMenu_List.h"
#include "browser/widgets/BrowserWidgets.h"
#include "browser/widgets/SaveMenuWidgets.h"
#include "gui/SharedPointerHandle.h"
#include "patches/manager/PatchManager.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace tessel::gui { class AlertManager; }

namespace tessel::upb
{
class SaveMenu : public GUI_Base,
                 public juce::Component,
                 public juce::ValueTree::Listener,
                 public PatchManager::Listener,
                 public juce::TextEditor::Listener,
                 public MDL_Manager::Listener
{
public:
    using AutoFillComponent = tessel::upb::AutoFillComponent;

    // A tag entry under a list: its text bar and the "Add Tag" button.
    struct AddNewComp
    {
        AddNewComp();
        TextBar bar;
        IconButton addButton;
    };

    // A white line 2 pixels wide at its right edge; it takes no mouse clicks.
    class WhiteBorder : public juce::Component
    {
    public:
        WhiteBorder() { setInterceptsMouseClicks (false, false); }
        void paint (juce::Graphics&) override;
    };

    // The limits of the fields, in characters.
    static constexpr int nameLimit = 50, authorLimit = 30, notesLimit = 200, macroLimit = 15, tagLimit = 15;

    SaveMenu (std::shared_ptr<juce::ValueTree>& guiState, PatchManager& patchManager,
              tessel::gui::SharedPointerHandle<tessel::gui::AlertManager> alerts);
    ~SaveMenu() override;

    // Fills the form, the bars and the list selections from a library entry.
    virtual void loadMetadata (juce::ValueTree entry);

    // Empties the seven bars (the form follows through their callbacks).
    void clearForm();
    // Rebuilds the four lists from the library, keeping their selected texts.
    void refreshLists();
    // After a rescan or a removal of this instance: refreshLists, then clearForm.
    void libraryChangedHere();
    // Adds the library's new tags to the four lists; the form and its choices stay.
    void takeInLibrary();
    // Opens the folder chooser for the save folder.
    void chooseDirectory();
    // What the folder chooser's result does: an empty path changes nothing; otherwise it
    // becomes the save folder ("LastDirectorySaved" too) and goes to onDirectoryChosen.
    void directoryChosen (const juce::String& path);

    void initAddNewComp (AddNewComp& entry, SaveMenu_List& list, const juce::String& placeholder);
    void initAutoFillComponent (AutoFillComponent& autoFill, TextBar& bar, const juce::Identifier& property);
    void initTextBar (TextBar& bar, const juce::String& placeholder, int maxLength, std::function<void()> onChange);
    // The click of an entry's "Add Tag" button.
    void addTag (AddNewComp& entry, SaveMenu_List& list);

    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void layoutMacroFields (juce::Rectangle<int> area);

    void valueTreePropertyChanged (juce::ValueTree& item, const juce::Identifier& property) override;
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override {}
    void textEditorFocusLost (juce::TextEditor&) override {}
    void patchSelectionChanged (juce::ValueTree entry) override;
    void libraryChanged (juce::ValueTree entry) override;

    // The bars in focus order after the four tag entries: name, author, notes, macros.
    std::array<TextBar*, 7> fieldBars();
    // The menus whose item height follows the editor's scale: the five autofill menus.
    std::vector<TransformablePopup*> getScaledPopups();

    std::function<void (juce::String)> onDirectoryChosen;
    tessel::gui::SharedPointerHandle<tessel::gui::AlertManager> alertManager;
    PatchManager& patchManager;
    MDL_Manager* library;
    std::shared_ptr<juce::ValueTree>& guiState;
    juce::ValueTree formTree { browserids::saveForm };

    SaveMenu_List collectionList;
    ListHeader collectionHeader { "Collection" };
    SaveMenu_List categoryList;
    ListHeader categoryHeader { "Category" };
    SaveMenu_List typesList;
    ListHeader typesHeader { "Types" };
    SaveMenu_List timbresList;
    ListHeader timbresHeader { "Timbres" };
    ListHeader metadataHeader { "Metadata" };

    TextBar nameBar, authorBar, notesBar;
    std::array<TextBar, 4> macroBars;
    ListHeader nameHeader { "Name" }, authorHeader { "Author" }, notesHeader { "Notes" };
    std::array<ListHeader, 4> macroHeaders { ListHeader ("Macro 1"), ListHeader ("Macro 2"), ListHeader ("Macro 3"),
                                             ListHeader ("Macro 4") };

    bool resetListsOnLoad = false;

    AutoFillComponent authorFill;
    std::array<AutoFillComponent, 4> macroFills;

    AddNewComp collectionEntry, categoryEntry, typeEntry, timbreEntry;

    juce::String lastDirectory;
    std::unique_ptr<juce::FileChooser> directoryChooser;
    IconButton refreshButton;
    IconButton folderButton;
    WhiteBorder whiteBorder;

    // Where the folder chooser starts (the desktop folder unless replaced).
    std::function<juce::File()> chooserStartFolder;

private:
    void restoreFromState();
    void restoreListState (SaveMenu_List& list, const juce::Identifier& key, bool single);
    void writeTagsToForm (SaveMenu_List& list, const juce::String& prefix, const juce::String& changedText);
    // Selects in each list the form's tags (adding any the list lacks), leaving the form as
    // it is; a list that shows them already is left alone.
    void showFormInLists();
    void setFormProperty (const juce::Identifier& property, const juce::var& value);
    void forEachTagEntry (const std::function<void (AddNewComp&, SaveMenu_List&)>& visit);

    std::shared_ptr<SaveMenu*> self { std::make_shared<SaveMenu*> (this) };
    // While set, the lists' selections change without writing the form.
    bool followingForm = false;

    JUCE_DECLARE_NON_COPYABLE (SaveMenu)
};
}
