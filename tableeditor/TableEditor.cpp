/*
 * Shows one of four table pages, two for oscillators and two for LFOs, under a shared header that
 * loads, saves, copies and reverts tables. Pages, page buttons, copy images and the context's
 * tables share one index, and showEditorComponent sets the page and table the header acts on. Two
 * juce::Values hold whether the browser and the save menu are open: the buttons write them,
 * valueChanged shows or hides the panels, and componentVisibilityChanged feeds the result back and
 * drives the overlay and the shield. Loading, copying and patch changes clear the frame editors
 * before the table contents are replaced.
 */
#include "tableeditor/TableEditor.h"

#include "engine/tables/TableSet.h"
#include "gui/alerts/AlertComponents.h"
#include "gui/skin/ArchiveImageSource.h"
#include "patches/manager/Zen_PatchManager.h"
#include "model/tree/Zen_ValueTreeState.h"
#include "engine/tables/TableIdentifiers.h"
#include "tableeditor/files/TableFiles.h"
#include "platform/Folders.h"

using namespace tessel::tables;

namespace
{
juce::Image tableSkin (const juce::String& name)
{
    return tessel::ArchiveImageSource::shared().getImage ("Wavetable-3D/" + name);
}

const char* const pageButtonImages[] = { "button-page-selection-osc1.png", "button-page-selection-osc2.png",
                                         "button-page-selection-lfo1.png", "button-page-selection-lfo2.png" };
// In page order, but each image names the page copied from: entry 0, for the first oscillator,
// says osc2. The pairing must agree with the partner array in copyPartnerInto.
const char* const copyButtonImages[] = { "button-get-osc2.png", "button-get-osc1.png", "button-get-lfo2.png",
                                         "button-get-lfo1.png" };
}

namespace tessel::tables
{
WavetablePanel_LF::WavetablePanel_LF()
    : positionBar (tableSkin ("screen/wavetable-position-bar.png")),
      pointerStrip (tableSkin ("screen/position-pointer-fluid-blue.png"))
{
    setColour (juce::TextButton::textColourOnId, juce::Colour (0xff48f0ef));
    setColour (juce::TextButton::textColourOffId, juce::Colour (0xfff8ee9b));
    setColour (juce::Label::backgroundColourId, juce::Colour (0x00ffffff));
    setColour (juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
}

void WavetablePanel_LF::drawLinearSlider (juce::Graphics& g, int x, int, int width, int, float, float, float,
                                          juce::Slider::SliderStyle style, juce::Slider& slider)
{
    if (style != juce::Slider::LinearHorizontal)
        return;
    // The bar reaches 7 pixels past the slider's track on either side, hence x - 7 and a width of
    // 14 more.
    if (positionBar.isValid())
        g.drawImage (positionBar, x - 7, 0, width + 14, positionBar.getHeight(), 0, 0, positionBar.getWidth(),
                     positionBar.getHeight());
    if (pointerStrip.isValid())
    {
        // The strip holds 256 frames stacked from top to bottom, one for each pointer position.
        const int frameHeight = pointerStrip.getHeight() / 256;
        // Scaling by 255 keeps the index within 0 to 255. A slider half way along gives 127.5, cut
        // to 127, so the part drawn starts 127 frame heights down; the far end gives 255, the last
        // frame.
        const int frame = (int) (slider.valueToProportionOfLength (slider.getValue()) * 255);
        g.drawImage (pointerStrip, 0, 15, pointerStrip.getWidth(), frameHeight, 0, frame * frameHeight,
                     pointerStrip.getWidth(), frameHeight);
    }
}

juce::Font WavetablePanel_LF::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return juce::Font (0.4f * (float) buttonHeight);
}

void WavetablePanel_LF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (getTextButtonFont (button, button.getHeight()));
    auto colour = button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                             : juce::TextButton::textColourOffId);
    const bool enabled = button.isEnabled() && (button.getParentComponent() == nullptr || button.getParentComponent()->isEnabled());
    g.setColour (colour.withMultipliedAlpha (enabled ? 1.0f : 0.5f));
    g.drawFittedText (button.getButtonText(), button.getLocalBounds().reduced (2), juce::Justification::centred, 1);
}
}

