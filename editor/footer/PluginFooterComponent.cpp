/*
 * Lays out and paints the bottom bar and turns its clicks into undo steps, learn mode and work on
 * mapping files. Learn mode is kept in the manager's state tree, not in the button: a click writes
 * the property, and the tree's listener call sets the toggle and shows or hides Clear, Load and
 * Save. An undo or a change made elsewhere takes the same path. The CC buttons join the bar only
 * through setMidiCCManager(). Alerts and file dialogs answer later and reach the footer through a
 * weak `self`.
 */
#include "editor/footer/PluginFooterComponent.h"

#include "patches/resources/EmbeddedResources.h"
#include "model/midicc/MidiCCManager.h"
#include "model/settings/SettingsIds.h"
#include "platform/Folders.h"

namespace tessel::gui
{
namespace
{
    const juce::Colour light (0xffe8e2d8), white (0xffffffff);

    std::unique_ptr<DrawableButton> icon (const char* svg, int size, juce::Colour on, juce::Colour over, juce::Colour normal)
    {
        return std::make_unique<DrawableButton> (svg, (size_t) size, on, over, normal);
    }
}

PluginFooterComponent::PluginFooterComponent (juce::AudioProcessorValueTreeState& tree)
    : parameterTree (tree),
      lookAndFeel (std::make_unique<HeaderComponent_LookAndFeel>()),
      tuningButton (std::make_unique<DrawableButton> (resources::tuneon_svg, (size_t) resources::tuneon_svgSize, light,
                                                      resources::tuneoffwide_svg, (size_t) resources::tuneoffwide_svgSize,
                                                      light)),
      undoButton (icon (resources::undo_svg, resources::undo_svgSize, white, light, light)),
      redoButton (icon (resources::redo_svg, resources::redo_svgSize, white, light, light))
{
    // Saving and the menu's import both use this function by default, and so share one chooser
    // holder: a new request replaces the earlier dialog.
    fileDialog = nativeFileDialog (saveChooser);
    setLookAndFeel (lookAndFeel.get());

    if (auto drawing = juce::Drawable::createFromImageData (resources::tempo_svg, (size_t) resources::tempo_svgSize))
    {
        drawing->replaceColour (juce::Colour (0xff000000), light);
        tempoIcon = std::move (drawing);
    }

    const bool standalone = juce::JUCEApplicationBase::isStandaloneApp();
    for (auto* slider : { &tuningSlider, &tempoSlider })
    {
        slider->setSliderStyle (juce::Slider::RotaryVerticalDrag);
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    }
    tuningSlider.setTooltip ("Tuning");
    addAndMakeVisible (tuningSlider);
    tempoSlider.setTooltip ("Tempo");
    addAndMakeVisible (tempoSlider);
    // In a host the tempo box starts as a display only; a derived footer can make it editable
    // again.
    if (! standalone)
    {
        tempoSlider.setInterceptsMouseClicks (false, false);
        tempoSlider.setEnabled (false);
    }

    tuningButton->setClickingTogglesState (true);
    tuningButton->setToggleable (true);
    tuningButton->updateImages();
    tuningButton->onClick = [this] { tuningButtonClicked (tuningButton->getToggleState()); };
    addAndMakeVisible (*tuningButton);

    // Without an undo manager the two buttons are never added to the bar, though resized() still
    // gives them bounds.
    if (auto* undoManager = parameterTree.undoManager)
    {
        undoButton->setTooltip ("Undo");
        redoButton->setTooltip ("Redo");
        undoButton->onClick = [undoManager] { undoManager->undo(); };
        redoButton->onClick = [undoManager] { undoManager->redo(); };
        addAndMakeVisible (*undoButton);
        addAndMakeVisible (*redoButton);
    }
}

PluginFooterComponent::~PluginFooterComponent()
{
    *self = nullptr;
    ccState.removeListener (this);
    // The menu refers to fileDialog, which in turn refers to saveChooser, so the user goes before
    // what it uses.
    ccMenu.reset();
    saveChooser.reset();
    // The look and feel is a member and is deleted before the Component base, which must not point
    // to it by then.
    setLookAndFeel (nullptr);
}

void PluginFooterComponent::setMidiCCManager (Zen_MidiCCManager* manager, AlertManager* alerts)
{
    // Lets go of the tree from an earlier call, so that a second call does not leave the footer
    // listening to the old one.
    ccState.removeListener (this);
    ccManager = manager;
    alertManager = alerts;
    if (ccManager == nullptr || alertManager == nullptr)
        return;

    ccMenu = std::make_unique<CCLayoutPopupMenu> (*ccManager, *alertManager, fileDialog);
    ccMenu->refresh();

    ccButton.onClick = [this] { ccClicked(); };
    clearButton.onClick = [this] { clearClicked(); };
    ccState = ccManager->getState();
    // JUCE ties a listener to the ValueTree object it was added to, not to the shared data. The
    // copy in ccState must therefore live as long as the footer listens.
    ccState.addListener (this);

    ccButton.setButtonText ("CC");
    ccButton.setClickingTogglesState (true);
    ccButton.setTooltip ("Assign CC");
    addAndMakeVisible (ccButton);
    ccButton.setToggleState (ccState[settings::ids::ccLearn], juce::dontSendNotification);
    clearButton.setButtonText ("Clear");
    clearButton.setTooltip ("Clear CC");
    loadButton.setButtonText ("Load");
    loadButton.setTooltip ("Load CC");
    saveButton.setButtonText ("Save");
    saveButton.setTooltip ("Save CC");
    for (auto* button : { &clearButton, &loadButton, &saveButton })
        addChildComponent (button);
    // No change event comes for a state that already exists, so the handler is called by hand to
    // give the three hidden buttons their first visibility.
    valueTreePropertyChanged (ccState, settings::ids::ccLearn);

    saveButton.onClick = [this] { saveClicked(); };
    loadButton.onClick = [this] { loadClicked(); };
}

void PluginFooterComponent::setCornerWidth (int width)
{
    if (width == cornerWidth)
        return;
    cornerWidth = width;
    resized();
}

void PluginFooterComponent::ccClicked()
{
    if (ccManager == nullptr)
        return;
    auto* undoManager = parameterTree.undoManager;
    // Starts a new transaction, so that one undo reverts this switch and not the edit before it as
    // well.
    if (undoManager != nullptr)
        undoManager->beginNewTransaction();
    // A click has already flipped the button when this runs, so its toggle state is the new value.
    ccState.setProperty (settings::ids::ccLearn, ccButton.getToggleState(), undoManager);
}

void PluginFooterComponent::clearClicked()
{
    if (ccManager == nullptr || alertManager == nullptr)
        return;
    std::weak_ptr<PluginFooterComponent*> weak = self;
    alertManager->showAlert (
        "Clear MIDI CC Mappings", clearConfirmationText,
        [weak] (AlertWithButtons*, juce::TextButton* pressed) {
            auto alive = weak.lock();
            // The answer is known only by the button's text, so "Yes" must match the list below.
            // "No" or a null button leaves the mappings alone.
            if (alive != nullptr && *alive != nullptr && pressed != nullptr && pressed->getButtonText() == "Yes")
                (*alive)->ccManager->removeAllMappings();
        },
        { "Yes", "No" });
}

void PluginFooterComponent::saveClicked()
{
    if (ccManager == nullptr || alertManager == nullptr)
        return;
    const auto folder = ccManager->getMidiMappingFolder();
    if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
    {
        // An empty path cannot be created and gets its own message; any other path is created
        // first, so that the dialog can open in it.
        const auto created = folder.getFullPathName().isEmpty() ? juce::Result::fail ("No folder for mapping files.")
                                                                : tessel::platform::createFolderIfMissing (folder);
        if (created.failed())
        {
            alertManager->showAlert ("Error", created.getErrorMessage(), {}, { "Close" });
            return;
        }
    }

    std::weak_ptr<PluginFooterComponent*> weak = self;
    fileDialog ({ "Save CC Mapping", folder, "*.tscc", true }, [weak] (const juce::File& file) {
        auto alive = weak.lock();
        if (alive == nullptr || *alive == nullptr || file.getFullPathName().isEmpty())
            return;
        auto& footer = **alive;
        const auto result = footer.ccManager->exportMappingFile (file);
        if (result.failed())
            footer.alertManager->showAlert ("Error", result.getErrorMessage(), {}, { "Close" });
        else
            footer.alertManager->showAlert ("Success", "Mapping file saved.", {}, { "Close" });
    });
}

void PluginFooterComponent::loadClicked()
{
    if (ccMenu == nullptr)
        return;
    // Null when the footer sits in no editor; JUCE then opens the menu in a window of its own.
    auto* editor = findParentComponentOfClass<juce::AudioProcessorEditor>();
    // Through every parent's position and transform, as the menu's target area.
    const auto area = loadButton.localAreaToGlobal (loadButton.getLocalBounds());
    ccMenu->show (editor, area, &loadButton.getLookAndFeel());
}

void PluginFooterComponent::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property != settings::ids::ccLearn)
        return;
    const bool learning = tree[property];
    // Sent silently: a notification would count as a click and run ccClicked(), which writes to
    // the tree again.
    ccButton.setToggleState (learning, juce::dontSendNotification);
    for (auto* button : { &clearButton, &loadButton, &saveButton })
        button->setVisible (learning);
    repaint();
}

