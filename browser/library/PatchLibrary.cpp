/*
 * Builds the library view, wires it to everything it listens to, lays it out and decides when its
 * lists are rebuilt. A click changes the "selected" property of a list item; the view hears that
 * as a tree listener and passes the matching column to applyTagSelection. Search option and sort
 * type travel through browserState: controls write there, and one listener applies the value. News
 * from the library ends in rebuildKeepingView, unless a rescan is running. Code that changes
 * several lists holds a ListBatch, so the patch list is filled once, when the batch ends.
 */
#include "browser/library/PatchLibrary.h"

#include "browser/BrowserStateIds.h"
#include "browser/lookandfeel/BrowserLookAndFeel.h"
#include "gui/alerts/AlertManager.h"
#include "patches/patchfile/PatchIds.h"

#include <cstring>

namespace tessel::upb
{
namespace
{
    // Our own drawings for the four buttons over the headers, black on transparent.
    const char* const sortIcon = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 40 40"><path d="M6 8h28v5H6zM6 18h20v5H6zM6 28h12v5H6z"/></svg>)";
    const char* const refreshIcon = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 40 40"><path d="M20 5a15 15 0 1 0 14.2 10.2l-4.7 1.6A10 10 0 1 1 20 10v6l9-8.5L20 -1z"/></svg>)";
    const char* const folderIcon = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 40 40"><path d="M3 9h13l4 4h17v20H3z"/></svg>)";
    const char* const clearIcon = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 40 40"><path d="M12 6h16v4h8v4H4v-4h8zM8 16h24l-2 20H10z"/></svg>)";

