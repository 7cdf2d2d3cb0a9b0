#pragma once

// The four macros: for each a knob on its host parameter, a handle to drag the macro onto
// a knob, and a small display of its mappings.
//
// The panel also owns the front panel's macro GUI state "MacroGUIState": which macro's
// coronas (the rings showing the macro ranges on mapped knobs) are visible: 0 none, 1..4
// one macro, 5 all. Pressing a macro shows its coronas, pressing elsewhere in the panel,
// loading a patch or changing a mapping amount shows them all; they hide 10 s after the
// last such event. Message thread only.

#include "editor/frontpanel/Zen_GUI_Base.h"
#include "editor/frontpanel/sections/PanelControls.h"
#include "gui/macros/MacroGuiStateIds.h"
#include "gui/widgets/MacroDraggable.h"
#include "patches/manager/PatchManagerListener.h"
#include "model/listeners/AsyncAudioParameterListener.h"

class Zen_Macro_Panel : public Zen_GUI_Base,
                        public juce::Timer,
                        public juce::ValueTree::Listener,
                        public tessel::upb::PatchManagerListener
{
public:
    static constexpr int hideAfterMs = 10000;

    Zen_Macro_Panel (tessel::InstrumentContext&, juce::Component* frontPanel);
    ~Zen_Macro_Panel() override;

    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void timerCallback() override;
    void patchChanged (tessel::upb::PatchManager&) override;

    juce::ValueTree& getGUIState() noexcept { return guiState; }
    int getVisibleCoronas() const { return static_cast<int> (guiState[tessel::gui::macroids::coronasAreVisible]); }

    // Knob centres of the four macros, in design pixels.
    static constexpr std::array<juce::Point<int>, 4> centres { { { 2174, 918 }, { 2393, 918 }, { 2174, 1059 }, { 2393, 1059 } } };

private:
    // Declared ahead of the macros: their knobs and displays refer to it until they go.
    juce::ValueTree guiState { tessel::gui::macroids::macroGuiState };

public:
    struct Macro
    {
        juce::String identifier;
        std::unique_ptr<Zen_Knob> knob;
        tessel::gui::MacroDraggable handle;
        std::unique_ptr<Zen_GUI_Helpers::Zen_Macro_Display> display;
        tessel::AsyncAudioParameterListener valueListener;
        juce::Rectangle<int> area;
    };
    std::array<Macro, 4> macros;

private:
    void setVisibleCoronas (int which);

    juce::OwnedArray<juce::ValueTree> mappingTrees;   // listeners stay with the object they were added to
};