void PluginFooterComponent::paintBar (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    g.fillAll (juce::Colour (0xff333335));
    // Runs downwards from y = 5 to 5 above the bottom edge. At a height of 50 that is 5 to 45,
    // with the second stop at 37. The jmax calls keep a very low bar from giving negative sizes.
    juce::ColourGradient gradient (juce::Colour (0xff454546), 2.0f, 5.0f, juce::Colour (0xff333334), 2.0f,
                                   (float) (juce::jmax (h - 10, 0) + 5), false);
    // Two stops: the second at 0.8, its colour kept to the end.
    gradient.clearColours();
    gradient.addColour (0.0, juce::Colour (0xff454546));
    gradient.addColour (0.8, juce::Colour (0xff333334));
    gradient.addColour (1.0, juce::Colour (0xff333334));
    g.setGradientFill (gradient);
    // Leaves a rim of the plain fill: 1 pixel at the sides, 4 above and below.
    g.fillRect (1, 4, juce::jmax (w - 4, 0) + 2, juce::jmax (h - 10, 0) + 2);
}

void PluginFooterComponent::paint (juce::Graphics& g)
{
    paintBar (g);
    if (tempoIcon != nullptr && tempoSlider.getParentComponent() == this && tempoSlider.isVisible())
        tempoIcon->drawWithin (g, tempoIconArea, juce::RectanglePlacement::centred, 1.0f);
}

