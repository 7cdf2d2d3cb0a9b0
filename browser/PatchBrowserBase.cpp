/*
 * Runs the browser's flows that do not depend on how its panes are built: saving, renaming,
 * editing metadata, loading Init and reporting failures. A save takes the form from saveForm(),
 * has the patch manager write the file, then rebuilds the lists from the library and restores
 * their rows from a copy of the GUI state taken beforehand. The panes are reached through virtual
 * methods that the derived browser supplies, so these flows work only once its own members exist.
 * Answers from alerts, the file chooser and the rename worker come later, through callbacks that
 * check a weak reference to the browser first.
 */
#include "browser/PatchBrowserBase.h"

#include "browser/lists/PatchFileEdits.h"
#include "patches/patchfile/PatchIds.h"
#include "browser/BrowserStateIds.h"

namespace tessel::upb
{
PatchBrowserBase::PatchBrowserBase (PatchManager& manager)
    : browserState (manager.getBrowserState()),
      alerts (std::make_shared<tessel::gui::AlertManager> (*this)),
      patchManager (manager),
      library (manager.library.get()),
      patchFolders (manager.directories),
      guiState (manager.guiState)
{
    // The derived browser hands guiState to its panes' constructors and dereferences it in its
    // own, so a tree must exist before this constructor ends. A manager without one gets the
    // defaults.
    if (guiState == nullptr)
        guiState = std::make_shared<juce::ValueTree> (createGuiState());

    // Another instance may have saved, edited or deleted patches since this one last read
    // the library: the lists are built from the library as it is now.
    library->takeInOthersActs();
    setOpaque (true);
    patchManager.listeners.add (this);
}

PatchBrowserBase::~PatchBrowserBase()
{
    // Unregistering comes first, so that no load failure is reported to a browser that is being
    // taken apart. The look-and-feel is a member of this object, and JUCE requires that no
    // component still points to one when it is destroyed.
    patchManager.listeners.remove (this);
    saveChooser.reset();
    setLookAndFeel (nullptr);
}

// Builds the state a browser starts with when none was kept. Each list's selection is stored as an
// array of row numbers, which leaves room for several selected rows.
juce::ValueTree PatchBrowserBase::createGuiState()
{
    const auto zeroList = [] { return juce::var (juce::Array<juce::var> { 0 }); };
    juce::ValueTree state (browserids::guiProperties);
    state.setProperty (browserids::addCollectionVisible, false, nullptr)
         .setProperty (browserids::saveMenuVisible, false, nullptr)
         .setProperty (browserids::searchBarText, juce::String(), nullptr)
         .setProperty (browserids::showProgChange, false, nullptr);
    for (const auto& key : listids::tagListStates)
        state.setProperty (key, zeroList(), nullptr);
    // The tag lists start on row 0, their first row, while the patch list starts on -1, which is
    // no row at all: no patch is preselected.
    state.setProperty (listids::patchState, juce::var (juce::Array<juce::var> { -1 }), nullptr);
    for (const auto& key : listids::editListStates)
        state.setProperty (key, zeroList(), nullptr);

    juce::ValueTree initial (browserids::saveFormState);
    initial.setProperty (ids::name, "Untitled", nullptr)
           .setProperty (ids::author, juce::String(), nullptr)
           .setProperty (ids::collection, "User", nullptr)
           .setProperty (ids::category, juce::String(), nullptr);
    // Types and timbres have ten numbered keys each, counted from 0 to 9, whereas the macro labels
    // below count from 1 to 4, so that key and caption carry the same number ("Macro 1" to "Macro
    // 4").
    for (int i = 0; i < 10; ++i)
        initial.setProperty (numberedId (ids::types.toString(), i), juce::String(), nullptr);
    for (int i = 0; i < 10; ++i)
        initial.setProperty (numberedId (ids::timbres.toString(), i), juce::String(), nullptr);
    for (int i = 1; i <= 4; ++i)
        initial.setProperty (numberedId (ids::macroLabelPrefix, i), "Macro " + juce::String (i), nullptr);
    state.appendChild (initial, nullptr);
    return state;
}

void PatchBrowserBase::warn (const juce::String& message)
{
    alerts->showAlert ("WARNING", message, {}, { "Close" });
}

juce::String PatchBrowserBase::existsInCollectionMessage (const juce::String& name, const juce::String& collection) const
{
    return "A patch with name '" + name + "' already exists in the Collection '" + collection + "'.\nPlease choose another name";
}

bool PatchBrowserBase::isSaveMenuVisible() const
{
    return static_cast<bool> ((*guiState)[browserids::saveMenuVisible]);
}

void PatchBrowserBase::showWarning (juce::String message)
{
    alerts->showAlert ("WARNING", message, {}, { "Close" });
}

void PatchBrowserBase::parentHierarchyChanged()
{
    // The alerts live over the browser's parent (the editor's container), so a flow the
    // editor starts while the browser is closed (a quick save from the header) shows its
    // question over the editor instead of inside the hidden browser. A browser on its own
    // keeps them over itself.
    auto* parent = getParentComponent();
    alerts->setParentComponent (parent != nullptr ? *parent : static_cast<juce::Component&> (*this));

    // A load that failed while no editor was open (a program change), and what the library
    // set aside (changes it could not read), are told once the editor that is being put
    // together has its size.
    if (parent != nullptr)
        juce::MessageManager::callAsync ([self = juce::WeakReference<PatchBrowserBase> (this)]
        {
            // The message loop runs this after the current call has returned. By then the browser
            // may have been deleted or taken out of its parent, and in that case the failures stay
            // with the manager until a later call shows them.
            if (self == nullptr || self->getParentComponent() == nullptr)
                return;
            self->showLoadFailures();
            self->showLibraryNotices();
        });
}

void PatchBrowserBase::showLibraryNotices()
{
    // With nothing to tell, no alert appears, so callers may call this whenever the library could
    // have something new to say.
    if (const auto notices = MDL_Manager::takeNotices(); ! notices.isEmpty())
        alerts->showAlert ("WARNING", notices.joinIntoString ("\n"), {}, { "Close" });
}

void PatchBrowserBase::visibilityChanged()
{
    // Another instance may have saved (or changed entries) while this browser was closed:
    // the shared library holds them, the lists built before do not. One in another
    // program wrote them to the library file or beside it: they are read in the
    // background, and the lists follow when they come.
    if (isVisible())
    {
        // The order matters: the library first takes in what others did, then the view catches up
        // with it. The other way round, the lists would be compared with the older contents.
        library->takeInOthersActs();
        libraryView().catchUpWithLibrary();
    }
}

// After a failed load the lists are put back on the patch that is really playing before the alert
// opens, so what the user sees behind the message agrees with its last line.
void PatchBrowserBase::patchLoadFailed (PatchManager&)
{
    showPlayingPatch();
    showLoadFailures();
}

juce::ValueTree PatchBrowserBase::playingPatchAsSelection() const
{
    const auto current = patchManager.getCurrentPatch();
    if (! current.isValid())
        return {};
    // The entry is made from the playing patch itself, not looked up in the library, so a patch
    // the library does not hold can be shown as well. Callers must test the result, which is an
    // invalid tree when there is no current patch.
    auto entry = MDL_Manager::readMetadataFromPatch (current, patchManager.getCurrentPatchPath());
    entry.setProperty (ids::selected, true, nullptr);
    return entry;
}

// Moves only the two lists that every library view has. PatchBrowser overrides this to bring the
// save form, the macro captions and the metadata display along.
void PatchBrowserBase::showPlayingPatch()
{
    if (const auto entry = playingPatchAsSelection(); entry.isValid())
    {
        libraryView().getPatchList().patchSelectionChanged (entry);
        libraryView().getList (PatchLibrary::collectionColumn).patchSelectionChanged (entry);
    }
}

void PatchBrowserBase::showLoadFailures()
{
    if (! patchManager.hasLoadFailures())
        return;
    int notKept = 0;
    // The failures are taken out of the manager here, and notKept receives the number of further
    // failures for which it kept no details. The message adds that number to its count.
    auto failures = patchManager.takeLoadFailures (&notKept);
    alerts->showAlert ("ERROR", loadFailureMessage (failures, patchManager.getCurrentPatchName(), notKept), {}, { "Close" });
}

juce::String PatchBrowserBase::loadFailureMessage (const std::vector<PatchManager::LoadFailure>& failures,
                                                   const juce::String& playingPatch, int notKept)
{
    const auto why = [] (const PatchManager::LoadFailure& failure)
    {
        if (failure.fileGone)
            return juce::String ("its file is no longer there");
        return "its file is damaged or unreadable (" + (failure.reason.isNotEmpty() ? failure.reason : juce::String ("it could not be read")) + ")";
    };

    juce::String text;
    // The detailed text with the full path is used only when there was exactly one failure in all.
    // One kept failure with notKept above 0 goes to the list form, since the others must be
    // counted too.
    if (failures.size() == 1 && notKept == 0)
    {
        const auto& failure = failures.front();
        text << "The patch '" << failure.name << "' could not be loaded: " << why (failure) << ".\n" << failure.path;
    }
    else
    {
        // The first few, and how many more: the alert has room for a few lines only, and
        // the patch that plays is said last.
        constexpr size_t listed = 3;
        text << "These patches could not be loaded:";
        for (size_t i = 0; i < failures.size() && i < listed; ++i)
            text << "\n" << failures[i].name << ": " << why (failures[i]);
        // Counts the kept failures beyond the listed ones plus those without details. With 5 kept
        // and 2 not kept, 3 are listed and the line says 5 + 2 - 3 = 4 more. With 2 kept and none
        // dropped the result is 0 and the line is left out.
        if (const auto more = static_cast<int> (failures.size()) + notKept - static_cast<int> (std::min (failures.size(), listed)); more > 0)
            text << "\nand " << more << " more.";
    }
    if (playingPatch.isNotEmpty())
        text << "\nThe patch playing is '" << playingPatch << "'.";
    return text;
}

//==============================================================================
bool PatchBrowserBase::loadInitPatch()
{
    const juce::File file (patchManager.getInitPatchFile());
    // Checked before anything is reset: when the Init patch is missing, the save form and the
    // lists stay as the user left them.
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
    {
        warn ("Could not find Init patch in the factory directory. Please make sure your chosen factory directory "
              "includes the Init patch. If you are unsure, please contact support.");
        return false;
    }

    resetSaveFormForInit();
    auto form = saveForm();
    form.removeProperty (ids::alpha, nullptr);
    form.setProperty (ids::favourite, "0", nullptr);
    for (auto column : { PatchLibrary::collectionColumn, PatchLibrary::categoryColumn, PatchLibrary::typesColumn,
                         PatchLibrary::timbresColumn })
        libraryView().getList (column).selectFirstRow();
    // Selecting comes last, after the form and the four tag columns have been reset. Done earlier,
    // whatever the selection fills in would be wiped by the reset.
    library->setSelected (file.getFullPathName(), true);
    return true;
}

void PatchBrowserBase::setPatchFavState (bool favourite, juce::ValueTree entry)
{
    editPatchMetadata (entry, [favourite] (juce::ValueTree& metadata) { metadata.setProperty (ids::favourite, favourite, nullptr); });
}

void PatchBrowserBase::setPatchAlphaState (int alpha, juce::ValueTree entry)
{
    editPatchMetadata (entry, [alpha] (juce::ValueTree& metadata) {
        // A negative value stands for no alpha and removes the property, so 0 remains an ordinary
        // value that is stored: 0 writes "alpha" as 0, while -1 leaves the entry without it.
        if (alpha >= 0)
            metadata.setProperty (ids::alpha, alpha, nullptr);
        else
            metadata.removeProperty (ids::alpha, nullptr);
    });
}

// Applies one edit to every place that holds the patch's metadata: the file, the library entry,
// the save form, the list row and the playing patch. The function may therefore run up to five
// times on different trees, so it must depend only on the tree it is given and must not count or
// toggle.
void PatchBrowserBase::editPatchMetadata (juce::ValueTree entry, std::function<void (juce::ValueTree&)> edit)
{
    const auto path = entry[ids::path].toString();
    // The file goes first. If it cannot be edited, the method returns before touching a tree in
    // memory, so the lists do not show a value that the file lacks. A missing file ends the edit
    // without a message.
    switch (editPatchFileMetadata (*library, path, edit))
    {
        case PatchFileEdit::noFile:
            return;
        case PatchFileEdit::unreadable:
            alerts->showAlert ("ERROR", "Could not load patch file. Please contact support.", {}, { "Close" });
            return;
        case PatchFileEdit::writeFailed:
            alerts->showAlert ("ERROR", "Could not write the patch file. The patch was left as it was.", {}, { "Close" });
            return;
        case PatchFileEdit::done:
            break;
    }

    // The filter stages share the library's entries, so one edit reaches every list.
    if (auto libraryEntry = library->findEntryByPath (path); libraryEntry.isValid())
    {
        const MDL_Manager::LocalEdit ownEdit (*library);
        edit (libraryEntry);
    }

    // The save form only when it shows this patch.
    auto form = saveForm();
    // The match is by name and collection, not by path. A form in which the user has already typed
    // another name counts as a different patch and keeps its own values.
    if (form.isValid() && form[ids::name] == entry[ids::name] && form[ids::collection] == entry[ids::collection])
        edit (form);

    if (auto item = libraryView().getPatchList().findItemByPath (path); item.isValid())
        edit (item);

    // playingPatchAsSelection() builds its entry from this tree, so without the edit here the
    // panes would go back to the old value the next time the playing patch is shown.
    if (path == patchManager.getCurrentPatchPath())
        if (auto metadata = patchManager.getCurrentPatch().getChildWithName (ids::metadata); metadata.isValid())
            edit (metadata);

    library->saveLibraryInBackground();
}

// Must be called from the derived constructor, not from this class's own: libraryView() is
// virtual, and the view it returns is a member of the derived browser. PatchBrowser does so in
// wireCallbacks().
void PatchBrowserBase::connectLibraryView()
{
    auto& view = libraryView();
    view.favouriteCallback = [this] (bool favourite, juce::ValueTree entry) { setPatchFavState (favourite, entry); };
    view.alphaCallback = [this] (int alpha, juce::ValueTree entry) { setPatchAlphaState (alpha, entry); };
    view.onCollectionRename = [this] (juce::String newName, juce::String oldName) { renameCollection (newName, oldName); };
    view.onPatchRename = [this] (juce::String newPath, juce::String oldPath) { renamePatch (newPath, oldPath); };
    view.onRefreshRequest = [this] { libraryView().refreshFromPatchFiles(); };
}

//==============================================================================
void PatchBrowserBase::rebuildListsAndRestore (const juce::ValueTree& savedGuiState)
{
    auto& view = libraryView();
    const PatchLibrary::ListBatch batch (view);
    view.rebuildFromLibrary();
    view.getList (PatchLibrary::collectionColumn).selectFirstRow();
    view.updateListboxesAfterSave (savedGuiState);
}

// Saves what the form holds at this moment into the folder. The result says whether the manager
// wrote the patch; whether the library changed is judged separately, by comparing its version
// before and after. With an unchanged version the lists and the library file are left alone,
// whatever the result.
bool PatchBrowserBase::savePatchToFile (const juce::String& folderPath, bool overwrite)
{
    const auto saved = guiState->createCopy();
    const auto versionBefore = library->getVersion();
    const bool written = patchManager.savePatch (saveForm(), folderPath, overwrite);
    afterSaveHook();

    // A save the library did not take (a full library, a failed write) changed no entry:
    // nothing to write or to list again.
    if (library->getVersion() == versionBefore)
        return written;

    // The library file is written, and the entries whose file has gone are dropped, in
    // the background: a full library costs the musician no wait.
    library->saveLibraryInBackground();
    library->checkFilesInBackground();
    rebuildListsAndRestore (saved);
    return written;
}

// Overwrites the current patch's own file, but only after three checks: the file still exists, no
// other patch has the form's identity, and the form's name is still the current one. Without a
// file to overwrite, it turns into Save As.
void PatchBrowserBase::doQuickSave()
{
    const auto currentPath = patchManager.getCurrentPatchPath();
    if (currentPath.isEmpty() || ! juce::File (currentPath).existsAsFile())
    {
        doSaveAs();
        return;
    }

    const auto form = saveForm().createCopy();
    // An entry found at the current path is the patch itself and may be overwritten. Only one at a
    // different path is a clash.
    if (const auto existing = library->findEntry (form); existing.isValid() && existing[ids::path].toString() != currentPath)
    {
        warn (existsInCollectionMessage (form[ids::name].toString(), form[ids::collection].toString()));
        return;
    }

    const auto currentName = patchManager.getCurrentPatchName();
    const auto formName = form[ids::name].toString();
    if (currentName != formName)
    {
        warn ("Could not overwrite file.\nThe current patch '" + currentName + "' does not match '"
              + (formName.isEmpty() ? juce::String (" ") : formName) + "'" + "\nIf you want to create a new patch, press Save without the "
              + modifierKeyName + " key.");
        return;
    }

    const auto folder = juce::File (currentPath).getParentDirectory().getFullPathName();
    auto confirmation = browserState->getOrCreateChildWithName (ids::qsConfirmationState, nullptr);
    // The question is asked unless the stored flag is false. A browser state that has no flag yet
    // therefore asks.
    if (! confirmation.hasProperty (ids::state) || static_cast<bool> (confirmation[ids::state]))
    {
        juce::WeakReference<PatchBrowserBase> self (this);
        // The folder is fixed when the alert opens, while the form is read again when the answer
        // comes. The captured confirmation tree is a handle to the same data as the browser
        // state's child, so setting it in the callback changes the stored flag; that call is also
        // why the lambda is mutable.
        alerts->showAlert ("WARNING",
                           "This action will overwrite the currently selected patch. Do you want to continue?\nSelect OK & "
                           "Hide to not show this message again when this plugin is reopened.",
                           [self, folder, confirmation] (tessel::gui::AlertWithButtons*, juce::TextButton* button) mutable {
                               // A null button means the alert ended without a choice, and is
                               // treated like Cancel.
                               if (self == nullptr || button == nullptr || button->getName() == "Cancel")
                                   return;
                               if (button->getName() == "OK & Hide")
                                   confirmation.setProperty (ids::state, false, nullptr);
                               self->savePatchToFile (folder, true);
                           },
                           { "OK", "OK & Hide", "Cancel" });
        return;
    }
    savePatchToFile (folder, true);
}

// Checks the location, then the name, then the library, and opens the file dialog only when all
// three pass. The result goes to saveAsChosenFile(), which checks again, because the user can
// change both folder and name in the dialog.
void PatchBrowserBase::doSaveAs()
{
    const auto location = saveLocation();

    // The default user folder is made when it is missing (a fresh install has none yet);
    // a folder the user chose is never made, so a drive that is not mounted stays refused.
    if (juce::File::isAbsolutePath (location))
        if (const auto made = patchManager.createUserPatchFolderIfMissing (juce::File (location)); made.failed())
        {
            warn (made.getErrorMessage() + ".");
            return;
        }

    if (location.isEmpty() || ! juce::File::isAbsolutePath (location) || ! juce::File (location).exists())
    {
        warn ("Invalid save location!");
        return;
    }

    const auto form = saveForm().createCopy();
    const auto name = form[ids::name].toString();
    if (! MDL_Manager::isValidFileName (name))
    {
        warn (invalidPatchNameWarning);
        return;
    }

    if (const auto existing = library->findEntry (form); existing.isValid())
    {
        // Both cases refuse, with different advice: a patch elsewhere needs another name, while
        // the current patch itself can be overwritten by Quick Save.
        if (existing[ids::path].toString() != patchManager.getCurrentPatchPath())
            warn (existsInCollectionMessage (name, form[ids::collection].toString()));
        else
            warn ("This patch already exists. To overwrite a patch, please " + modifierKeyName
                  + "-click on the save button/icon to Quick Save");
        return;
    }

    // The dialog proposes the patch's whole file name. It is not asked to warn before
    // overwriting: a name typed without ".xml" would pass its check, and its question names
    // no patch. The browser asks instead, whatever the dialog (saveAsChosenFile).
    const auto proposal = name.isEmpty() ? juce::File (location) : MDL_Manager::getPatchFileFor (juce::File (location), name);
    // The chooser is kept in a member because JUCE needs the object to stay alive while its
    // asynchronous dialog is open; a local one would be destroyed when this method returns.
    saveChooser = makeFileChooser ("Save Patch", proposal, "*.xml");
    juce::WeakReference<PatchBrowserBase> self (this);
    saveChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                              [self] (const juce::FileChooser& chooser) {
                                  if (self != nullptr)
                                      self->saveAsChosenFile (chooser.getResult());
                              });
}

