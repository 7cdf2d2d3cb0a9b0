/*
 * Keeps a form tree, seven text bars and four tag lists in step with one another, with the patch
 * library and with the stored GUI state. Edits flow inwards: a bar's callback or a changed row
 * selection writes a property of the form. Loads flow outwards: a library entry or the stored form
 * is put into the bars and lists, and selections made on the way can write the form again. The
 * flag followingForm shuts off that way back while the lists are brought to the form.
 */
#include "browser/savemenu/SaveMenu.h"

#include "browser/savemenu/DialogIcons.h"
#include "gui/alerts/AlertManager.h"
#include "patches/patchfile/PatchIds.h"
#include "platform/Folders.h"

#include <cstring>

namespace tessel::upb
{
using namespace savelistids;

namespace
{
    const juce::String invalidTagMessage { "Invalid tag name. Please do not use commas or exclusively whitespace characters" };

    // The form's label key of the macro bar at index i ("macro_label1" for the first).
    juce::Identifier macroLabel (int i) { return numberedId (ids::macroLabelPrefix, i + 1); }
}

SaveMenu::AddNewComp::AddNewComp() : addButton (icons::plusSign, std::strlen (icons::plusSign), "Add Tag")
{
    addButton.setName ("Add Tag");
}

void SaveMenu::WhiteBorder::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::white);
    // The line is centred on its x position, so with a width of 100 it covers 97 to 99 and leaves
    // the last pixel column free.
    g.drawLine ((float) getWidth() - 2.0f, 0.0f, (float) getWidth() - 2.0f, (float) getHeight(), 2.0f);
}

// The manager and the GUI state's shared pointer are kept by reference, so both must outlive the
// menu: its destructor still uses them.
SaveMenu::SaveMenu (std::shared_ptr<juce::ValueTree>& gui, PatchManager& manager,
                    tessel::gui::SharedPointerHandle<tessel::gui::AlertManager> alerts)
    : alertManager (std::move (alerts)),
      patchManager (manager),
      library (manager.library.get()),
      guiState (gui),
      collectionList (listids::editCollectionTree, manager, manager.library.get(), gui, listids::editCollectionState),
      categoryList (listids::editCategoryTree, manager, manager.library.get(), gui, listids::editCategoryState),
      typesList (listids::editTypesTree, manager, manager.library.get(), gui, listids::editTypesState),
      timbresList (listids::editTimbresTree, manager, manager.library.get(), gui, listids::editTimbresState),
      refreshButton (icons::refreshArrows, std::strlen (icons::refreshArrows), "Refresh Patches"),
      folderButton (icons::folder, std::strlen (icons::folder), "Open Directory Menu"),
      chooserStartFolder ([] { return platform::desktopFolder(); })
{
    refreshButton.setName ("Refresh Patches");
    folderButton.setName ("Open Directory Menu");

    // The manager may come without a library; the pointer is then null and is tested before each
    // call through it.
    if (library != nullptr)
        library->addListener (this);
    patchManager.listeners.add (this);

    addAndMakeVisible (collectionHeader);
    addAndMakeVisible (collectionList);
    addAndMakeVisible (categoryHeader);
    addAndMakeVisible (categoryList);
    addAndMakeVisible (typesHeader);
    addAndMakeVisible (typesList);
    addAndMakeVisible (timbresHeader);
    addAndMakeVisible (timbresList);
    collectionList.setMultiSelect (false);
    collectionList.position = -1;
    categoryList.setMultiSelect (false);
    typesList.setMultiSelect (true);
    timbresList.setMultiSelect (true);
    timbresList.position = 1;
    // From here on a changed row reaches valueTreePropertyChanged and can write the form, which is
    // why the restore at the end of the constructor has to silence it.
    for (auto* list : { &collectionList, &categoryList, &typesList, &timbresList })
        list->itemTree.addListener (this);

    addAndMakeVisible (metadataHeader);

    // If no folder was stored, the missing child yields an invalid tree and an empty text, so
    // lastDirectory stays empty.
    if (auto& state = patchManager.getBrowserState(); state != nullptr)
        lastDirectory = state->getChildWithName (ids::lastDirectorySaved)[ids::state].toString();

    initAddNewComp (collectionEntry, collectionList, "Add Collection Tag");
    initAddNewComp (categoryEntry, categoryList, "Add Category Tag");
    initAddNewComp (typeEntry, typesList, "Add Type Tag");
    initAddNewComp (timbreEntry, timbresList, "Add Timbre Tag");

    initTextBar (nameBar, "Add Patch Name", nameLimit, [this] { setFormProperty (ids::name, nameBar.getText()); });
    initTextBar (authorBar, "Add Author", authorLimit, [this] { setFormProperty (ids::author, authorBar.getText()); });
    initTextBar (notesBar, "Add Notes", notesLimit, [this] { setFormProperty (ids::notes, notesBar.getText()); });
    // The callback holds its own copy of i because it runs long after the loop has ended; the last
    // bar writes "macro_label4".
    for (int i = 0; i < 4; ++i)
        initTextBar (macroBars[(size_t) i], "Add Macro", macroLimit,
                     [this, i] { setFormProperty (macroLabel (i), macroBars[(size_t) i].getText()); });

    addAndMakeVisible (nameHeader);
    addAndMakeVisible (authorHeader);
    addAndMakeVisible (notesHeader);
    for (auto& header : macroHeaders)
        addAndMakeVisible (header);

    initAutoFillComponent (authorFill, authorBar, ids::author);
    for (int i = 0; i < 4; ++i)
        initAutoFillComponent (macroFills[(size_t) i], macroBars[(size_t) i], macroLabel (i));

    addAndMakeVisible (refreshButton);
    addAndMakeVisible (folderButton);
    addAndMakeVisible (whiteBorder);

    // Comes last because it puts texts into bars and selections into lists that the lines above
    // set up.
    restoreFromState();
}