void PluginFooterComponent::resized()
{
    const auto w = getWidth(), h = getHeight();
    // x is the next free left edge and r the width still free. Each width is capped by r, so a
    // narrow footer shrinks items to nothing instead of overlapping them. At 2600 x 50 the tuning
    // button takes 25 to 75, its slider 75 to 175, the icon 200 to 250 and the tempo box 250 to
    // 350.
    int x = juce::jmin (w, juce::roundToInt (0.5 * h));
    int r = w - x;
    const auto advance = [&] (int width) {
        x += width;
        r -= width;
    };
    const auto positive = [] (int v) { return juce::jmax (v, 0); };

    auto width = juce::jmin (r, h);
    tuningButton->setBounds (x, 5, width, positive (h - 10));
    advance (width);
    width = juce::jmin (r, 2 * h);
    tuningSlider.setBounds (x, 2, width, positive (h - 4));
    advance (width);
    advance (juce::jmin (r, h / 2));
    width = juce::jmin (r, h);
    tempoIconArea = { (float) x, 8.0f, (float) width, (float) positive (h - 16) };
    advance (width);
    width = juce::jmin (r, 2 * h);
    tempoSlider.setBounds (x, 2, width, positive (h - 4));
    advance (width);

    // The right block, laid out leftwards from the footer's right edge.
    const auto block = juce::jmin (r, juce::roundToInt (0.3 * w));
    int right = w, left = block;
    // Moves `right` left by the width granted, so afterwards it is the new item's left edge. When
    // the block is used up, further items get width 0.
    const auto take = [&] (int wanted) {
        const auto taken = juce::jmin (left, wanted);
        right -= taken;
        left -= taken;
        return taken;
    };
    // Keeps the right end empty for the resize corner, at least one footer height wide. At 2600 x
    // 50 with no corner set, redo starts at 2500 and undo at 2450.
    take (juce::jmax (h, cornerWidth));
    width = take (h);
    redoButton->setBounds (right, 9, width, positive (h - 12));
    width = take (h);
    undoButton->setBounds (right, 6, width, positive (h - 12));
    // Placed from right to left, so they read Save, Load, Clear, CC. Hidden ones get bounds too,
    // and learn mode can show them without a new layout.
    for (auto* button : { &ccButton, &clearButton, &loadButton, &saveButton })
    {
        width = take (2 * h);
        button->setBounds (right, 0, width, h);
    }
}
}