TableEditor::TableEditor (tessel::InstrumentContext& contextToUse)
    : context (contextToUse),
      parameters (contextToUse.parameters),
      wavetableBackground (tableSkin ("backgrounds/waveform-editor-background-vco-overtones-removed-cropped.jpg")),
      lfoBackground (tableSkin ("backgrounds/waveform-editor-background-lfo-cropped.jpg")),
      overlay (std::make_unique<tessel::gui::TranslucentOverlay>())
{
    // Points at one of the two image members and owns nothing; showEditorComponent switches it.
    currentBackground = &wavetableBackground;
    for (int i = 0; i < pageCount; ++i)
        pageButtons[(size_t) i] = std::make_unique<Zen_GUI_Helpers::Zen_Button_Non_CC> (
            juce::String ("Wavetable-3D/buttons/") + pageButtonImages[i]);
    for (int i = 0; i < 2; ++i)
    {
        oscPages[(size_t) i] = std::make_unique<WavetableComponent> (parameters);
        lfoPages[(size_t) i] = std::make_unique<LFOTableComponent> (parameters);
    }
    // Plain pointers in table index order, oscillators at 0 and 1 and LFOs at 2 and 3; oscPages
    // and lfoPages keep the ownership. Other code here relies on this order, for instance i < 2 to
    // tell an oscillator page.
    pages = { oscPages[0].get(), oscPages[1].get(), lfoPages[0].get(), lfoPages[1].get() };
    for (int i = 0; i < pageCount; ++i)
        copyImages[(size_t) i] = tableSkin (juce::String ("buttons/") + copyButtonImages[i]);

    setName ("TableEditor");
    setLookAndFeel (&lookAndFeel);
    // Setting the size calls resized at once, which dereferences the overlay, the page buttons and
    // the pages, so all of them must exist before this line.
    setSize (designWidth, designHeight);

    for (int i = 0; i < pageCount; ++i)
    {
        auto* page = pages[(size_t) i];
        page->setBounds (0, 120, designWidth, designHeight - 120);
        if (i == 0)
            addAndMakeVisible (page);
        else
            addChildComponent (page);
    }
    for (int lfo = 0; lfo < 2; ++lfo)
        lfoPages[(size_t) lfo]->setPositionSource ([this, lfo]
        {
            return context.display.latest().lfoTablePosition[(size_t) lfo];
        });
    for (int i = 0; i < pageCount; ++i)
        pages[(size_t) i]->setTable (context.tables != nullptr ? context.tables->getTable (i) : nullptr);

    for (int i = 0; i < pageCount; ++i)
    {
        auto& button = *pageButtons[(size_t) i];
        // The button does not toggle itself. The handler does it, so a click on the button of the
        // page already shown leaves it lit, and lighting one button puts out the other three.
        button.setClickingTogglesState (false);
        button.onClick = [this, i]
        {
            if (pages[(size_t) i]->isVisible())
                return;
            pageButtons[(size_t) i]->setToggleState (! pageButtons[(size_t) i]->getToggleState(), juce::dontSendNotification);
            showEditorComponent (pages[(size_t) i]);
            for (int other = 0; other < pageCount; ++other)
                if (other != i)
                    pageButtons[(size_t) other]->setToggleState (false, juce::dontSendNotification);
        };
        addAndMakeVisible (button);
    }
    // showEditorComponent does not touch the page buttons, so the first one is lit by hand.
    pageButtons[0]->setToggleState (true, juce::dontSendNotification);

    context.patchManager.listeners.add (this);
    showEditorComponent (pages[0]);
    initHeader();
    resized();
}

// The patch manager belongs to the context, not to the editor, and would go on calling a destroyed
// listener if this were left out. The look and feel is detached as well, because JUCE requires
// that none is destroyed while a component still uses it.
TableEditor::~TableEditor()
{
    context.patchManager.listeners.remove (this);
    browser.removeComponentListener (this);
    saveMenu.removeComponentListener (this);
    browserVisible.removeListener (this);
    saveMenuVisible.removeListener (this);
    setLookAndFeel (nullptr);
}