// Nulls the shared self pointer before anything else, so that a folder chooser's callback finds no
// menu to call. The form is stored while the GUI state is still at hand, then the listeners are
// taken off.
SaveMenu::~SaveMenu()
{
    *self = nullptr;
    if (library != nullptr)
        library->removeListener (this);

    if (guiState != nullptr)
    {
        // The form is written only into a child that is already there; none is created. The copy
        // replaces the child's properties and children but not its type, so the next
        // restoreFromState finds it under the same name.
        auto saved = guiState->getChildWithName (browserids::saveFormState);
        if (saved.isValid())
            saved.copyPropertiesAndChildrenFrom (formTree, nullptr);
    }

    patchManager.listeners.remove (this);
    for (auto* list : { &collectionList, &categoryList, &typesList, &timbresList })
        list->itemTree.removeListener (this);
    forEachTagEntry ([this] (AddNewComp& entry, SaveMenu_List&) { entry.bar.removeListener (this); });
}

void SaveMenu::restoreFromState()
{
    // Must precede the copy of the stored form: followingForm is not set yet, so a selection
    // changed by the rebuild may write the form, and the copy then replaces what it wrote.
    refreshLists();

    const auto saved = guiState != nullptr ? guiState->getChildWithName (browserids::saveFormState) : juce::ValueTree();
    // Without a stored form the source is an empty tree of the form's own type, which leaves the
    // form without properties.
    formTree.copyPropertiesAndChildrenFrom (saved.isValid() ? saved : juce::ValueTree (formTree.getType()), nullptr);

    // The stored selections are row numbers, so the lists have to be in sorted order before the
    // rows are replayed.
    for (auto* list : { &collectionList, &categoryList, &typesList, &timbresList })
        list->sortItems();

    // The stored rows, then the form's tags: a row may hold another tag by now (another
    // instance saved while the editor was closed), and a tag the musician added is in no
    // entry. The form stays as it was left.
    {
        // While this is set valueTreePropertyChanged returns at once. Otherwise replaying a row
        // that now holds another tag would overwrite the tag in the form.
        const juce::ScopedValueSetter<bool> quiet (followingForm, true);
        restoreListState (collectionList, listids::editCollectionState, true);
        restoreListState (categoryList, listids::editCategoryState, true);
        restoreListState (typesList, listids::editTypesState, false);
        restoreListState (timbresList, listids::editTimbresState, false);
    }
    // Has the last word over the rows: if the stored category row now holds "Pad" but the form
    // says "Bass", the list ends up on "Bass".
    showFormInLists();

    // The form already holds these texts; a stored text longer than a limit stays whole.
    nameBar.setTextKeepingLength (saved[ids::name].toString());
    authorBar.setTextKeepingLength (saved[ids::author].toString());
    notesBar.setTextKeepingLength (saved[ids::notes].toString());
    for (int i = 0; i < 4; ++i)
        macroBars[(size_t) i].setTextKeepingLength (saved[macroLabel (i)].toString());
}

