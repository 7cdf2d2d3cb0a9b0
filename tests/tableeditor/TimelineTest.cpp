// The grid and the frame timeline: grid cells and selectors, the timeline's layout in
// the editor's design coordinates, key-frame drags (never two key frames on one
// position), the plus and minus buttons, and the key frames' windows.

#include "engine/tables/Wavetable.h"
#include "tableeditor/timeline/GridComponent.h"
#include "tableeditor/timeline/WavetableFrameTimeline.h"
#include "testkit/MessagePump.h"
#include "testkit/ParameterLayoutHost.h"
#include "tests/support/MouseEvents.h"

#include <gtest/gtest.h>

using namespace tessel::tables;

namespace
{
TEST (GridComponent, SelectorsPickPowersOfTwoAndRestoredCountsStay)
{
    // A power of two maps to its exponent. Any other count, here 3 and 31, gets 6, one past the
    // last real entry.
    for (auto [size, index] : std::vector<std::pair<int, int>> { { 1, 0 }, { 2, 1 }, { 4, 2 }, { 8, 3 }, { 16, 4 }, { 32, 5 }, { 3, 6 }, { 31, 6 } })
        EXPECT_EQ (GridComponent::gridSizeToIndex (size), index) << size;

    GridComponent grid;
    EXPECT_EQ (grid.getColumnsSelector().getValue(), 1.0);
    // The synchronous notification runs the selector's handler before setValue returns, so the
    // count can be read on the next line: entry 3 stands for 2 to the power of 3, 8 columns.
    grid.getColumnsSelector().setValue (3.0, juce::sendNotificationSync);
    EXPECT_EQ (grid.getGridColumns(), 8);
    grid.getRowsSelector().setValue (5.0, juce::sendNotificationSync);
    EXPECT_EQ (grid.getGridRows(), 32);

    grid.setGridColumns (3);   // a stored "gridX" of 3
    EXPECT_EQ (grid.getGridColumns(), 3);
    // Index 6 has no entry of its own, so the selector rests on its last one, 5, which otherwise
    // means 32. The stored count must survive that: the grid still reports 3 columns.
    EXPECT_EQ (grid.getColumnsSelector().getValue(), 5.0);
}

TEST (GridComponent, CellsRowByRowWithSnapDistancesAndAHoveredCell)
{
    GridComponent grid;
    grid.setBounds (0, 0, 2000, 1140);
    grid.setGridArea ({ 327, 378, 1375, 451 });
    // The rows stay at their default of 2, so 4 columns give 8 cells of 1375 / 4 = 343.75 by 451 /
    // 2 = 225.5.
    grid.setGridColumns (4);
    grid.updateGrid();

    ASSERT_EQ (grid.getCells().size(), 8u);
    EXPECT_FLOAT_EQ (grid.getCellWidth(), 343.75f);
    EXPECT_FLOAT_EQ (grid.getCellHeight(), 225.5f);
    EXPECT_FLOAT_EQ (grid.getSnapDistanceX(), 0.35f * 343.75f);
    EXPECT_FLOAT_EQ (grid.getSnapDistanceY(), 0.35f * 225.5f);
    // Cells are stored row by row: index 5 is 1 * 4 + 1, the second cell of the second row.
    EXPECT_EQ (grid.getCells()[5], juce::Rectangle<float> (327.0f + 343.75f, 378.0f + 225.5f, 343.75f, 225.5f));

    // Left and top edges belong to the cell, right and bottom edges to the next one.
    grid.mouseMove (tessel::test::mouseAt (grid, { 327.0f + 343.75f, 378.0f }));
    EXPECT_EQ (grid.getHoveredCell(), grid.getCells()[1]);
    // The x of 1702 is the right edge of the last column, which has no next cell to belong to, so
    // nothing is hovered.
    grid.mouseMove (tessel::test::mouseAt (grid, { 327.0f + 1375.0f, 500.0f }));
    EXPECT_TRUE (grid.getHoveredCell().isEmpty());
    // This point lies inside the first cell of the second row. Rebuilding the grid drops the
    // hover, since the remembered rectangle may no longer match a cell.
    grid.mouseMove (tessel::test::mouseAt (grid, { 400.0f, 700.0f }));
    grid.updateGrid();
    EXPECT_TRUE (grid.getHoveredCell().isEmpty());
}

// A wavetable with key frames at the given positions inside an editor-sized frame.
struct Timeline : testing::Test
{
    // Members are destroyed in reverse order, so the timeline goes before the editor it is a child
    // of, the table it was pointed at and the host whose state it was built on. Keep it last.
    tessel::ParameterLayoutHost host;
    Wavetable table;
    juce::Component editor;
    WavetableFrameTimeline timeline { host.state };