    // Drops the fraction and turns negatives into 0, so 2.9 gives 2 and -3.7 gives 0.
    int clampedInt (float value) { return juce::jmax (0, static_cast<int> (value)); }
}

// alertManager is moved into alerts, so everything after that must use the member; patchList can,
// because alerts is declared before it. guiState and folders are kept as references to the
// caller's objects, which therefore have to outlive this view.
PatchLibrary::PatchLibrary (juce::Array<juce::File>& folderList, PatchManager& manager,
                            std::shared_ptr<juce::ValueTree>& gui,
                            tessel::gui::SharedPointerHandle<tessel::gui::AlertManager> alertManager)
    : sortButton (sortIcon, std::strlen (sortIcon), "Sort Patches"),
      refreshButton (refreshIcon, std::strlen (refreshIcon), "Refresh Patches"),
      collectionMenuButton (folderIcon, std::strlen (folderIcon), "Open Collection Menu"),
      clearSlotsButton (clearIcon, std::strlen (clearIcon), "Clear All Slots"),
      browserState (manager.getBrowserState()),
      patchManager (&manager),
      alerts (std::move (alertManager)),
      library (manager.library.get()),
      guiState (gui),
      folders (folderList),
      patchList (gui, &manager, manager.library.get(), alerts)
{
    // One index picks the list, its tree type and its saved state, so the tables in listids have
    // to stay in the order of the Column enum. The headers array below depends on the same order.
    for (size_t i = 0; i < tagLists.size(); ++i)
        tagLists[i] = std::make_unique<PatchLibrary_List> (listids::tagListTrees[i], gui, listids::tagListStates[i],
                                                           &manager, library, alerts);

    sortButton.setName ("Sort Patches");
    refreshButton.setName ("Refresh Patches");
    collectionMenuButton.setName ("Open Collection Menu");
    clearSlotsButton.setName ("Clear All Slots");
    library->addListener (this);

    ListHeader* headers[] = { &collectionHeader, &categoryHeader, &typesHeader, &timbresHeader };
    for (size_t i = 0; i < tagLists.size(); ++i)
    {
        addAndMakeVisible (headers[i]);
        addAndMakeVisible (*tagLists[i]);
        tagLists[i]->setMultipleSelectionEnabled (true);
        tagLists[i]->getItems().addListener (this);
    }
    tagLists[collectionColumn]->focusEdge = -1;
    patchList.focusEdge = 1;
    addAndMakeVisible (patchHeader);
    addAndMakeVisible (patchList);
    patchList.getItems().addListener (this);
    loadingNotice.setJustificationType (juce::Justification::centredTop);
    // The notice lies over the patch list, so it lets clicks through to the rows beneath.
    loadingNotice.setInterceptsMouseClicks (false, false);
    addChildComponent (loadingNotice);
    showWhetherLoading();
    addChildComponent (programChangeHeader);
    programChangeList = std::make_unique<ProgramChange_List> (alerts, &manager);
    addChildComponent (*programChangeList);

    patchHeader.setShowsSearchBar (true);
    patchHeader.textBar.addListener (this);
    if (guiState != nullptr)
        patchHeader.textBar.setText ((*guiState)[browserids::searchBarText].toString(), false);

    // These lines set the same state as setProgramChangeVisible, but the layout is done once, by
    // the resized() call below. That call needs all the tag lists and the slot list to exist
    // already.
    programChangeShown = guiState != nullptr && static_cast<bool> ((*guiState)[browserids::showProgChange]);
    columnCount = programChangeShown ? 6.0f : 5.0f;
    programChangeHeader.setVisible (programChangeShown);
    programChangeList->setVisible (programChangeShown);
    patchList.setProgramChangeMode (programChangeShown);

    resized();
    addAndMakeVisible (sortButton);
    initSortTypesPopup();
    sortButton.onClick = [this] { sortPopup.showPopupMenu ([] (int) {}); };

    // The choice is only stored here; the browserState listener below then sets searchOption and
    // filters again. A change written to the state from elsewhere therefore has the same effect as
    // a click. Options of 0 or less are ignored, which includes a menu dismissed without a choice.
    patchHeader.textBar.onSearchOptionChanged = [this] (int option) {
        if (option > 0)
            browserState->getOrCreateChildWithName (ids::searchBarState, nullptr).setProperty (ids::id, option, nullptr);
    };
    browserStateListener.onPropertyChanged = [this] (juce::ValueTree& tree, const juce::Identifier& property) {
        if (tree.getType() == ids::searchBarState && property == ids::id)
        {
            patchHeader.textBar.searchOption = static_cast<int> (tree[property]);
            textEditorTextChanged (patchHeader.textBar);
        }
        else if (tree.getType() == ids::patchSortState && property == ids::id)
            setPatchSortType (static_cast<int> (tree[property]));
    };
    browserStateListener.attachTo (*browserState);

    addAndMakeVisible (collectionMenuButton);
    addAndMakeVisible (refreshButton);
    addChildComponent (clearSlotsButton);
    clearSlotsButton.setVisible (programChangeShown);
    collectionMenuButton.onClick = [this] { if (onOpenDirectoryMenu) onOpenDirectoryMenu(); };
    refreshButton.onClick = [this] { if (onRefreshRequest) onRefreshRequest(); else refreshFromPatchFiles(); };
    clearSlotsButton.onClick = [this] {
        if (! alerts)
            return;
        // The answer comes after this click handler has returned, and the view may be gone by
        // then, so the callback holds a weak reference and checks it first.
        juce::WeakReference<PatchLibrary> self (this);
        alerts->showAlert ("WARNING", "Clear all Program Change assignments?\nThis action cannot be undone.",
                           [self] (tessel::gui::AlertWithButtons*, juce::TextButton* button) {
                               // Only the "Clear" button goes on; "Cancel", or an alert that ends
                               // without a button, leaves the slots as they are.
                               if (self == nullptr || button == nullptr || button->getName() != "Clear")
                                   return;
                               self->programChangeList->clearAllSlots();
                           },
                           { "Clear", "Cancel" });
    };

    // The saved AND/OR modes are restored before the onClick handlers are set, so restoring them
    // cannot run andOrClicked.
    setUpAndOrButton (typesAndOrButton, typesAnd, ids::typeAndFilterState);
    setUpAndOrButton (timbresAndOrButton, timbresAnd, ids::timbreAndFilterState);
    typesAndOrButton.onClick = [this] { andOrClicked (typesAndOrButton, typesAnd, ids::typeAndFilterState, typesColumn); };
    timbresAndOrButton.onClick = [this] { andOrClicked (timbresAndOrButton, timbresAnd, ids::timbreAndFilterState, timbresColumn); };
    addAndMakeVisible (border);

    // Forwarded actions of the lists.
    tagLists[collectionColumn]->exportAction = [this] (juce::String name) { if (onExportCollection) onExportCollection (name); };
    tagLists[collectionColumn]->renameCollectionAction = [this] (juce::Identifier newName, juce::Identifier oldName) {
        if (onCollectionRename) onCollectionRename (newName.toString(), oldName.toString());
    };
    patchList.renamePatchAction = [this] (juce::String newPath, juce::String oldPath) {
        if (onPatchRename) onPatchRename (newPath, oldPath);
    };
    patchList.doubleClickAction = [this] { if (onCloseRequest) onCloseRequest(); };
    tagLists[collectionColumn]->removedAction = [this] { if (onPatchesRemoved) onPatchesRemoved(); };
    patchList.removedAction = [this] { if (onPatchesRemoved) onPatchesRemoved(); };

    patchManager->listeners.add (this);
    // The saved text was put into the bar without a change message, so textEditorTextChanged did
    // not run for it and the search members are filled by hand. This comes before the saved state
    // is sent and the selections restored, since both can lead to filtering.
    searchText = patchHeader.textBar.getText();
    searching = searchText.isNotEmpty();
    browserStateListener.sendAllProperties (true);
    restoreListSelections();
}

// Signs off everywhere the constructor signed on. The library and the manager are not owned here
// and go on calling their listeners, so an entry left behind would point to a destroyed view.
PatchLibrary::~PatchLibrary()
{
    library->removeListener (this);
    for (auto& list : tagLists)
        list->getItems().removeListener (this);
    patchList.getItems().removeListener (this);
    patchManager->listeners.remove (this);
    patchHeader.textBar.removeListener (this);
    browserStateListener.detach();
}

// Only a stored "and" switches the button on. A missing andOrStates child or key reads as an empty
// string and so means OR.
void PatchLibrary::setUpAndOrButton (juce::TextButton& button, bool& flag, const juce::Identifier& key)
{
    button.setClickingTogglesState (true);
    const auto states = browserState->getChildWithName (ids::andOrStates);
    button.setToggleState (states[key].toString() == "and", juce::dontSendNotification);
    updateAndOrButton (button, flag, {}, {});
    addAndMakeVisible (button);
}

// The button toggles itself, so it already shows the new mode when this runs. The mode is stored
// as "and" or "or", then the column is filtered again with the tags it had selected.
void PatchLibrary::andOrClicked (juce::TextButton& button, bool& flag, const juce::Identifier& key, Column column)
{
    updateAndOrButton (button, flag, {}, {});
    browserState->getOrCreateChildWithName (ids::andOrStates, nullptr).setProperty (key, flag ? "and" : "or", nullptr);

    // Re-applies the column's selection in the new mode.
    const ListBatch batch (*this);
    auto& list = *tagLists[static_cast<size_t> (column)];
    // The selected rows have to be read before selectFirstRow, which replaces them. If the result
    // holds no array, the list stays on its first row.
    const auto rows = list.getSelectedRowsAsVar();
    list.selectFirstRow();
    if (auto* array = rows.getArray())
        list.selectRows (*array, false);
    // The tags are the same as before, so a comparison with computedFor would find nothing to do.
    // Clearing the flag forces the stage to be computed again: with tags A and B selected, an
    // entry tagged only A passes under OR but not under AND.
    stageValid[static_cast<size_t> (column)] = false;
    applyTagSelection (column);
}

void PatchLibrary::refreshLists()
{
    for (auto& list : tagLists)
        list->refreshList();
    patchList.refreshList();
}

void PatchLibrary::setProgramChangeVisible (bool shouldShow)
{
    programChangeShown = shouldShow;
    programChangeHeader.setVisible (shouldShow);
    if (programChangeList != nullptr)
        programChangeList->setVisible (shouldShow);
    clearSlotsButton.setVisible (shouldShow);
    patchList.setProgramChangeMode (shouldShow);
    // resized() derives every column width from this count, so it has to be set before the call.
    columnCount = shouldShow ? 6.0f : 5.0f;
    resized();
}

void PatchLibrary::paint (juce::Graphics& g)
{
    // The colour is looked up only when the look and feel defines it, because JUCE's findColour
    // asserts on an unknown id; black stands in otherwise.
    g.setColour (getLookAndFeel().isColourSpecified (juce::ResizableWindow::backgroundColourId)
                     ? getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId)
                     : juce::Colours::black);
    g.fillRect (getLocalBounds().expanded (1));
}

