#include "tableeditor/TableEditorWindow.h"

#include "gui/lookandfeel/Palette.h"

namespace
{
const char* const pageNames[] = { "OSC 1", "OSC 2", "LFO 1", "LFO 2" };
const juce::Identifier pageType ("TableEditorComponent"), gridXKey ("gridX"), gridYKey ("gridY");
}

TableEditor::TableEditor (juce::AudioProcessorValueTreeState& parametersToUse) : parameters (parametersToUse)
{
    setName ("TableEditor");
    for (int i = 0; i < pageCount; ++i)
    {
        auto& button = pageButtons[static_cast<size_t> (i)];
        button.setButtonText (pageNames[i]);
        button.setClickingTogglesState (false);
        button.onClick = [this, i] { showPage (i); };
        addAndMakeVisible (button);
    }
    pageButtons[0].setToggleState (true, juce::dontSendNotification);
}

juce::ValueTree TableEditor::getGUIState()
{
    guiState.removeAllProperties (nullptr);
    guiState.removeAllChildren (nullptr);
    for (const auto& g : grids)
    {
        juce::ValueTree page (pageType);
        page.setProperty (gridXKey, g.x, nullptr);
        page.setProperty (gridYKey, g.y, nullptr);
        guiState.appendChild (page, nullptr);
    }
    return guiState;
}

void TableEditor::setGUIState (juce::ValueTree state)
{
    guiState = state;
    for (int i = 0; i < pageCount && i < state.getNumChildren(); ++i)
    {
        const auto page = state.getChild (i);
        grids[static_cast<size_t> (i)] = { static_cast<int> (page[gridXKey]), static_cast<int> (page[gridYKey]) };
    }
    repaint();
}

void TableEditor::showPage (int index)
{
    if (index < 0 || index >= pageCount || index == currentPage)
        return;
    currentPage = index;
    for (int i = 0; i < pageCount; ++i)
        pageButtons[static_cast<size_t> (i)].setToggleState (i == index, juce::dontSendNotification);
    repaint();
}

void TableEditor::paint (juce::Graphics& g)
{
    auto area = getLocalBounds().withTrimmedTop (49).reduced (12).toFloat();
    g.setColour (juce::Colour (tessel::gui::palette::background).darker (0.4f));
    g.fillRoundedRectangle (area, 6.0f);

    const auto& grid = grids[static_cast<size_t> (currentPage)];
    g.setColour (juce::Colour (tessel::gui::palette::frontCyan).withAlpha (0.18f));
    for (int i = 1; i < grid.x; ++i)
        g.drawVerticalLine (juce::roundToInt (area.getX() + area.getWidth() * (float) i / (float) grid.x),
                            area.getY(), area.getBottom());
    for (int i = 1; i < grid.y; ++i)
        g.drawHorizontalLine (juce::roundToInt (area.getY() + area.getHeight() * (float) i / (float) grid.y),
                              area.getX(), area.getRight());
}

void TableEditor::resized()
{
    auto strip = getLocalBounds().removeFromTop (49).reduced (60, 8);
    for (auto& button : pageButtons)
        button.setBounds (strip.removeFromLeft (110).reduced (4, 0));
}

TableEditorWindow::TableEditorWindow (juce::AudioProcessorValueTreeState& parameters) : editor (parameters)
{
    setSize (1200, 700);
    addAndMakeVisible (editor);
    closeButton.onClick = [this] { setVisible (false); };
    addAndMakeVisible (closeButton);
}

void TableEditorWindow::selectPage (int index)
{
    if (index >= 0 && index < TableEditor::pageCount)
        editor.pageButtons[static_cast<size_t> (index)].onClick();
}

void TableEditorWindow::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff2b2929));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 12.0f);
}

void TableEditorWindow::resized()
{
    editor.setBounds (getLocalBounds().reduced (10));
    closeButton.setBounds (10, 10, 38, 38);
}