    Timeline()
    {
        // Ties the table to the parameter that the release test later reads back from the host.
        table.setParameterID ("Osc1WavetablePosition");
        editor.setName ("TableEditor");
        editor.setBounds (0, 0, 2000, 1140);
        editor.addAndMakeVisible (timeline);
        timeline.setBounds (327, 193, 1388, 165);
    }

    void useKeyFrames (std::initializer_list<int> positions)
    {
        // Start from the two default key frames at 0 and 255.
        for (int p : positions)
            if (p != 0 && p != 255)
                table.addSource (p);
        // The table is handed over only once its key frames are complete, so that there is a
        // slider for each of them.
        timeline.setTable (&table);
    }

    FramePositionSlider& sliderAt (int position)
    {
        // Found by position and not by index, because an index depends on which other key frames a
        // test uses. A wrong position throws, so a mistake in a test fails at once instead of
        // yielding a bad reference.
        for (int i = 0; i < timeline.getNumFrameSliders(); ++i)
            if (timeline.getFrameSlider (i)->getSource()->getPosition() == position)
                return *timeline.getFrameSlider (i);
        throw std::runtime_error ("no key frame there");
    }

    // Drags the window to the value as a user would, then releases it.
    void dragTo (FramePositionSlider& slider, int value)
    {
        // Listeners run inside setValue; what they post to the message loop gets 5 ms to arrive
        // before the release.
        slider.setValue (value, juce::sendNotificationSync);
        tessel::testkit::runMessagesFor (5);
        slider.mouseUp (tessel::test::mouseAt (slider, { 10.0f, 10.0f }));
    }