// Replays the row numbers stored under key, scrolling to each one. With no GUI state or no stored
// array nothing gets selected here, and showFormInLists chooses the rows afterwards.
void SaveMenu::restoreListState (SaveMenu_List& list, const juce::Identifier& key, bool single)
{
    list.deselectAll();
    if (guiState == nullptr)
        return;
    // A copy: every selection below rewrites the stored array.
    if (const auto* stored = guiState->getProperty (key).getArray())
    {
        const auto rows = *stored;
        for (const auto& row : rows)
        {
            list.selectItem (static_cast<int> (row), single);
            list.scrollToEnsureRowIsOnscreen (static_cast<int> (row));
        }
    }
}

std::array<TextBar*, 7> SaveMenu::fieldBars()
{
    return { &nameBar, &authorBar, &notesBar, &macroBars[0], &macroBars[1], &macroBars[2], &macroBars[3] };
}

std::vector<TransformablePopup*> SaveMenu::getScaledPopups()
{
    return { &authorFill.popup, &macroFills[0].popup, &macroFills[1].popup, &macroFills[2].popup, &macroFills[3].popup };
}

void SaveMenu::initTextBar (TextBar& bar, const juce::String& placeholder, int maxLength, std::function<void()> onChange)
{
    bar.setPlaceholderText (placeholder);
    bar.maxLength = maxLength;
    bar.onTextChanged = std::move (onChange);
    addAndMakeVisible (bar);
}

void SaveMenu::initAddNewComp (AddNewComp& entry, SaveMenu_List& list, const juce::String& placeholder)
{
    // There is no change callback because a half-typed tag belongs to no form property. It gets
    // into the form through the list, once addTag has selected its new row.
    initTextBar (entry.bar, placeholder, tagLimit, {});
    entry.bar.addListener (this);
    // The bar starts out empty; textEditorTextChanged enables the button when there is text.
    entry.addButton.setEnabled (false);
    addAndMakeVisible (entry.addButton);
    // Capturing entry and list by reference holds because both are members of the menu that also
    // owns the button.
    entry.addButton.onClick = [this, &entry, &list] { addTag (entry, list); };
}

void SaveMenu::initAutoFillComponent (AutoFillComponent& autoFill, TextBar& bar, const juce::Identifier& property)
{
    const auto libraryTree = library != nullptr ? library->getLibraryTree() : juce::ValueTree();
    autoFill.initialise (*this, bar, property, libraryTree, patchManager.getFactoryPatchFolder());
}

void SaveMenu::forEachTagEntry (const std::function<void (AddNewComp&, SaveMenu_List&)>& visit)
{
    visit (collectionEntry, collectionList);
    visit (categoryEntry, categoryList);
    visit (typeEntry, typesList);
    visit (timbreEntry, timbresList);
}

// Adds the typed text as a new row and selects it, which writes it to the form through
// valueTreePropertyChanged. A text the list already holds adds nothing and stays in the bar.
void SaveMenu::addTag (AddNewComp& entry, SaveMenu_List& list)
{
    const auto text = entry.bar.getText();
    // "Soft, Warm" and a text of three blanks are both turned down. The text stays in the bar, so
    // it can be corrected. The trim serves this test alone; a valid text is stored as typed.
    if (text.containsChar (',') || text.trim().isEmpty())
    {
        if (alertManager)
            alertManager->showAlert ("WARNING", invalidTagMessage, {}, { "Close" });
        return;
    }

    if (! list.findItem (text).isValid())
    {
        juce::ValueTree tag (listids::saveItem);
        tag.setProperty (listids::listData, text, nullptr);
        list.itemTree.appendChild (tag, nullptr);
        // Sorting can move the new row, so its index is looked up afterwards; the index from
        // before the sort could select a different tag.
        list.sortItems();
        list.selectItem (list.itemTree.indexOf (tag), false);
        entry.bar.setText ({}, true);
    }

    // The button is not in the focus order, so moving to its predecessor leaves the
    // focus on the button itself: the entry is left either way.
    if (entry.addButton.isShowing())
        entry.addButton.grabKeyboardFocus();
    else
        entry.bar.giveAwayKeyboardFocus();
}