// Four tag columns of c - 0.015 and a patch column of c + 0.06 add up to 5c, the full width with
// five columns; the slots add the sixth c. At 1000 by 500 with five columns the headers are 50
// high, the tag columns 185 wide and the patch column 260, and 4 * 185 + 260 = 1000.
void PatchLibrary::resized()
{
    const int W = getWidth(), H = getHeight();
    const float n = columnCount, c = 1.0f / n;
    const int hh = juce::jmin (H, static_cast<int> (0.1f * static_cast<float> (H)));
    const int lh = juce::jmax (0, H - hh);
    const int cw = clampedInt ((c - 0.015f) * static_cast<float> (W));
    const int pw = clampedInt ((c + 0.06f) * static_cast<float> (W));
    const int qw = clampedInt (c * static_cast<float> (W));

    int x = 0, remaining = juce::jmax (0, W);
    // Places columns from left to right, so the order of the calls is the order on screen. Each
    // width is cut to what remains, so rounding cannot push a column past the right edge.
    const auto place = [&] (juce::Component& header, juce::Component* list, int width) {
        const int w = juce::jmin (remaining, width);
        header.setBounds (x, 0, w, hh);
        if (list != nullptr)
            list->setBounds (x, hh, w, lh);
        x += w;
        remaining -= w;
    };
    place (collectionHeader, tagLists[0].get(), cw);
    place (categoryHeader, tagLists[1].get(), cw);
    place (typesHeader, tagLists[2].get(), cw);
    place (timbresHeader, tagLists[3].get(), cw);
    place (patchHeader, &patchList, pw);
    // Has to follow the placing of the patch list, whose bounds it reads. An eighth of the list
    // height is taken off top and bottom, 56 pixels for a list 450 high, and the text sits at the
    // top of what is left.
    loadingNotice.setBounds (patchList.getBounds().reduced (0, lh / 8));
    if (programChangeShown)
        place (programChangeHeader, programChangeList.get(), qw);
    border.setBounds (tagLists[timbresColumn]->getBounds());

    // The buttons over the header row.
    const int y0 = static_cast<int> (0.03f * static_cast<float> (H));
    // The margin y0 is 3% of the height: at 500 it is 15, which leaves 20 of the 50 pixel header
    // for a button.
    const int bh = juce::jmax (0, hh - 2 * y0);
    const float f = (c - 0.015f) * static_cast<float> (W);
    const int t3 = static_cast<int> (f / 3.0f), t23 = static_cast<int> (2.0f * (f / 3.0f)), p = static_cast<int> (f / 12.0f);
    x = 0;
    remaining = juce::jmax (0, W);
    // Moves along the button row by one width; a null button leaves a gap. The inset is taken off
    // both sides. Each width is cut to whole pixels separately, so buttons can stand a few pixels
    // left of their column: three thirds of 185 give 3 * 61 = 183.
    const auto step = [&] (int width, juce::Component* button, int inset) {
        const int s = juce::jmin (remaining, width);
        if (button != nullptr)
            button->setBounds (x + inset, y0, juce::jmax (0, s - 2 * inset), bh);
        x += s;
        remaining -= s;
    };
    step (t3, &collectionMenuButton, p);
    step (t3, nullptr, 0);
    step (t3, &refreshButton, p);
    step (cw, nullptr, 0);
    step (t23, nullptr, 0);
    step (t3, &typesAndOrButton, p);
    step (t23, nullptr, 0);
    step (t3, &timbresAndOrButton, p);
    const float g = (c + 0.06f) * static_cast<float> (W);
    const int q = static_cast<int> (g / 20.0f);
    step (static_cast<int> (4.0f * (g / 5.0f)), nullptr, 0);
    step (static_cast<int> (g / 5.0f), &sortButton, q);
    if (programChangeShown)
    {
        // x + remaining is still the full width here, so this button is aligned to the right edge,
        // over the slots column.
        const int w = juce::jmin (remaining, static_cast<int> (g / 5.0f));
        clearSlotsButton.setBounds (x + remaining - w, y0, w, bh);
    }
}

