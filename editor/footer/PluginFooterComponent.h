#pragma once

// The bar along the bottom of the editor: the tempo box (and the generic bar's tuning
// controls) at the left; at the right the MIDI-controller buttons "Save", "Load",
// "Clear" and "CC" and undo and redo. "CC" switches learn mode; the other three show
// only while it is on. Message thread only.

#include "editor/footer/CCLayoutPopupMenu.h"
#include "editor/footer/FileDialog.h"
#include "editor/header/HeaderComponent_LookAndFeel.h"
#include "gui/alerts/AlertManager.h"
#include "gui/widgets/DrawableButton.h"

#include <juce_audio_processors/juce_audio_processors.h>

class Zen_MidiCCManager;

namespace tessel::gui
{
class PluginFooterComponent : public juce::Component,
                              public juce::ValueTree::Listener
{
public:
    explicit PluginFooterComponent (juce::AudioProcessorValueTreeState& parameterTree);
    ~PluginFooterComponent() override;

    static constexpr const char* clearConfirmationText =
        "Pressing Yes will reset every current CC assignment for every parameter. Are you sure you want to do "
        "this? If you want to remove specific CC assignments, we suggest you press Cancel and then double click "
        "on the control to reset individual assignments.";

    virtual void tuningButtonClicked (bool) {}

    // Connects the MIDI-controller buttons to the manager; alerts show over the editor.
    void setMidiCCManager (Zen_MidiCCManager* manager, AlertManager* alerts);

    // How wide, in the footer's own pixels, the window's resize corner is where it lies
    // over the footer's right end: the right block keeps its buttons out from under it.
    void setCornerWidth (int width);

    void paint (juce::Graphics&) override;
    void resized() override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    // The button handlers (also what a click runs).
    void ccClicked();
    void clearClicked();
    void saveClicked();
    void loadClicked();

    // How the footer asks for a file (the native dialog unless replaced).
    FileDialog fileDialog;

    juce::Slider& getTempoSlider() noexcept { return tempoSlider; }
    juce::Slider& getTuningSlider() noexcept { return tuningSlider; }
    DrawableButton& getTuningButton() noexcept { return *tuningButton; }
    DrawableButton& getUndoButton() noexcept { return *undoButton; }
    DrawableButton& getRedoButton() noexcept { return *redoButton; }
    juce::TextButton& getCCButton() noexcept { return ccButton; }
    juce::TextButton& getClearButton() noexcept { return clearButton; }
    juce::TextButton& getLoadButton() noexcept { return loadButton; }
    juce::TextButton& getSaveButton() noexcept { return saveButton; }
    CCLayoutPopupMenu* getCCMenu() noexcept { return ccMenu.get(); }
    juce::Rectangle<float> getTempoIconArea() const noexcept { return tempoIconArea; }

protected:
    void paintBar (juce::Graphics&);

    juce::AudioProcessorValueTreeState& parameterTree;
    std::unique_ptr<HeaderComponent_LookAndFeel> lookAndFeel;
    juce::Slider tuningSlider, tempoSlider;
    std::unique_ptr<juce::Drawable> tempoIcon;
    juce::Rectangle<float> tempoIconArea;
    std::unique_ptr<DrawableButton> tuningButton, undoButton, redoButton;
    juce::TextButton ccButton, clearButton;
    juce::TextButton loadButton, saveButton;
    Zen_MidiCCManager* ccManager = nullptr;
    juce::ValueTree ccState;   // the manager's "MIDICC" tree, heard for "learn"
    AlertManager* alertManager = nullptr;
    std::unique_ptr<juce::FileChooser> saveChooser;
    std::unique_ptr<CCLayoutPopupMenu> ccMenu;
    int cornerWidth = 0;
    std::shared_ptr<PluginFooterComponent*> self { std::make_shared<PluginFooterComponent*> (this) };

    JUCE_DECLARE_NON_COPYABLE (PluginFooterComponent)
};
}