void SaveMenu::textEditorTextChanged (juce::TextEditor& editor)
{
    forEachTagEntry ([&editor] (AddNewComp& entry, SaveMenu_List&) {
        // The menu listens to all four entry bars, so the address tells which one changed. Blanks
        // alone enable the button too; addTag is what refuses them.
        if (&entry.bar == &editor)
            entry.addButton.setEnabled (entry.bar.getText().isNotEmpty());
    });
}

void SaveMenu::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    forEachTagEntry ([&editor] (AddNewComp& entry, SaveMenu_List&) {
        // Going through the button rather than calling addTag keeps Return without effect on an
        // empty entry, since a disabled button ignores the triggered click.
        if (&entry.bar == &editor)
            entry.addButton.triggerClick();
    });
}

void SaveMenu::setFormProperty (const juce::Identifier& property, const juce::var& value)
{
    // Skips values the form already holds. The hasProperty test makes sure that a first value is
    // stored even when it is empty.
    if (! formTree.hasProperty (property) || formTree[property] != value)
        formTree.setProperty (property, value, nullptr);
}

// Reaches the seven texts alone: the form's collection, category, types, timbres and path are not
// touched here.
void SaveMenu::clearForm()
{
    // The true asks the bar to report the change. Without it the bars would look empty while the
    // form kept their old texts.
    for (auto* bar : fieldBars())
        bar->setText ({}, true);
}

// Populates the lists first and reselects the remembered texts afterwards, as the rebuilt rows may
// stand elsewhere. The flag is true for types and timbres, whose keys carry a number.
// followingForm is not set here, so selections that change may write the form.
void SaveMenu::refreshLists()
{
    const auto entries = library != nullptr ? library->getLibraryTree() : juce::ValueTree();
    collectionList.populate (entries, ids::collection.toString(), false);
    categoryList.populate (entries, ids::category.toString(), false);
    typesList.populate (entries, ids::types.toString(), true);
    timbresList.populate (entries, ids::timbres.toString(), true);
    for (auto* list : { &collectionList, &categoryList, &typesList, &timbresList })
        list->reselectRemembered();
}

// Takes over an entry in a fixed order: empty the bars, note the path, fill the bars, copy the
// properties, then select the rows. The form is written before the rows because selecting reports
// back to it.
void SaveMenu::loadMetadata (juce::ValueTree entry)
{
    // Has to stay ahead of the copying below, since choosing "NO TAG" writes the form too, for
    // instance "User" as the collection.
    if (resetListsOnLoad)
        for (auto* list : { &collectionList, &categoryList, &typesList, &timbresList })
            list->selectNoTag();

    clearForm();

    // The form remembers which patch filled it, the init patch too (which leaves it
    // empty): a new browser keeps the form only while it still stands for the current patch.
    formTree.setProperty (ids::path, entry[ids::path], nullptr);
    if (entry[ids::path].toString() == patchManager.getInitPatchFile())
        return;

    nameBar.setTextKeepingLength (entry[ids::name].toString());
    authorBar.setTextKeepingLength (entry[ids::author].toString());
    notesBar.setTextKeepingLength (entry[ids::notes].toString());
    for (int i = 0; i < 4; ++i)
        macroBars[(size_t) i].setTextKeepingLength (entry[macroLabel (i)].toString());

    // A key the entry lacks reads as an empty value, and that is written as well, so nothing of
    // the patch loaded before survives under it.
    auto copyFromEntry = [this, &entry] (const juce::Identifier& key) { formTree.setProperty (key, entry[key], nullptr); };
    for (const auto& property : { ids::name, ids::path, ids::author, ids::collection, ids::category, ids::favourite })
        copyFromEntry (property);
    // With -1 the property is removed from the form, with 0 or more it is copied. A missing value
    // converts to 0 and therefore takes the copying branch.
    if (static_cast<int> (entry[ids::alpha]) < 0)
        formTree.removeProperty (ids::alpha, nullptr);
    else
        copyFromEntry (ids::alpha);
    // All ten slots are written: an entry with three types also blanks "types3" to "types9".
    for (int i = 0; i < 10; ++i)
        for (const auto& prefix : { ids::types, ids::timbres })
            copyFromEntry (numberedId (prefix.toString(), i));
    for (int i = 0; i < 4; ++i)
        copyFromEntry (macroLabel (i));

    // A tag the list does not hold is skipped here, while the form keeps it from the copy above.
    // showFormInLists adds the row when it next runs.
    auto selectSingle = [] (SaveMenu_List& list, const juce::String& text) {
        const auto found = text.isNotEmpty() ? list.findItem (text) : juce::ValueTree();
        if (found.isValid())
            list.selectItem (list.itemTree.indexOf (found), true);
    };
    selectSingle (collectionList, entry[ids::collection].toString());
    selectSingle (categoryList, entry[ids::category].toString());

    auto selectNumbered = [&entry] (SaveMenu_List& list, const juce::String& prefix) {
        for (int i = 0; i < 10; ++i)
        {
            // Read from the entry rather than the form, because a selection below makes
            // writeTagsToForm rewrite the numbered slots, and tags still to come may be gone from
            // them.
            const auto text = entry[numberedId (prefix, i)].toString();
            const auto found = text.isNotEmpty() ? list.findItem (text) : juce::ValueTree();
            if (found.isValid())
                list.selectItem (list.itemTree.indexOf (found), false);
        }
    };
    selectNumbered (typesList, ids::types.toString());
    selectNumbered (timbresList, ids::timbres.toString());
}