bool PatchBrowserBase::isInsidePatchFolders (const juce::File& folder) const
{
    for (const auto& patchFolder : patchFolders)
        if (folder == patchFolder || folder.isAChildOf (patchFolder))
            return true;
    return false;
}

juce::String PatchBrowserBase::patchNameFromChosenFile (const juce::File& chosen)
{
    // Only the patch file extension is taken off: the rest is the name, dots and all
    // ("Brass 2.5" typed or "Brass 2.5.xml" kept is the patch "Brass 2.5").
    const auto fileName = chosen.getFileName();
    const auto extension = "." + patchFileExtension;
    // One extension is removed, in upper or lower case: "Lead.XML" gives "Lead", and
    // "Lead.xml.xml" gives "Lead.xml".
    return fileName.endsWithIgnoreCase (extension) ? fileName.dropLastCharacters (extension.length()) : fileName;
}

// Names the patch in the way as well as it can: from the library entry, or else from the metadata
// in the file itself. A file that gives neither is named by its file name only.
juce::String PatchBrowserBase::replaceQuestion (const juce::File& target) const
{
    auto metadata = library->findEntryByPath (target.getFullPathName());
    if (! metadata.isValid())
        if (const auto xml = library->readPatchFile (target))
            metadata = juce::ValueTree::fromXml (*xml).getChildWithName (ids::metadata);

    const auto where = target.getParentDirectory().getFullPathName();
    if (! metadata.isValid())
        return "A file named '" + target.getFileName() + "' is already in " + where + ".\nDo you want to replace it?";
    return "The patch '" + metadata[ids::name].toString() + "' of the Collection '" + metadata[ids::collection].toString()
           + "' is already saved as '" + target.getFileName() + "' in " + where + ".\nDo you want to replace it?";
}

