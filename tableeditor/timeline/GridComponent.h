#pragma once

// The grid over a table page's drawing area: a selectable number of columns and rows
// (1, 2, 4, ... 32), the cells they make, the cell under the pointer, and the snap
// distances the line editor pulls points to grid lines with. The grid overlays come from
// two six-frame strips (one frame per division count); two film-strip selectors pick the
// counts. Table pages derive from it. Message thread only.

#include "gui/widgets/FilmStripImage.h"

#include <vector>

namespace tessel::tables
{
class GridComponent : public juce::Component
{
public:
    // A division selector: a film strip that is not bound to any parameter or controller.
    class Slider_Non_CC : public tessel::gui::FilmStripImage
    {
    public:
        using FilmStripImage::FilmStripImage;
    };

    static constexpr int numDivisionFrames = 6;

    GridComponent();
    ~GridComponent() override;

    // 1 -> 0, 2 -> 1, 4 -> 2, 8 -> 3, 16 -> 4, 32 -> 5; any other size gives 6.
    static int gridSizeToIndex (int size) noexcept;

    void setGridArea (juce::Rectangle<int> area) { gridArea = area; }
    juce::Rectangle<int> getGridArea() const noexcept { return gridArea; }

    // Restoring stored counts: any size is kept as given; the selectors show its index.
    void setGridColumns (int columns);
    void setGridRows (int rows);
    int getGridColumns() const noexcept { return columns; }
    int getGridRows() const noexcept { return rows; }

    // Cell sizes, snap distances and cells from the grid area and the counts; empties the
    // hovered cell and repaints.
    void updateGrid();

    float getCellWidth() const noexcept { return cellWidth; }
    float getCellHeight() const noexcept { return cellHeight; }
    float getSnapDistanceX() const noexcept { return snapX; }
    float getSnapDistanceY() const noexcept { return snapY; }
    const std::vector<juce::Rectangle<float>>& getCells() const noexcept { return cells; }
    juce::Rectangle<float> getHoveredCell() const noexcept { return hoveredCell; }

    void setGridShown (bool shouldShow);
    bool isGridShown() const noexcept { return gridShown; }

    Slider_Non_CC& getColumnsSelector() noexcept { return columnsSelector; }
    Slider_Non_CC& getRowsSelector() noexcept { return rowsSelector; }

    // The hovered cell follows the pointer (pages inherit this).
    void mouseMove (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

protected:
    // The column and row overlays for the current counts, stretched over the grid area.
    void paintGrid (juce::Graphics&);
    void updateHoveredCell (juce::Point<float> position);

private:
    void selectorChanged (Slider_Non_CC& selector, int& count);

    juce::Rectangle<int> gridArea;
    int columns = 2, rows = 2;
    float cellWidth = 0.0f, cellHeight = 0.0f, snapX = 0.0f, snapY = 0.0f;
    juce::Rectangle<float> hoveredCell;
    std::vector<juce::Rectangle<float>> cells;
    bool gridShown = true;
    juce::Image columnsImage, rowsImage;
    int gridFrameHeight = 0;
    Slider_Non_CC columnsSelector, rowsSelector;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GridComponent)
};
}