    std::vector<int> positions() const
    {
        // The order is the table's own and is not sorted here, so tests can check that the table
        // keeps its key frames in order.
        std::vector<int> result;
        for (auto* s : table.getSources())
            result.push_back (s->getPosition());
        return result;
    }
};

TEST_F (Timeline, LaysOutInTheEditorsDesignCoordinates)
{
    useKeyFrames ({ 0, 128, 255 });
    EXPECT_EQ (timeline.getTransport().getBounds(), juce::Rectangle<int> (31, 108, 1330, 65));
    EXPECT_EQ (timeline.getAddFrameSlider().getBounds(), juce::Rectangle<int> (1, 4, 1389, 104));
    ASSERT_EQ (timeline.getNumFrameSliders(), 3);
    // Each key frame's slider covers the whole strip, with the same bounds as the add strip. Only
    // the narrow hit area lets a click reach the right one among these stacked components.
    EXPECT_EQ (timeline.getFrameSlider (0)->getBounds(), juce::Rectangle<int> (1, 4, 1389, 104));

    // Windows are hit only around their value: 58 + 1273 * p pixels, 116 wide, 70 high.
    EXPECT_EQ (timeline.getFrameSlider (0)->getHitArea(), juce::Rectangle<int> (0, 4, 116, 70));
    // The centre is cut to an integer before half the width is taken off: 58 + 1273 * 128 / 255 =
    // 696.99 becomes 696, so the area starts at 638. The point at x 10 below is therefore a miss.
    EXPECT_EQ (sliderAt (128).getHitArea(), juce::Rectangle<int> ((int) (58 + 1273.0 * 128 / 255) - 58, 4, 116, 70));
    EXPECT_TRUE (sliderAt (128).hitTest (sliderAt (128).getHitArea().getCentreX(), 30));
    EXPECT_FALSE (sliderAt (128).hitTest (10, 30));

    EXPECT_FALSE (timeline.getFrameSlider (0)->isDraggable());
    EXPECT_TRUE (timeline.getFrameSlider (1)->isDraggable());
    EXPECT_FALSE (timeline.getFrameSlider (2)->isDraggable());
}

TEST_F (Timeline, ADraggedKeyFrameNeverLandsOnATakenPosition)
{
    struct Case { std::initializer_list<int> keys; int from, to, expected; };
    // A taken target is first searched upwards, and downwards only when everything up to 255 is
    // taken. So 101 goes past 102 to 103, while 254 with 255 behind it turns back to 253.
    const Case cases[] = {
        { { 0, 50, 100, 255 }, 50, 100, 101 },                  // pushed on past the taken one
        { { 0, 50, 100, 101, 102, 255 }, 50, 101, 103 },        // and on while the next is taken too
        { { 0, 50, 100, 255 }, 50, 70, 70 },                    // a free position is kept
        { { 0, 50, 254, 255 }, 50, 254, 253 },                  // 254 and 255 taken: nearest free below
        { { 0, 50, 254, 255 }, 50, 255, 253 },
        { { 0, 50, 252, 253, 254, 255 }, 50, 254, 251 },
        { { 0, 50, 255 }, 50, 0, 1 },
    };
    for (const auto& c : cases)
    {
        // The cases share one table and one timeline, so the key frames of the previous case have
        // to go before the next ones are added.
        table.resetToDefault();
        useKeyFrames (c.keys);
        dragTo (sliderAt (c.from), c.to);
        const auto after = positions();
        EXPECT_TRUE (std::find (after.begin(), after.end(), c.expected) != after.end()) << c.from << " -> " << c.to;
        // adjacent_find sees only neighbouring duplicates; together with the sorted check below it
        // rules out any shared position.
        EXPECT_TRUE (std::adjacent_find (after.begin(), after.end()) == after.end()) << "two key frames share a position";
        EXPECT_TRUE (std::is_sorted (after.begin(), after.end()));
    }
}

TEST_F (Timeline, ReleasingAKeyFrameMovesTheTransportAndTheParameter)
{
    useKeyFrames ({ 0, 40, 255 });
    dragTo (sliderAt (40), 90);
    EXPECT_EQ (positions(), (std::vector<int> { 0, 90, 255 }));
    EXPECT_EQ (timeline.getTransport().getValue(), 90.0);
    // The parameter is read only after the message loop has had time to carry the change to it.
    tessel::testkit::runMessagesFor (20);
    EXPECT_EQ ((int) host.plain ("Osc1WavetablePosition"), 90);
    EXPECT_TRUE (timeline.getMinusButton().isVisible());
}

TEST_F (Timeline, EndKeyFramesCannotBeDragged)
{
    useKeyFrames ({ 0, 128, 255 });
    // The middle key frame goes last as the counter-check: the same gesture must move it, which
    // shows that the ends stayed put because they are fixed and not because the drag did nothing.
    for (int index : { 0, 2, 1 })
    {
        auto& slider = *timeline.getFrameSlider (index);
        const auto hit = slider.getHitArea().getCentre().toFloat();
        const auto before = slider.getValue();
        slider.mouseDown (tessel::test::mouseAt (slider, hit));
        // At 1273 pixels for the full range, 300 pixels are about 60 positions, far more than
        // rounding could hide.
        slider.mouseDrag (tessel::test::mouseAt (slider, hit - juce::Point<float> (300.0f, 0.0f), {}, hit));
        EXPECT_EQ (slider.getValue() != before, index == 1) << index;
        slider.mouseUp (tessel::test::mouseAt (slider, hit - juce::Point<float> (300.0f, 0.0f), {}, hit));
    }
    EXPECT_EQ (positions().front(), 0);
    EXPECT_EQ (positions().back(), 255);
}

TEST_F (Timeline, PlusBesideAFreePositionMinusBesideAKeyFrameNeitherAtTheEnds)
{
    useKeyFrames ({ 0, 128, 255 });
    auto& plus = timeline.getPlusButton();
    auto& minus = timeline.getMinusButton();
    const int halfWidth = plus.getWidth() == 29 ? 14 : plus.getWidth() / 2;   // 14 with the skin's 29-pixel buttons

    // Transport (31, 108, 1330, 65), thumb radius 12: centre = 43 + (int) (p / 255 * 1306).
    timeline.setPosition (100);
    EXPECT_TRUE (plus.isVisible());
    EXPECT_FALSE (minus.isVisible());
    // For 100 this is 43 + 512 = 555, the thumb's centre. A 29-pixel plus button then sits at 555
    // + 14 + 30 = 599, with its top at 149.
    const int centre100 = 43 + (int) (100.0 / 255.0 * 1306.0);
    EXPECT_EQ (plus.getPosition(), juce::Point<int> (centre100 + halfWidth + 30, 108 + 65 - 32 + 16 - 8));

    timeline.setPosition (128);
    EXPECT_FALSE (plus.isVisible());
    EXPECT_TRUE (minus.isVisible());
    // The minus button mirrors this to the left: 43 + 655 = 698 for 128, less 14 and 30, is 654.
    EXPECT_EQ (minus.getX(), 43 + (int) (128.0 / 255.0 * 1306.0) - halfWidth - 30);

    // The end positions hold key frames already, so there is nothing to add, and these two are not
    // offered for removal either.
    for (int end : { 0, 255 })
    {
        timeline.setPosition (end);
        EXPECT_FALSE (plus.isVisible());
        EXPECT_FALSE (minus.isVisible());
    }
}

TEST_F (Timeline, TheAddStripFollowsThePointerAndAddsOnlyWhileHovered)
{
    useKeyFrames ({ 0, 255 });
    auto& strip = timeline.getAddFrameSlider();
    int added = 0;
    strip.onDoubleClick = [&] { ++added; };

    // Events that land on the timeline itself reach the strip too, in the strip's coordinates.
    strip.mouseMove (tessel::test::mouseAt (timeline, { 1.0f + 1389.0f * 0.5f, 50.0f }));
    EXPECT_NEAR (strip.getValue(), 128.0, 0.5);

    // The earlier move does not count as hovering; only mouseEnter does, so this double click adds
    // nothing.
    strip.mouseDoubleClick (tessel::test::mouseAt (strip, { 100.0f, 50.0f }));
    EXPECT_EQ (added, 0);
    strip.mouseEnter (tessel::test::mouseAt (strip, { 100.0f, 50.0f }));
    strip.mouseDoubleClick (tessel::test::mouseAt (strip, { 100.0f, 50.0f }));
    EXPECT_EQ (added, 1);
    // An accepted double click also ends the hover, so another one needs the pointer to enter
    // again.
    EXPECT_FALSE (strip.isHovering());
}

TEST_F (Timeline, AKeyFrameBeyondFullScaleIsDrawnScaledButKeepsItsSamples)
{
    useKeyFrames ({ 0, 128, 255 });
    auto* key = table.getSource (1);
    // This points at the key frame's live samples, not a copy, so any scaling done in place while
    // painting would show up in the comparison at the end.
    float* wave = key->getWave();
    for (int i = 0; i < 256; ++i)
        wave[i] = 3.0f * std::sin ((float) i * 0.0245f) + 1.0f;   // -2 .. 4
    const std::vector<float> before (wave, wave + 256);

    auto& slider = sliderAt (128);
    // Painting into an image runs the real paint code without a window on screen.
    juce::Image image (juce::Image::ARGB, slider.getWidth(), slider.getHeight(), true);
    juce::Graphics g (image);
    slider.paintEntireComponent (g, false);

    // What is heard and saved does not depend on what was drawn.
    EXPECT_EQ (std::vector<float> (wave, wave + 256), before);
}
}