// Hears the items of all tag lists and of the patch list. The parent tells which list an item
// belongs to; a "selected" change in the patch list matches no tag list and does nothing here.
void PatchLibrary::valueTreePropertyChanged (juce::ValueTree& item, const juce::Identifier& property)
{
    const auto parent = item.getParent();
    if (property == listids::selected)
    {
        for (size_t i = 0; i < tagLists.size(); ++i)
            if (parent == tagLists[i]->getItems())
                applyTagSelection (static_cast<Column> (i));
    }
    else if (property == listids::favourite && parent == patchList.getItems())
    {
        if (favouriteCallback)
            favouriteCallback (item[property].toString() == "1", item);
    }
    else if (property == listids::alpha && parent == patchList.getItems())
    {
        // Removing a property is also reported as a change, so an item without the property is
        // passed on as -1.
        if (alphaCallback)
            alphaCallback (item.hasProperty (property) ? static_cast<int> (item[property]) : -1, item);
    }
}

void PatchLibrary::showWhetherLoading()
{
    loadingNotice.setVisible (library->isLoading());
    // Children added after the notice lie above it, so it is brought forward each time it shows,
    // without taking the keyboard focus.
    if (loadingNotice.isVisible())
        loadingNotice.toFront (false);
}

void PatchLibrary::libraryChanged (juce::ValueTree)
{
    // The notice and onLibraryChanged are handled even during a rescan. The callback runs before
    // the lists are rebuilt, so it must not expect them to show the new entries.
    showWhetherLoading();
    if (onLibraryChanged)
        onLibraryChanged();

    // A rescan of our own rebuilds everything once it has ended.
    if (rescanning)
        return;
    rebuildKeepingView();
}