void TableEditor::initHeader()
{
    overlay->opacity = 0.7f;
    overlay->cornerSize = 0.0f;
    addChildComponent (*overlay);
    // The stacking order matters from here on. The pages were added before the page buttons, so
    // directly behind the first button means above all pages. The shield goes into the same gap
    // next and so ends up above the overlay.
    overlay->toBehind (pageButtons[0].get());
    addAndMakeVisible (closingClickShield);
    closingClickShield.toBehind (pageButtons[0].get());

    revertButton.onClick = [this] { revert(); };
    addAndMakeVisible (revertButton);
    addAndMakeVisible (copyButton);
    // These two go beneath the overlay, so an open panel covers them along with the pages. The
    // page buttons, the name area and the save button stay above it and can still be clicked.
    revertButton.toBehind (overlay.get());
    copyButton.toBehind (overlay.get());

    nameLabel.setFont (juce::Font (40.0f));
    nameLabel.setColour (juce::Label::textColourId, juce::Colour (0xff48f0ef));
    nameLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (nameLabel);
    nameArea.setClickingTogglesState (true);
    nameArea.onClick = [this] { browserVisible = nameArea.getToggleState(); };
    addAndMakeVisible (nameArea);

    addChildComponent (browser);
    saveButton.setClickingTogglesState (true);
    saveButton.onClick = [this] { saveMenuVisible = saveButton.getToggleState(); };
    addAndMakeVisible (saveButton);

    addChildComponent (saveMenu);
    tessel::upb::GUI_Base::propagateLookAndFeel (saveMenu, &browser.getTableLookAndFeel());

    saveMenu.saveButton.onClick = [this] { saveTableAs(); };
    // Cancel clicks the save button instead of hiding the menu directly: the click toggles that
    // button off, and its handler then clears saveMenuVisible. The browser's close button does the
    // same through nameArea.
    saveMenu.cancelButton.onClick = [this] { saveButton.triggerClick(); };
    browser.onSelectionChanged = [this] { loadTableFile (juce::File (browser.getSelectedPath())); };
    browser.initButton.onClick = [this] { loadInitTable(); };
    browser.closeButton.onClick = [this] { nameArea.triggerClick(); };

    browser.addComponentListener (this);
    saveMenu.addComponentListener (this);
    browserVisible.addListener (this);
    saveMenuVisible.addListener (this);
    browserVisible = false;
    saveMenuVisible = false;
}

// Hides the other pages and moves everything that depends on the page in one go: table, index,
// background, name, browser kind and copy button. Saving, loading and reverting act on
// currentTable and currentPage, so these must change together. A null table set leaves
// currentTable null, which the save and load methods test for.
void TableEditor::showEditorComponent (juce::Component* page)
{
    for (int i = 0; i < pageCount; ++i)
    {
        auto* p = pages[(size_t) i];
        if (p != page)
        {
            p->setVisible (false);
            continue;
        }
        p->setVisible (true);
        currentTable = context.tables != nullptr ? context.tables->getTable (i) : nullptr;
        browser.setTableKind (currentTable != nullptr && currentTable->getTableType() == 1);
        currentPage = p;
        currentPageIndex = i;
        currentBackground = i < 2 ? &wavetableBackground : &lfoBackground;
        setCurrentName (getTableName (currentTable));
        browser.selectByName (currentName);
        copyButton.setFilmStripImage (copyImages[(size_t) i]);
        // The handler is replaced on each switch and holds its own index, so the copy goes into
        // the page shown.
        copyButton.onClick = [this, i] { copyPartnerInto (i); };
        repaint();
    }
}

void TableEditor::copyPartnerInto (int index)
{
    if (context.tables == nullptr)
        return;
    // Oscillators swap with each other, and so do LFOs: index 2 takes from table 3, and index 3
    // from table 2.
    static constexpr int partner[] = { 1, 0, 3, 2 };
    auto* target = context.tables->getTable (index);
    auto* source = context.tables->getTable (partner[index]);
    // The page lets go of the key sources the copy replaces before they go.
    pages[(size_t) index]->clearFrameEditors();
    target->setState (source->getState());
    pages[(size_t) index]->setTable (target);
    // The header shows the name of the visible page's table only. The name is read again because
    // the copied state can bring its own.
    if (index == currentPageIndex)
        setCurrentName (getTableName (target));
}

void TableEditor::revert()
{
    if (auto* page = dynamic_cast<TableComponentBase*> (currentPage))
        page->revert();
    setCurrentName (getTableName (currentTable));
}

void TableEditor::setCurrentName (const juce::String& name)
{
    currentName = name;
    nameLabel.setText (name, juce::dontSendNotification);
}

void TableEditor::warn (const juce::String& message)
{
    alerts.showAlert ("WARNING", message, {}, { "Close" });
}

// Asks for a file and returns at once; the writing happens in the callback. Name, notes and table
// are taken before the dialog opens, so switching pages meanwhile does not change which table is
// saved.
void TableEditor::saveTableAs()
{
    if (currentTable == nullptr)
        return;
    const auto name = saveMenu.getName(), notes = saveMenu.getNotes();
    const auto extension = currentTable->getFileExtension();
    auto folder = userTableSaveFolder();
    tessel::platform::createFolderIfMissing (folder);   // the chooser starts in it

    // The chooser is a member because it must outlive this method: destroying it would dismiss the
    // dialog. A new save replaces the previous one.
    chooser = std::make_unique<juce::FileChooser> ("Save Wavetable", proposedTableFile (folder, name, extension),
                                                   "*" + extension, true);
    auto* table = currentTable;
    // The editor may be deleted while the dialog is open, so the callback holds a SafePointer and
    // does nothing once that is null.
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          [safe = juce::Component::SafePointer<TableEditor> (this), table, name, notes] (const juce::FileChooser& fc)
                          {
                              if (safe != nullptr)
                                  safe->writeTableFile (table, fc.getResult(), name, notes);
                          });
}

