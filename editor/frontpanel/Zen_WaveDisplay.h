#pragma once

// A wave screen of the front panel: the waveform choice display of an oscillator or an
// LFO, and a small edit button that opens the table editor on that oscillator's or LFO's
// page. The four screens share the front panel's one table-editor window: it is a child
// of the front panel ("pluginGUI"), centred on it and kept on top. The button works only
// while the waveform is at its last choice (the wavetable, or the user LFO table).
//
// Message thread only.

#include "gui/product/Zen_Button.h"
#include "gui/product/Zen_Display.h"
#include "model/listeners/AsyncAudioParameterListener.h"
#include "tableeditor/TableEditorWindow.h"

#include <juce_audio_processors/juce_audio_processors.h>

class Zen_WaveDisplay : public juce::Component
{
public:
    Zen_WaveDisplay (juce::Image displayImage, const juce::String& waveformParameterID,
                     juce::AudioProcessorValueTreeState& parameters);
    ~Zen_WaveDisplay() override;

    // The edit button: paints its down image at 1:1 in every state.
    class TableEditButton : public Zen_Button
    {
    public:
        TableEditButton();
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;
        // It opens a window and moves no parameter: nothing for a controller to learn.
        void setMidiCCManager (tessel::MidiCCManager*) override {}
        bool alwaysShowDownImage = true;
    };

    // Places the screen from its two rectangles in the parent's coordinates: the screen
    // takes their union, the display and the button their own parts of it.
    void setScreenBounds (juce::Rectangle<int> displayRectangle, juce::Rectangle<int> buttonRectangle);

    // The front panel's owning pointer to its one table-editor window, and the instrument
    // the window edits.
    void setTableEditorWindow (std::unique_ptr<TableEditorWindow>* holder, tessel::InstrumentContext* instrument) noexcept
    {
        tableEditorWindow = holder;
        context = instrument;
    }

    // Pages: 0 and 1 the oscillators' wavetables, 2 and 3 the LFOs' tables.
    static int pageFor (const juce::String& waveformParameterID);
    int getPage() const noexcept { return page; }
    bool isNotAtMaximum() const noexcept { return notAtMaximum; }

    // The edit button's click.
    void editClicked();

    Zen_Display& getDisplay() noexcept { return display; }
    TableEditButton& getEditButton() noexcept { return editButton; }

private:
    void openTableEditor();

    [[maybe_unused]] juce::AudioProcessorValueTreeState& parameters;
    juce::Rectangle<int> displayBounds, buttonBounds;
    Zen_Display display;
    TableEditButton editButton;
    bool notAtMaximum = true;
    juce::RangedAudioParameter* waveformParameter = nullptr;
    tessel::AsyncAudioParameterListener waveformListener;
    std::unique_ptr<TableEditorWindow>* tableEditorWindow = nullptr;
    tessel::InstrumentContext* context = nullptr;
    int page = 0;
};

class Osc_Waveform_Display : public Zen_WaveDisplay
{
public:
    Osc_Waveform_Display (const juce::String& parameterID, juce::AudioProcessorValueTreeState& parameters);
};

class LFO_Waveform_Display : public Zen_WaveDisplay
{
public:
    LFO_Waveform_Display (const juce::String& parameterID, juce::AudioProcessorValueTreeState& parameters);
};

// Helpers of the editor, also used by the table editor.
// The first component from start upward (start included) with the name, or null.
juce::Component* findAncestorWithName (juce::Component* start, const juce::String& name);
// The component's parent when it is named "TableEditor", else the nearest such ancestor
// above it.
juce::Component* findParentTableEditor (juce::Component* component);
// The user wavetables folder: "Wavetables" in the product's common data folder, with a
// trailing separator.
juce::String getUserWavetablesFolder();