void SaveMenu::patchSelectionChanged (juce::ValueTree entry)
{
    if (MDL_Manager::isSelection (library, entry))
        loadMetadata (entry);
}

void SaveMenu::libraryChanged (juce::ValueTree)
{
    // Not necessarily this instance's doing: another instance's acts and the end of the
    // start's read come this way too. This instance's own rescan and removal reach
    // libraryChangedHere through the browser.
    takeInLibrary();
}

void SaveMenu::libraryChangedHere()
{
    refreshLists();
    clearForm();
}

void SaveMenu::takeInLibrary()
{
    const auto entries = library != nullptr ? library->getLibraryTree() : juce::ValueTree();
    collectionList.takeIn (entries, ids::collection.toString(), false);
    categoryList.takeIn (entries, ids::category.toString(), false);
    typesList.takeIn (entries, ids::types.toString(), true);
    timbresList.takeIn (entries, ids::timbres.toString(), true);
    // A tag the form already names may have got its row just now, and rows may have moved.
    showFormInLists();
}

void SaveMenu::showFormInLists()
{
    const juce::ScopedValueSetter<bool> quiet (followingForm, true);

    // "NO TAG" stands for the collection "User" and for no category. A list brought to the
    // form shows its rows from the top, as far down as its first chosen tag needs.
    auto showSingle = [] (SaveMenu_List& list, const juce::String& value, const juce::String& noTagValue) {
        const auto shown = list.getSelectedTexts();
        // A match leaves the list alone, scroll position included. For the collection "User" in
        // the form matches a selected "NO TAG"; for the category an empty text does.
        if (shown.size() == 1 && (shown[0] == value || (shown[0] == noTag && value == noTagValue)))
            return;
        // A collection that is still empty selects "NO TAG" as well, and because followingForm is
        // set the form keeps it empty instead of receiving "User".
        if (value.isEmpty() || value == noTagValue)
            list.selectNoTag();
        else
            list.selectItem (list.itemTree.indexOf (list.findOrAddItem (value)), true);
        list.showFromTheTop();
    };
    showSingle (collectionList, formTree[ids::collection].toString(), "User");
    showSingle (categoryList, formTree[ids::category].toString(), {});

    auto showNumbered = [this] (SaveMenu_List& list, const juce::String& prefix) {
        juce::StringArray wanted;
        for (int i = 0; i < 10; ++i)
            if (const auto text = formTree[numberedId (prefix, i)].toString(); text.isNotEmpty() && text != noTag)
                wanted.addIfNotAlreadyThere (text);
        auto shown = list.getSelectedTexts();
        shown.removeString (noTag);
        // Compared as sorted copies, since the order does not count: "Pad", "Bass" in the form
        // matches "Bass", "Pad" in the list. The unsorted original is kept for the selection
        // below.
        auto sortedWanted = wanted;
        sortedWanted.sort (false);
        shown.sort (false);
        // With no tags wanted and no row selected both arrays are empty and equal. The row count
        // catches that case, so the list goes on to show "NO TAG".
        if (shown == sortedWanted && list.getNumSelectedRows() > 0)
            return;

        // Works in two passes: missing tags are all added first, and row numbers are looked up
        // only when selecting. Rows that move during the adding then do no harm, as the items stay
        // the same.
        std::vector<juce::ValueTree> items;
        for (const auto& text : wanted)
            items.push_back (list.findOrAddItem (text));
        list.deselectAll();
        for (const auto& item : items)
            list.selectItem (list.itemTree.indexOf (item), false);
        if (items.empty())
            list.selectNoTag();
        list.showFromTheTop();
    };
    showNumbered (typesList, ids::types.toString());
    showNumbered (timbresList, ids::timbres.toString());
}