bool TableEditor::writeTableFile (TableBase* table, const juce::File& file, const juce::String& name, const juce::String& notes)
{
    // A cancelled dialog yields an empty file, so this returns quietly, without a warning.
    if (table == nullptr || file.getFullPathName().isEmpty())
        return false;

    // The table takes the name only once the file is safely written.
    auto state = table->getState();
    state.setProperty (tessel::TableIDs::name, name, nullptr);
    state.setProperty (tessel::TableIDs::category, "User", nullptr);
    state.setProperty (tessel::TableIDs::notes, notes, nullptr);
    // The qualified name is needed: plain writeTableFile would find this method, which hides the
    // free function. On failure the save menu stays open with its text, and the table keeps its
    // old name.
    if (! tessel::tables::writeTableFile (state, file))
    {
        warn ("Could not save the table to " + file.getFullPathName().quoted()
              + ".\nPlease check that the folder exists and can be written to.");
        return false;
    }

    setTableInfo (table, name, "User", notes);
    table->updateStateTree();
    // The notification runs the button's onClick, which clears saveMenuVisible. The next line
    // covers a button that was already off, for which no notification is sent.
    saveButton.setToggleState (false, juce::sendNotificationSync);
    saveMenuVisible = false;
    browser.getCurrentList().refresh();
    browser.setTableKind (table->getTableType() == 1);
    setCurrentName (name);
    return true;
}

bool TableEditor::loadTableFile (const juce::File& file)
{
    // An empty path or a folder is no table file, so it is passed over without a warning.
    if (currentTable == nullptr || file.getFullPathName().isEmpty() || file.isDirectory())
        return false;

    // The expected type is that of the table on the visible page. A refused file comes back as an
    // invalid tree with the text to show, and the table is left as it was.
    const auto read = readTableFile (file, currentTable->getTableType());
    if (! read.tree.isValid())
    {
        warn (read.problem);
        return false;
    }

    if (! read.tree.isEquivalentTo (lastLoadedTree))
    {
        auto* page = dynamic_cast<TableComponentBase*> (currentPage);
        // As in copyPartnerInto, the editors must let go of the key sources before setState
        // replaces them; they are rebuilt once the new state is in.
        if (page != nullptr)
            page->clearFrameEditors();
        // ValueTree copies share their data, so the table gets a deep copy. Otherwise an edit made
        // through the table's tree could also alter the one kept in lastLoadedTree.
        currentTable->setState (read.tree.createCopy());
        if (page != nullptr)
        {
            page->updateFrameEditors();
            page->refreshDisplayedFrame();
        }
        lastLoadedTree = read.tree;
    }
    setCurrentName (getTableName (currentTable));
    return true;
}

// Loads the starting table for the kind of page shown, type 1 being the LFO kind, by the same path
// as a file picked in the browser. The browser closes whether or not the load succeeds.
void TableEditor::loadInitTable()
{
    const bool lfo = currentTable != nullptr && currentTable->getTableType() == 1;
    loadTableFile (userWavetablesFolder().getChildFile (lfo ? "Init.tsln" : "Init.tswv"));
    browserVisible = false;
}

// First half of a pair with patchChanged. Hidden pages are cleared too, since a patch is not
// limited to the table on show.
void TableEditor::patchAboutToChange (tessel::upb::PatchManager&)
{
    for (auto* page : pages)
        page->clearFrameEditors();
}

// Rebuilds what patchAboutToChange cleared. currentTable is used as it stands, so this relies on a
// patch change refilling the tables in place and not replacing the objects.
void TableEditor::patchChanged (tessel::upb::PatchManager&)
{
    for (auto* page : pages)
    {
        page->updateFrameEditors();
        page->refreshDisplayedFrame();
    }
    setCurrentName (getTableName (currentTable));
}

