#pragma once

// The instrument's front panel ("pluginGUI"): the skinned background, the on-screen
// keyboard and the thirteen sections, laid out in the editor's 2600 x 1313 design
// coordinates. It wires the product-wide services into the sections: MIDI learn on every
// mappable control, the macro panel's corona state for the knobs, the one table-editor
// window the wave screens share, and the value tips.
//
// While a front panel exists its look-and-feel is the framework's default (counted across
// every front panel of the process). Message thread only.

#include "editor/frontpanel/FrontPanelLookAndFeel.h"
#include "editor/frontpanel/Zen_GUI_Base.h"
#include "editor/frontpanel/Zen_KeyboardComponent.h"
#include "editor/frontpanel/sections/Sections.h"
#include "gui/tooltips/HoverTooltipWindow.h"
#include "gui/tooltips/TooltipHandler.h"
#include "tableeditor/TableEditorWindow.h"

class Zen_GUI : public Zen_GUI_Base,
                public juce::ValueTree::Listener,
                public juce::ComponentListener
{
public:
    // The front panel's own size in the editor's design (header 73 above, footer 40 below).
    static constexpr int designWidth = 2600, designHeight = 1200;

    explicit Zen_GUI (tessel::InstrumentContext& context);
    ~Zen_GUI() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void componentVisibilityChanged (juce::Component&) override;

    // The child rectangles of the front panel, in design pixels.
    struct Placement
    {
        const char* child;
        juce::Rectangle<int> bounds;
    };
    static const std::array<Placement, 14> placements;

    tessel::gui::TooltipHandler& getTooltipHandler() noexcept { return tooltipHandler; }
    Zen_KeyboardComponent& getKeyboard() noexcept { return keyboard; }
    std::unique_ptr<TableEditorWindow>& getTableEditorWindow() noexcept { return tableEditorWindow; }
    const juce::ValueTree& getTableEditorState() const noexcept { return tableEditorState; }
    // The framework's tooltip window for the widgets' plain text tips (700 ms delay): it
    // exists while the mouse is on (or has just left) a widget with such a tip in the
    // window the front panel sits in, else null.
    juce::TooltipWindow* getTooltipWindow() const noexcept { return tooltipWindow.getWindow(); }

private:
    juce::Image backgroundImage;
    tessel::FrontPanelLookAndFeel lookAndFeel;
    Zen_KeyboardComponent keyboard;

public:
    // The sections, in construction order.
    Zen_Osc_Panel oscPanel;
    Zen_Mod_Glide_Mix_Panel modGlideMixPanel;
    Zen_Aux_Pitch_Mod_Panel auxPitchModPanel;
    Zen_Filter_LFO_Panel filterLfoPanel;
    Zen_Env_Panel envPanel;
    Zen_Expression_Panel expressionPanel;
    Zen_Delay_Panel delayPanel;
    Zen_Chorus_Panel chorusPanel;
    Zen_Arp_Panel arpPanel;
    Zen_Chord_Panel chordPanel;
    Zen_Reverb_Panel reverbPanel;
    Zen_Macro_Panel macroPanel;
    Zen_Performance_Panel performancePanel;

private:
    std::unique_ptr<TableEditorWindow> tableEditorWindow;
    std::unique_ptr<TableEditorWindow> closedTableEditorWindow;   // deleted on the next message
    juce::ValueTree tableEditorState;
    tessel::gui::HoverTooltipWindow tooltipWindow { *this, 700 };
    tessel::gui::TooltipHandler tooltipHandler;
    std::shared_ptr<juce::ValueTree> userSettings;
    juce::ValueTree perInstanceSettings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Zen_GUI)
};