void PatchBrowserBase::saveAsChosenFile (const juce::File& chosen)
{
    // JUCE returns an empty file when the dialog is cancelled, so nothing has been changed at this
    // point.
    if (chosen.getFullPathName().isEmpty())
        return;

    const auto folder = chosen.getParentDirectory();
    if (folder.getFullPathName() != saveLocation())
        setSaveLocation (folder.getFullPathName());

    auto form = saveForm();
    const auto baseName = patchNameFromChosenFile (chosen);
    // saveForm() returns a handle to the live form, so the chosen name also appears in the dialog.
    // It has to be there before the lookup and the save below, since both take the name from the
    // form.
    if (form[ids::name].toString() != baseName)
        form.setProperty (ids::name, baseName, nullptr);
    if (baseName.isEmpty())
        return;

    // The chosen name is checked again: the chooser accepts any name.
    if (! MDL_Manager::isValidFileName (baseName))
    {
        warn (invalidPatchNameWarning);
        return;
    }
    const auto target = MDL_Manager::getPatchFileFor (folder, baseName);
    // An entry whose file is the target itself is let through, because the question about
    // replacing deals with it. One stored elsewhere would leave two patches with the same
    // identity.
    if (const auto existing = library->findEntry (form); existing.isValid() && juce::File (existing[ids::path].toString()) != target)
    {
        warn (existsInCollectionMessage (baseName, form[ids::collection].toString()));
        return;
    }

    // A file in the way is replaced only when the user says so, knowing which patch it is.
    if (! target.exists())
    {
        saveAsNewPatch (folder);
        return;
    }
    juce::WeakReference<PatchBrowserBase> self (this);
    alerts->showAlert ("WARNING", replaceQuestion (target),
                       [self, folder] (tessel::gui::AlertWithButtons*, juce::TextButton* button) {
                           if (self != nullptr && button != nullptr && button->getName() == "Replace")
                               self->saveAsNewPatch (folder);
                       },
                       { "Replace", "Cancel" });
}