// Turns a change of either Value into what is seen, and keeps the two panels exclusive: opening
// one sets the other's Value to false. The sources are compared because JUCE may pass a different
// Value object from the one registered.
void TableEditor::valueChanged (juce::Value& value)
{
    const bool v = (bool) value.getValue();
    if (value.refersToSameSourceAs (browserVisible))
    {
        // No notification here, or the button's onClick would write the Value that has just
        // changed.
        nameArea.setToggleState (v, juce::dontSendNotification);
        if (v)
        {
            saveMenuVisible = false;
            saveButton.setToggleState (false, juce::dontSendNotification);
            browser.selectByName (getTableName (currentTable));
        }
        browser.setVisible (v);
    }
    else if (value.refersToSameSourceAs (saveMenuVisible))
    {
        saveButton.setToggleState (v, juce::dontSendNotification);
        if (v)
        {
            browserVisible = false;
            nameArea.setToggleState (false, juce::dontSendNotification);
        }
        saveMenu.setVisible (v);
    }
}

// Also catches a panel that was hidden by something other than its Value. The round trip ends by
// itself, because setting a Value or a visibility to what it already is triggers nothing.
void TableEditor::componentVisibilityChanged (juce::Component& component)
{
    if (&component == &browser)
        browserVisible = browser.isVisible();
    else if (&component == &saveMenu)
        saveMenuVisible = saveMenu.isVisible();
    const bool panelOpen = browser.isVisible() || saveMenu.isVisible();
    // The overlay still shows the state before this change, so the test must come before
    // setVisible below. Closing the last panel finds the overlay visible and no panel open, and
    // arms the shield; while the other panel is still open, nothing is armed.
    if (overlay->isVisible() && ! panelOpen)
        closingClickShield.arm();
    overlay->setVisible (panelOpen);
}

// Returns a handle to the member tree, not a copy: the next call empties and refills the same data
// the caller holds. The children carry no index, so their order is what ties them to the pages.
juce::ValueTree TableEditor::getGUIState()
{
    // Without clearing, a second call would append four more children, and setGUIState would go on
    // reading the first four, which are the old ones.
    guiState.removeAllProperties (nullptr);
    guiState.removeAllChildren (nullptr);
    for (auto* page : pages)
    {
        juce::ValueTree child (stateids::page);
        child.setProperty (stateids::gridX, page->getGridColumns(), nullptr);
        child.setProperty (stateids::gridY, page->getGridRows(), nullptr);
        guiState.appendChild (child, nullptr);
    }
    return guiState;
}

void TableEditor::setGUIState (juce::ValueTree state)
{
    guiState = state;
    // Bounded by both counts: a state with two children sets the first two pages and leaves the
    // others as they are, and surplus children are ignored.
    for (int i = 0; i < pageCount && i < state.getNumChildren(); ++i)
    {
        const auto child = state.getChild (i);
        auto* page = pages[(size_t) i];
        page->setGridColumns ((int) child[stateids::gridX]);
        page->setGridRows ((int) child[stateids::gridY]);
        page->updateGrid();
    }
}

void TableEditor::paint (juce::Graphics& g)
{
    // Source and target have the same size, so the image is cropped from its top left corner and
    // never scaled.
    if (currentBackground != nullptr && currentBackground->isValid())
        g.drawImage (*currentBackground, 0, 0, getWidth(), getHeight(), 0, 0, getWidth(), getHeight());
    else
        g.fillAll (juce::Colour (0xff2b2929));
}

void TableEditor::resized()
{
    const int w = getWidth(), h = getHeight();
    overlay->setBounds (0, 0, w, h);
    closingClickShield.setBounds (overlay->getBounds());
    // jmax keeps the size from going negative in a small editor: a width of 500 gives 0, not -100.
    // The save menu takes the same place, as only one of the two is meant to be open.
    browser.setBounds (300, 200, juce::jmax (w - 600, 0), juce::jmax (h - 400, 0));
    saveMenu.setBounds (browser.getBounds());
    // Neighbours overlap by about ten pixels: the first ends at 238 + 168 = 406, while the second
    // starts at 395. The later button lies on top there.
    const juce::Rectangle<int> buttons[] = { { 238, 65, 168, 66 }, { 395, 65, 168, 66 }, { 554, 65, 168, 66 }, { 713, 65, 168, 66 } };
    for (int i = 0; i < pageCount; ++i)
        pageButtons[(size_t) i]->setBounds (buttons[i]);
    revertButton.setBounds (1411, 64, 137, 69);
    copyButton.setBounds (1575, 64, 166, 69);
    // The header takes 120 pixels, or the whole height if there is less: at a height of 80 the
    // pages start at 80 and are 0 high, not negative.
    const int m = juce::jmin (h, 120);
    for (auto* page : pages)
        page->setBounds (0, m, w, h - m);
    nameArea.setBounds (904, 65, 391, 67);
    saveButton.setBounds (1326, 63, 66, 66);
    nameLabel.setBounds (nameArea.getBounds().translated (5, -5));
}
