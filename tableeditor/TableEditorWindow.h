#pragma once

// The wavetable and LFO-table editor's window as the front panel sees it: a component (not
// a desktop window) with four page buttons (0 oscillator 1, 1 oscillator 2, 2 LFO 1,
// 3 LFO 2) and a close button that hides it; it never deletes itself. Its TableEditor
// gives and takes the GUI state "TableEditorGUIState" with the grid of each page.
//
// This is the window's frame and its GUI state only: the pages that edit the tables come
// with the table editor itself and replace the empty page area. Message thread only.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class TableEditor : public juce::Component
{
public:
    static constexpr int pageCount = 4;

    explicit TableEditor (juce::AudioProcessorValueTreeState& parameters);

    // "TableEditorGUIState" with one "TableEditorComponent" per page, "gridX" and "gridY".
    juce::ValueTree getGUIState();
    // Applies "gridX" and "gridY" of child i to page i.
    void setGUIState (juce::ValueTree state);

    void showPage (int index);
    int getCurrentPage() const noexcept { return currentPage; }

    struct Grid
    {
        int x = 8, y = 8;
    };
    Grid& grid (int page) { return grids[static_cast<size_t> (page)]; }

    std::array<juce::TextButton, pageCount> pageButtons;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    // The pages of the full editor read and write the table parameters through it.
    [[maybe_unused]] juce::AudioProcessorValueTreeState& parameters;
    juce::ValueTree guiState { "TableEditorGUIState" };
    std::array<Grid, pageCount> grids;
    int currentPage = 0;
};

class TableEditorWindow : public juce::Component
{
public:
    explicit TableEditorWindow (juce::AudioProcessorValueTreeState& parameters);

    TableEditor& getTableEditor() noexcept { return editor; }
    // Shows the page as its page button's click does.
    void selectPage (int index);

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::TextButton closeButton { "x" };

private:
    TableEditor editor;
};