void PatchBrowserBase::saveAsNewPatch (const juce::File& folder)
{
    // A new patch: the file in the way (if any) goes to the trash once the new one is written.
    savePatchToFile (folder.getFullPathName(), false);
    // The save dialog closes before the question about the folder is put, so it is gone whichever
    // answer is given.
    hideSaveMenu();

    if (isInsidePatchFolders (folder))
        return;

    juce::WeakReference<PatchBrowserBase> self (this);
    alerts->showAlert ("WARNING",
                       "Could not find the directory for your newly saved patch. Would you like to add this directory "
                       "now?\n This process will rescan all patches.",
                       [self, folder] (tessel::gui::AlertWithButtons*, juce::TextButton* button) {
                           if (self == nullptr || button == nullptr || button->getName() != "Yes")
                               return;
                           // The folder is added before the rescan, so that the rescan covers it
                           // and finds the new patch.
                           self->addPatchFolder (folder);
                           self->libraryView().refreshFromPatchFiles();
                           self->hideSaveMenu();
                       },
                       { "Yes", "No" });
}

//==============================================================================
void PatchBrowserBase::renamePatch (const juce::String& newPath, const juce::String& oldPath)
{
    const auto saved = guiState->createCopy();
    // An old path unknown to the library ends the rename before any file is touched, and without a
    // message.
    if (! library->findEntryByPath (oldPath).isValid())
        return;

    if (const auto warning = renamePatchFile (patchManager, newPath, oldPath); warning.isNotEmpty())
    {
        warn (warning);
        return;
    }

    // The new entry is looked up under the file name that getPatchFileFor() makes, which may
    // differ from the path asked for. The tree handle stays valid through the reload below, and
    // newPath serves as the fallback when no entry was found.
    const auto written = library->findEntryByPath (MDL_Manager::getPatchFileFor (juce::File (newPath).getParentDirectory(),
                                                                                  juce::File (newPath).getFileNameWithoutExtension())
                                                       .getFullPathName());
    libraryView().reloadLibrary();
    libraryView().updateListboxesAfterSave (saved);
    library->setSelected (written.isValid() ? written[ids::path].toString() : newPath, true);
}

