// The line-shape editor: which points show, drag limits and snapping, bending a segment,
// adding and removing points by double-click, and a layout that leaves the data alone.

#include "engine/tables/LFOTable.h"
#include "engine/tables/TableIdentifiers.h"
#include "tableeditor/lineeditor/LineSourceEditor.h"
#include "tableeditor/timeline/GridComponent.h"
#include "testkit/ParameterLayoutHost.h"
#include "tests/support/MouseEvents.h"

#include <gtest/gtest.h>

using namespace tessel::tables;

namespace
{
constexpr float W = 1375.0f, H = 451.0f, step = W / 256.0f;

struct LineEditor : testing::Test
{
    tessel::ParameterLayoutHost host;
    LineSource source { 0 };   // (0, 0.5), (0.25, 1), (0.75, 0), (1, 0.5)
    LineSourceEditor editor { host.state };

    LineEditor() { editor.setSize ((int) W, (int) H); }

    void usePoints (std::initializer_list<std::pair<float, float>> points)
    {
        source.getState().removeAllChildren (nullptr);
        for (auto [x, y] : points)
            source.addPoint (x, y, 0.0f);
        editor.setLineSource (&source);
    }

    double x (int k) const { return editor.getPoint (k).getX(); }
    double y (int k) const { return editor.getPoint (k).getY(); }
    double power (int k) const { return editor.getPoint (k).getPointTree().getProperty (tessel::TableIDs::power); }
};

TEST_F (LineEditor, ANewShapeShowsItsTwoInnerPointsCentredOnTheirPlaces)
{
    editor.setLineSource (&source);
    ASSERT_EQ (editor.getNumPoints(), 4);
    EXPECT_FALSE (editor.getPoint (0).isVisible());
    EXPECT_TRUE (editor.getPoint (1).isVisible());
    EXPECT_TRUE (editor.getPoint (2).isVisible());
    EXPECT_FALSE (editor.getPoint (3).isVisible());
    EXPECT_EQ (editor.getPoint (1).getCentre(), juce::Point<int> (344, 451));
    EXPECT_EQ (editor.getPoint (2).getCentre(), juce::Point<int> (1031, 0));

    // The outline runs from the middle of the left edge to the middle of the right edge.
    const auto bounds = editor.getOutline().getBounds();
    EXPECT_EQ (bounds, juce::Rectangle<float> (0.0f, 0.0f, W, H));
}

TEST_F (LineEditor, DraggedPointsStopOneStepShortOfTheirNeighboursAndTheEdges)
{
    editor.setLineSource (&source);
    editor.movePoint (1, 1200.0f, 100.0f, false);   // past point 2 (centre 1031)
    EXPECT_NEAR (x (1), (1031.0f - step) / W, 1e-6);
    EXPECT_LT (x (1), x (2));
    EXPECT_NEAR (y (1), 100.0 / H, 1e-6);

    editor.movePoint (2, 5000.0f, -40.0f, false);   // past the right edge, above the top
    EXPECT_NEAR (x (2), (W - step) / W, 1e-6);
    EXPECT_EQ (y (2), 0.0);
    editor.movePoint (1, -100.0f, 900.0f, false);    // past the left edge, below the bottom
    EXPECT_NEAR (x (1), step / W, 1e-6);
    EXPECT_EQ (y (1), 1.0);

    // Without horizontal room only the height changes, and it is still limited.
    usePoints ({ { 0.0f, 0.5f }, { 0.5f, 0.2f }, { 0.503f, 0.8f }, { 0.506f, 0.3f }, { 1.0f, 0.5f } });
    editor.movePoint (2, 100.0f, -10.0f, false);
    EXPECT_FLOAT_EQ ((float) x (2), 0.503f);
    EXPECT_EQ (y (2), 0.0);
    editor.movePoint (2, 100.0f, 1000.0f, false);
    EXPECT_EQ (y (2), 1.0);
}

TEST_F (LineEditor, ASingleInnerPointNeverPassesTheRightEdge)
{
    usePoints ({ { 0.0f, 0.5f }, { 0.5f, 0.0f }, { 1.0f, 0.5f } });
    editor.movePoint (1, 5000.0f, 10.0f, false);
    EXPECT_NEAR (x (1), (W - step) / W, 1e-6);
    EXPECT_LT (x (1), 1.0);
}

TEST_F (LineEditor, LayingOutMovesNoPoint)
{
    source.resetToRamp();   // inner points at x = 0 and x = 1
    editor.setLineSource (&source);
    const auto before = source.getState().createCopy();
    editor.setSize (700, 300);
    editor.setSize ((int) W, (int) H);
    EXPECT_TRUE (source.getState().isEquivalentTo (before));
    EXPECT_EQ (editor.getPoint (1).getCentre(), juce::Point<int> (0, 451));
}

TEST_F (LineEditor, SnappingPullsDownToTheGridLineBelowOnly)
{
    GridComponent grid;
    grid.setGridArea ({ 0, 0, (int) W, (int) H });
    grid.setGridColumns (4);   // cells 343.75 wide: snap within 120.3 above a line
    grid.setGridRows (4);      // cells 112.75 high: snap within 39.46
    grid.updateGrid();
    editor.setGridComponent (&grid);
    editor.setLineSource (&source);

    editor.movePoint (1, 343.75f + 100.0f, 112.75f + 30.0f, true);
    EXPECT_NEAR (x (1), 0.25, 1e-6);
    EXPECT_NEAR (y (1), 0.25, 1e-6);
    editor.movePoint (1, 343.75f - 10.0f, 112.75f - 5.0f, true);    // just below a line: stays
    EXPECT_NEAR (x (1), (343.75 - 10.0) / W, 1e-6);
    EXPECT_NEAR (y (1), (112.75 - 5.0) / H, 1e-6);
    editor.movePoint (1, 343.75f + 100.0f, 112.75f + 30.0f, false);  // no snapping without Ctrl
    EXPECT_NEAR (x (1), 443.75 / W, 1e-6);
}

TEST_F (LineEditor, DraggingBetweenPointsBendsTheSegmentByItsDirection)
{
    editor.setLineSource (&source);
    const auto drag = [&] (float px, float fromY, float toY) {
        const juce::Point<float> down (px, fromY);
        editor.mouseDown (tessel::test::mouseAt (editor, down));
        editor.mouseDrag (tessel::test::mouseAt (editor, { px, toY }, {}, down));
    };

    // Segment 0 falls on screen (start above end): dragging up raises its power.
    drag (100.0f, 300.0f, 300.0f - 0.1f * H);
    EXPECT_NEAR (power (0), 0.9, 1e-5);
    // Segment 1 rises on screen (start below end): dragging up lowers it.
    drag (700.0f, 300.0f, 300.0f - 0.1f * H);
    EXPECT_NEAR (power (1), -0.9, 1e-5);
    // Never beyond -20 .. 20.
    drag (700.0f, 400.0f, 400.0f - 10.0f * H);
    EXPECT_EQ (power (1), -20.0);
    drag (100.0f, 0.0f, 10.0f * H);
    EXPECT_EQ (power (0), -20.0);
}

TEST_F (LineEditor, DoubleClicksAddAndRemovePoints)
{
    editor.setLineSource (&source);
    editor.mouseDoubleClick (tessel::test::mouseAt (editor, { W / 2.0f, H / 4.0f }));
    ASSERT_EQ (editor.getNumPoints(), 5);
    EXPECT_EQ (x (2), 0.5);
    EXPECT_EQ (y (2), 0.25);
    EXPECT_EQ (power (2), 1.0);
    EXPECT_TRUE (editor.getPoint (2).isVisible());

    for (int k = 3; k >= 1; --k)
        editor.mouseDoubleClick (tessel::test::mouseAt (editor.getPoint (k), { 10.0f, 10.0f }));
    ASSERT_EQ (editor.getNumPoints(), 2);
    EXPECT_EQ (source.getState().getNumChildren(), 2);
    for (int i = 0; i < 256; ++i)
        ASSERT_FLOAT_EQ (source.getShape()[i], 0.5f) << i;   // a straight line
}

// A shape takes at most one point per rendered sample and its two ends; the largest
// patch, and so the patch file cap, rests on that bound.
TEST_F (LineEditor, DoubleClicksAddNoPointBeyondTheLimit)
{
    source.getState().removeAllChildren (nullptr);
    for (int i = 0; i < LineSource::maxPoints; ++i)
        source.addPoint ((float) i / (float) (LineSource::maxPoints - 1), 0.5f, 0.0f);
    editor.setLineSource (&source);
    ASSERT_EQ (editor.getNumPoints(), LineSource::maxPoints);

    editor.mouseDoubleClick (tessel::test::mouseAt (editor, { W / 2.0f + step / 3.0f, H / 8.0f }));
    EXPECT_EQ (editor.getNumPoints(), LineSource::maxPoints);
    EXPECT_EQ (source.getState().getNumChildren(), LineSource::maxPoints);
}

TEST_F (LineEditor, EditsReachTheTableThatOwnsTheShape)
{
    LFOTable table;
    auto* shape = table.getSource (0);
    editor.setLineSource (shape);
    const std::vector<float> before (table.getFrameWave (0), table.getFrameWave (0) + 256);
    editor.movePoint (1, 500.0f, 200.0f, false);
    EXPECT_NE (std::vector<float> (table.getFrameWave (0), table.getFrameWave (0) + 256), before);
    for (int i = 0; i < 256; ++i)
        ASSERT_FLOAT_EQ (table.getFrameWave (0)[i], shape->getShape()[i]) << i;
}
}