void PatchLibrary::entryAdded (juce::ValueTree)
{
    // A save of this browser lists its patch at once; one made elsewhere (another
    // instance) is listed from the message loop, once for a burst of them.
    triggerAsyncUpdate();
}

void PatchLibrary::handleAsyncUpdate()
{
    // A closed browser catches up when it opens again (catchUpWithLibrary).
    const auto* browser = getParentComponent();
    // isVisible() tells only a component's own flag, so the parent is asked as well. An update
    // skipped here is not lost: listsVersion still differs from the library's version at the next
    // catch-up.
    if (isVisible() && (browser == nullptr || browser->isVisible()))
        catchUpWithLibrary();
}

void PatchLibrary::catchUpWithLibrary()
{
    if (rescanning || library->getVersion() == listsVersion)
        return;
    rebuildKeepingView();
    if (onCaughtUp)
        onCaughtUp();
}

// The scroll position is kept as a fraction of the scrollable range, because the number of rows
// may change. With a limit of 1000, a view of 200 and a start of 400 the fraction is 400 / 800 =
// 0.5; if the limit grows to 1200, the new start is 500. When all rows fit, the range is 0 and the
// fraction stays 0 instead of dividing by zero.
void PatchLibrary::rebuildKeepingView()
{
    // A deep copy, so selection changes written to the live tree during the rebuild cannot alter
    // what is restored from it.
    const auto saved = guiState != nullptr ? guiState->createCopy() : juce::ValueTree();
    auto& bar = patchList.getVerticalScrollBar();
    const double range = bar.getMaximumRangeLimit() - bar.getCurrentRangeSize();
    const double fraction = range > 0.0 ? bar.getCurrentRangeStart() / range : 0.0;

    // The library saves itself, and drops entries whose file has gone, in the background.
    {
        // The inner block ends the batch, and with it the filling of the patch list, before the
        // new scroll range is read below.
        const ListBatch batch (*this);
        rebuildFromLibrary();
        tagLists[collectionColumn]->selectFirstRow();
        updateListboxesAfterSave (saved);
    }

    const double newRange = bar.getMaximumRangeLimit() - bar.getCurrentRangeSize();
    bar.setCurrentRangeStart (juce::jmax (0.0, std::round (fraction * newRange)));
}

// Unlike rebuildKeepingView, this puts the collection list back on its first row and restores
// neither the saved selection nor the scroll position.
void PatchLibrary::reloadLibrary()
{
    // Entries whose file has gone are dropped in the background (and the lists hear it).
    library->checkFilesInBackground();
    const ListBatch batch (*this);
    rebuildFromLibrary();
    tagLists[collectionColumn]->selectFirstRow();
}

std::vector<TransformablePopup*> PatchLibrary::getScaledPopups()
{
    // The pointers refer to members of this view and its lists; the caller does not own them and
    // must not keep them beyond the view's life.
    return { &sortPopup, &getSearchBar().optionsPopup, &getList (collectionColumn).getPopup(), &patchList.getPopup() };
}
}