// Works in two stages: a worker rewrites the collection in each file, then the finishing callback
// brings the library and the lists into line. Both share the Job, which the worker fills and the
// callback reads afterwards.
void PatchBrowserBase::renameCollection (const juce::String& newName, const juce::String& oldName)
{
    // The worker gets the files to rewrite; it never touches the library's trees.
    struct Job
    {
        juce::StringArray paths, done;
        juce::String newName;
        bool failed = false;
    };
    auto job = std::make_shared<Job>();
    job->newName = newName;
    for (const auto& entry : library->getLibraryTree())
        if (entry[ids::collection].toString() == oldName)
            job->paths.add (entry[ids::path].toString());

    auto saved = guiState->createCopy();
    const MDL_Manager* lib = library;
    juce::WeakReference<PatchBrowserBase> self (this);
    alerts->showAlertWithThread (
        "RENAMING...",
        [job, lib] (tessel::gui::AlertWithThread* alert) {
            for (int i = 0; i < job->paths.size(); ++i)
            {
                // Stopping early keeps what was done so far: those paths are in done and get the
                // new collection in the library, while the remaining patches stay under the old
                // one.
                if (alert->threadShouldExit())
                    break;
                const auto result = editPatchFileMetadata (*lib, job->paths[i], [&job] (juce::ValueTree& metadata) {
                    metadata.setProperty (ids::collection, job->newName, nullptr);
                });
                if (result == PatchFileEdit::done)
                    job->done.add (job->paths[i]);
                else
                    job->failed = true;
                // The cast comes before the division, so this is a fraction: after the second of 8
                // files it is 0.25.
                alert->progress = static_cast<double> (i + 1) / job->paths.size();
            }
        },
        [self, job, saved]() mutable {
            if (self == nullptr)
                return;
            auto* lib = self->library;
            {
                const MDL_Manager::LocalEdit ownEdit (*lib);
                // Only files that were really rewritten are followed, and each entry is looked up
                // again by path, as the library may have changed while the worker ran.
                for (const auto& path : job->done)
                    if (auto entry = lib->findEntryByPath (path); entry.isValid())
                        entry.setProperty (ids::collection, job->newName, nullptr);
            }
            lib->saveLibraryInBackground();
            lib->checkFilesInBackground();

            auto& view = self->libraryView();
            const PatchLibrary::ListBatch batch (view);
            view.rebuildFromLibrary();
            view.getList (PatchLibrary::collectionColumn).selectFirstRow();
            self->refreshSaveMenuLists();
            const int row = view.getList (PatchLibrary::collectionColumn).getItems().indexOf (
                view.getList (PatchLibrary::collectionColumn).findItem (job->newName));
            // The copy still holds the row chosen before the rename. The renamed collection may
            // now stand on another row, so its present row replaces the old one before the
            // selection is restored.
            saved.setProperty (listids::collectionState, juce::var (juce::Array<juce::var> { row }), nullptr);
            view.updateListboxesAfterSave (saved);
            view.getPatchList().scrollToCurrentPatch();
            if (job->failed)
                self->warn ("Some patches could not be moved to the collection '" + job->newName + "'.");
        });
}

