/*
 * Turns a grid area and two division counts into cells, snap distances and a hovered cell, and
 * draws the matching overlays. A selector move does all of it: index to count, then updateGrid,
 * then repaint. Setting the area or the counts from code only stores them, so updateGrid has to
 * follow before the cells and snap distances agree with them.
 */
#include "tableeditor/timeline/GridComponent.h"

#include "gui/skin/ArchiveImageSource.h"

namespace tessel::tables
{
namespace
{
juce::Image skinImage (const char* name)
{
    return ArchiveImageSource::shared().getImage (name);
}
}

GridComponent::GridComponent()
    : columnsImage (skinImage ("Wavetable-3D/screen/grids-x.png")),
      rowsImage (skinImage ("Wavetable-3D/screen/grids-y.png")),
      columnsSelector (skinImage ("Wavetable-3D/screen/x-division-buttons.png"), numDivisionFrames),
      rowsSelector (skinImage ("Wavetable-3D/screen/y-division-buttons.png"), numDivisionFrames)
{
    // Both strips are cut with the height taken from the columns strip, so their frames have to be
    // equally tall. Without that image the height is 0 and paintGrid draws neither overlay.
    gridFrameHeight = columnsImage.isValid() ? columnsImage.getHeight() / numDivisionFrames : 0;

    for (auto* selector : { &columnsSelector, &rowsSelector })
    {
        selector->setSliderStyle (selector == &columnsSelector ? juce::Slider::LinearHorizontal
                                                               : juce::Slider::LinearVertical);
        selector->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        selector->setRange (0.0, numDivisionFrames - 1, 1.0);
        // Index 1 stands for two divisions, matching the initial counts. The handlers are set
        // after this, so construction does not run updateGrid.
        selector->setValue (1.0, juce::dontSendNotification);
        addAndMakeVisible (*selector);
    }
    columnsSelector.onValueChange = [this] { selectorChanged (columnsSelector, columns); };
    rowsSelector.onValueChange = [this] { selectorChanged (rowsSelector, rows); };
}

GridComponent::~GridComponent() = default;

int GridComponent::gridSizeToIndex (int size) noexcept
{
    switch (size)
    {
        case 1: return 0;
        case 2: return 1;
        case 4: return 2;
        case 8: return 3;
        case 16: return 4;
        case 32: return 5;
        default: return 6;
    }
}

void GridComponent::selectorChanged (Slider_Non_CC& selector, int& count)
{
    // The index is the exponent: 3 gives 1 << 3 = 8 divisions, and gridSizeToIndex takes 8 back to
    // 3.
    count = 1 << (int) selector.getValue();
    selector.setValue (gridSizeToIndex (count), juce::dontSendNotification);
    updateGrid();
}

void GridComponent::setGridColumns (int newColumns)
{
    // The lower limit keeps updateGrid from dividing by zero. The selector is set silently because
    // its handler would replace a stored 3 with 32: index 6, held to 5 by the slider's range.
    columns = juce::jlimit (1, 32, newColumns);
    columnsSelector.setValue (gridSizeToIndex (columns), juce::dontSendNotification);
}

void GridComponent::setGridRows (int newRows)
{
    rows = juce::jlimit (1, 32, newRows);
    rowsSelector.setValue (gridSizeToIndex (rows), juce::dontSendNotification);
}

void GridComponent::updateGrid()
{
    cellWidth = (float) gridArea.getWidth() / (float) columns;
    cellHeight = (float) gridArea.getHeight() / (float) rows;

    cells.clear();
    cells.reserve ((size_t) (columns * rows));
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j)
            cells.emplace_back ((float) gridArea.getX() + (float) j * cellWidth,
                                (float) gridArea.getY() + (float) i * cellHeight, cellWidth, cellHeight);

    // Less than half a cell, so the pull zones of neighbouring lines stay apart: cells 100 wide
    // snap within 35 of each line and leave 30 free in the middle.
    snapX = 0.35f * cellWidth;
    snapY = 0.35f * cellHeight;
    hoveredCell = {};
    repaint();
}

void GridComponent::setGridShown (bool shouldShow)
{
    if (gridShown != shouldShow)
    {
        gridShown = shouldShow;
        repaint();
    }
}

void GridComponent::updateHoveredCell (juce::Point<float> p)
{
    hoveredCell = {};
    for (const auto& cell : cells)
        if (cell.contains (p))   // left and top edges inside, right and bottom outside
        {
            hoveredCell = cell;
            break;
        }
    repaint();
}

void GridComponent::mouseMove (const juce::MouseEvent& e)
{
    updateHoveredCell (e.position);
}

void GridComponent::paintGrid (juce::Graphics& g)
{
    if (! gridShown || gridFrameHeight <= 0)
        return;
    const auto draw = [&] (const juce::Image& image, int count) {
        if (! image.isValid())
            return;
        // A count the selectors cannot show (a restored 3, say) draws the last overlay.
        const int frame = juce::jmin (gridSizeToIndex (count), numDivisionFrames - 1);
        // Frames are stacked top to bottom: 8 divisions give index 3, so the source starts three
        // frame heights down.
        g.drawImage (image, gridArea.getX(), gridArea.getY(), gridArea.getWidth(), gridArea.getHeight(),
                     0, frame * gridFrameHeight, image.getWidth(), gridFrameHeight);
    };
    draw (columnsImage, columns);
    draw (rowsImage, rows);
}

void GridComponent::paint (juce::Graphics& g)
{
    paintGrid (g);
}
}
