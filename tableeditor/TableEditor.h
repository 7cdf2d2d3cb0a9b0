#pragma once

// The table editor: four pages (the wavetables of oscillators 1 and 2, the tables of LFO 1
// and 2) over the engine's own tables, the header with the page buttons, the table's name
// (a click opens the table browser), save (the save form), revert and copy-from-partner,
// and the GUI state "TableEditorGUIState" (each page's grid) that the front panel keeps
// while the window is closed.
//
// Layout is in fixed design coordinates (2000 x 1140 for the skin's backgrounds); the
// window scales the whole editor. Saving writes the file first and only then takes the
// name into the table, so a failed write is reported and changes nothing; a file that
// does not suit the current table is refused with the reason. The rest of a click that
// closes the browser or the save form never reaches the page they covered
// (ClosingClickShield). Message thread only.

#include "gui/alerts/AlertManager.h"
#include "gui/lookandfeel/Zen_LookAndFeel.h"
#include "gui/product/Zen_Button.h"
#include "patches/manager/PatchManagerListener.h"
#include "processor/plugin/InstrumentContext.h"
#include "tableeditor/ClosingClickShield.h"
#include "tableeditor/TableEditorStateIds.h"
#include "tableeditor/browser/TableBrowser.h"
#include "tableeditor/files/SaveMenu.h"
#include "tableeditor/pages/LFOTableComponent.h"
#include "tableeditor/pages/WavetableComponent.h"

#include <array>

namespace tessel::gui
{
class TranslucentOverlay;
}

namespace tessel::tables
{
// A text button that paints nothing: a clickable region over the skin.
class ClickableArea : public juce::TextButton
{
public:
    void paintButton (juce::Graphics&, bool, bool) override {}
};

class WavetablePanel_LF : public Zen_LookAndFeel
{
public:
    WavetablePanel_LF();

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override { return 30; }
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;

private:
    juce::Image positionBar, pointerStrip;
};
}

class TableEditor : public juce::Component,
                    public tessel::upb::PatchManagerListener,
                    public juce::Value::Listener,
                    public juce::ComponentListener
{
public:
    static constexpr int pageCount = 4;
    static constexpr int designWidth = 2000, designHeight = 1140;

    explicit TableEditor (tessel::InstrumentContext& context);
    ~TableEditor() override;

    juce::ValueTree getGUIState();
    void setGUIState (juce::ValueTree state);

    void showEditorComponent (juce::Component* page);
    int getCurrentPage() const noexcept { return currentPageIndex; }
    tessel::tables::TableComponentBase& getPage (int index) noexcept { return *pages[(size_t) index]; }
    tessel::tables::WavetableComponent& getWavetablePage (int oscillator) noexcept { return *oscPages[(size_t) oscillator]; }
    tessel::tables::LFOTableComponent& getLfoPage (int lfo) noexcept { return *lfoPages[(size_t) lfo]; }
    TableBase* getCurrentTable() const noexcept { return currentTable; }
    const juce::String& getCurrentName() const noexcept { return currentName; }

    // Copies the partner table (oscillator 1 <-> 2, LFO 1 <-> 2) into table i.
    void copyPartnerInto (int index);
    void revert();

    // Opens the save chooser for the save form's name and notes.
    void saveTableAs();
    // Writes the table as the form says; false (reported, nothing changed) when the
    // file cannot be written. An empty file (a cancelled chooser) does nothing.
    bool writeTableFile (TableBase* table, const juce::File& file, const juce::String& name, const juce::String& notes);
    // Loads a table file into the current table; false (reported) when it does not fit.
    bool loadTableFile (const juce::File& file);
    void loadInitTable();

    void patchAboutToChange (tessel::upb::PatchManager&) override;
    void patchChanged (tessel::upb::PatchManager&) override;
    void valueChanged (juce::Value&) override;
    void componentVisibilityChanged (juce::Component&) override;

    void paint (juce::Graphics&) override;
    void resized() override;

    std::array<std::unique_ptr<Zen_GUI_Helpers::Zen_Button_Non_CC>, pageCount> pageButtons;
    Zen_GUI_Helpers::Zen_Button_Non_CC saveButton { "Wavetable-3D/buttons/button-save.png" };
    Zen_GUI_Helpers::Zen_Button_Non_CC revertButton { "Wavetable-3D/buttons/button-revert.png" };
    Zen_GUI_Helpers::Zen_Button_Non_CC copyButton { "Wavetable-3D/buttons/button-get-osc2.png" };
    tessel::tables::ClickableArea nameArea;
    juce::Label nameLabel;
    tessel::tables::TableBrowser browser;
    tessel::tables::SaveMenu saveMenu;
    juce::Value browserVisible, saveMenuVisible;

    tessel::gui::AlertManager& getAlertManager() noexcept { return alerts; }
    const juce::Component& getOverlay() const noexcept { return *overlay; }

private:
    void initHeader();
    void setCurrentName (const juce::String& name);
    void warn (const juce::String& message);

    tessel::InstrumentContext& context;
    juce::AudioProcessorValueTreeState& parameters;
    juce::ValueTree guiState { tessel::tables::stateids::guiState };
    tessel::tables::WavetablePanel_LF lookAndFeel;
    std::array<std::unique_ptr<tessel::tables::WavetableComponent>, 2> oscPages;
    std::array<std::unique_ptr<tessel::tables::LFOTableComponent>, 2> lfoPages;
    std::array<tessel::tables::TableComponentBase*, pageCount> pages {};
    TableBase* currentTable = nullptr;
    juce::Component* currentPage = nullptr;
    int currentPageIndex = 0;
    juce::Image wavetableBackground, lfoBackground;
    const juce::Image* currentBackground = nullptr;
    juce::ValueTree lastLoadedTree;
    juce::String currentName;
    std::unique_ptr<tessel::gui::TranslucentOverlay> overlay;
    tessel::tables::ClosingClickShield closingClickShield;
    std::unique_ptr<juce::FileChooser> chooser;
    std::array<juce::Image, pageCount> copyImages;
    tessel::gui::AlertManager alerts { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TableEditor)
};