void PatchBrowserBase::showImportAlert (int imported, int invalid, int duplicates)
{
    // The title depends on the imported count alone. With 12 imported and 1 invalid it reads
    // "SUCCESS", and the text gives both other counts, including "0 duplicate patches found."
    const auto title = imported <= 0 ? juce::String ("WARNING") : juce::String ("SUCCESS");
    auto text = imported <= 0 ? juce::String ("No valid patches found.\n") : "Imported " + juce::String (imported) + " patches.\n";
    if (invalid > 0 || duplicates > 0)
        text += juce::String (invalid) + " invalid patches found.\n" + juce::String (duplicates)
                + " duplicate patches found.\nInvalid and Duplicate patches have not been imported.";

    juce::WeakReference<PatchBrowserBase> self (this);
    alerts->showAlert (title, text,
                       [self] (tessel::gui::AlertWithButtons*, juce::TextButton*) {
                           // The lists are refreshed from the patch files when the alert closes,
                           // however it was closed, and also when nothing was imported.
                           if (self != nullptr)
                               self->libraryView().refreshFromPatchFiles();
                       },
                       { "Close" });
}

//==============================================================================
void PatchBrowserBase::setBrowserFont (juce::AffineTransform newTransform)
{
    // The transform is remembered because setFontScale() has to apply it again.
    transform = newTransform;
    // The view may have no program change list, hence the test for null.
    if (auto* slots = libraryView().getProgramChangeList())
        slots->setBrowserTransform (transform);
    for (auto* popup : scaledPopups())
        popup->setBaseTextHeight (transform);
}

void PatchBrowserBase::setFontScale (float scale)
{
    // The scale is set first because the fonts come from the look-and-feel: the steps after it
    // would otherwise pick up the old size. The stored transform is applied last, so that the
    // popups' text height is set again after the lists have been refreshed.
    lookAndFeel.fontScale = scale;
    GUI_Base::propagateLookAndFeel (*this, &lookAndFeel);
    applyFontScale();
    libraryView().refreshLists();
    setBrowserFont (transform);
    for (auto* child : getChildren())
        child->repaint();
    repaint();
}
}