// Rewrites all the numbered slots from the list's current rows instead of tracking the single
// change, so the tags stand in list order without gaps.
void SaveMenu::writeTagsToForm (SaveMenu_List& list, const juce::String& prefix, const juce::String& changedText)
{
    juce::StringArray chosen;
    // A change of the "NO TAG" row leaves chosen empty, and the loop below then blanks all ten
    // slots.
    if (changedText != noTag)
        for (const auto& child : list.itemTree)
            if (static_cast<bool> (child[listids::selected]) && chosen.size() < maxSelectedTags)
                chosen.add (child[listids::listData].toString());

    // Reading past the end of a StringArray gives an empty string: with "Bass" and "Pad" chosen,
    // slots 0 and 1 get them and slots 2 to 9 become empty.
    for (int i = 0; i < 10; ++i)
        setFormProperty (numberedId (prefix, i), chosen[i]);
}

void SaveMenu::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    if (property != listids::selected || followingForm)
        return;

    // A bool turns into the text "1" or "0", so this reads a flag stored as a bool, a number or
    // such a text alike.
    const bool isSelected = changed[listids::selected].toString().getIntValue() != 0;
    const auto text = changed[listids::listData].toString();
    const auto listType = changed.getParent().getType();

    if (listType == listids::editCollectionTree)
    {
        // Only the row that gains the selection writes. The row that loses it is ignored, so it
        // does not matter which of the two changes is reported first.
        if (isSelected)
            setFormProperty (ids::collection, text == noTag ? juce::String ("User") : text);
    }
    else if (listType == listids::editCategoryTree)
    {
        if (isSelected)
            setFormProperty (ids::category, text == noTag ? juce::String() : text);
    }
    else if (listType == listids::editTypesTree)
    {
        // Selecting and deselecting both count here, as several types can be chosen at once.
        writeTagsToForm (typesList, ids::types.toString(), text);
    }
    else if (listType == listids::editTimbresTree)
    {
        writeTagsToForm (timbresList, ids::timbres.toString(), text);
    }
}

void SaveMenu::chooseDirectory()
{
    const auto start = chooserStartFolder ? chooserStartFolder() : juce::File();
    // Kept as a member because launchAsync returns at once and the chooser has to live until its
    // callback has run.
    directoryChooser = std::make_unique<juce::FileChooser> ("Select a directory to save your patch...", start, juce::String(), true);

    // The dialog can be closed while the chooser is open, so the callback holds a weak pointer and
    // checks both it and the menu behind it. A cancelled choice gives an empty path, which
    // directoryChosen ignores.
    auto weak = std::weak_ptr<SaveMenu*> (self);
    directoryChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories
                                       | juce::FileBrowserComponent::warnAboutOverwriting,
                                   [weak] (const juce::FileChooser& chooser) {
                                       if (auto owner = weak.lock(); owner != nullptr && *owner != nullptr)
                                           (*owner)->directoryChosen (chooser.getResult().getFullPathName());
                                   });
}

void SaveMenu::directoryChosen (const juce::String& path)
{
    if (path.isEmpty())
        return;
    lastDirectory = path;
    // Stored under the keys from which the constructor reads lastDirectory, so the next dialog
    // starts with this folder.
    if (auto& state = patchManager.getBrowserState(); state != nullptr)
        state->getOrCreateChildWithName (ids::lastDirectorySaved, nullptr).setProperty (ids::state, path, nullptr);
    if (onDirectoryChosen)
        onDirectoryChosen (path);
}

std::unique_ptr<juce::ComponentTraverser> SaveMenu::createKeyboardFocusTraverser()
{
    // The "Add Tag", folder and refresh buttons are left out; addTag relies on that when it moves
    // the focus.
    std::vector<juce::Component*> order { &collectionEntry.bar, &categoryEntry.bar, &typeEntry.bar, &timbreEntry.bar };
    for (auto* bar : fieldBars())
        order.push_back (bar);
    return std::make_unique<TS_FocusTraverser> (std::move (order));
}
}
