#include "engine/tables/LFOTable.h"
#include "engine/tables/TableIdentifiers.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

namespace TableIDs = tessel::TableIDs;

namespace
{
std::vector<float> frameOf (const TableBase& table, int frame)
{
    std::vector<float> out (TableBase::outputFloats, 0.0f);
    table.getFrame (1.0f, frame, out.data());
    out.resize (256);
    return out;
}

std::unique_ptr<LineSource> lineWith (std::initializer_list<std::array<float, 3>> points)
{
    auto line = std::make_unique<LineSource> (0);
    line->getState().removeAllChildren (nullptr);
    for (auto& p : points)
        line->addPoint (p[0], p[1], p[2]);
    return line;
}
}

TEST (LFOTable, NewTableFrameZeroIsATriangleAndFrame255ARamp)
{
    LFOTable table;
    EXPECT_EQ (table.getTableType(), 1);
    EXPECT_EQ (table.getFileExtension(), ".tsln");
    ASSERT_EQ (table.getNumSources(), 2);

    const auto triangle = frameOf (table, 0);
    EXPECT_FLOAT_EQ (triangle[0], 0.0f);
    EXPECT_FLOAT_EQ (triangle[64], -1.0f);
    EXPECT_FLOAT_EQ (triangle[65], -1.0f);    // the sample that passes a point still holds it
    EXPECT_FLOAT_EQ (triangle[192], 1.0f);
    EXPECT_FLOAT_EQ (triangle[255], 0.015625f);   // on its way back to 0
    for (int s = 1; s < 64; ++s)
        EXPECT_LT (triangle[(size_t) s], triangle[(size_t) s - 1]) << s;

    const auto ramp = frameOf (table, 255);
    EXPECT_FLOAT_EQ (ramp[0], -1.0f);
    EXPECT_FLOAT_EQ (ramp[1], -1.0f);
    EXPECT_FLOAT_EQ (ramp[2], -1.0f + 2.0f * 2.0f / 256.0f);
    EXPECT_FLOAT_EQ (ramp[255], -1.0f + 2.0f * 255.0f / 256.0f);

    // Linear in time between the two.
    const auto middle = frameOf (table, 85);
    for (int s = 0; s < 256; s += 17)
        EXPECT_NEAR (middle[(size_t) s], triangle[(size_t) s] + (ramp[(size_t) s] - triangle[(size_t) s]) * (85.0f / 255.0f), 1.0e-6);
}

TEST (LineSource, SegmentShapes)
{
    // Equal x: a vertical jump. The sample that passes x = 0.5 still holds the old
    // segment; the zero-width segment is passed over in the same step.
    auto jump = lineWith ({ { 0.0f, 1.0f, 0.0f }, { 0.5f, 1.0f, 0.0f }, { 0.5f, 0.0f, 0.0f }, { 1.0f, 0.0f, 0.0f } });
    EXPECT_FLOAT_EQ (jump->getShape()[127], 0.0f);
    EXPECT_FLOAT_EQ (jump->getShape()[129], 0.0f);
    EXPECT_FLOAT_EQ (jump->getShape()[130], 1.0f);
    EXPECT_FLOAT_EQ (jump->getShape()[200], 1.0f);

    // Power below 0.01 is straight; positive powers hold the start value and bend late.
    auto straight = lineWith ({ { 0.0f, 0.0f, 0.005f }, { 1.0f, 1.0f, 0.0f } });
    auto late = lineWith ({ { 0.0f, 0.0f, 5.0f }, { 1.0f, 1.0f, 0.0f } });
    auto early = lineWith ({ { 0.0f, 0.0f, -5.0f }, { 1.0f, 1.0f, 0.0f } });
    EXPECT_FLOAT_EQ (straight->getShape()[128], 0.5f);
    EXPECT_GT (late->getShape()[128], 0.9f);    // shape is 1 - y: still near the start value
    EXPECT_LT (early->getShape()[128], 0.1f);
    EXPECT_NEAR (late->getShape()[128], 1.0 - (std::exp (2.5) - 1.0) / (std::exp (5.0) - 1.0), 1.0e-6);
}

TEST (LineSource, PointsStaySortedAndEditsRenderAndNotify)
{
    struct Counter : SourceBase::Listener
    {
        int calls = 0;
        void update() override { ++calls; }
    } counter;

    LineSource line (7);
    EXPECT_EQ (line.getPosition(), 7);
    EXPECT_EQ ((int) line.getState().getProperty (TableIDs::position), 7);
    line.addListener (&counter);

    line.addPoint (0.5f, 0.2f, 0.0f);
    auto points = line.getState();
    for (int i = 1; i < points.getNumChildren(); ++i)
        EXPECT_LE ((double) points.getChild (i - 1).getProperty (TableIDs::x), (double) points.getChild (i).getProperty (TableIDs::x));
    EXPECT_EQ (counter.calls, 1);

    points.getChild (0).setProperty (TableIDs::y, 0.0, nullptr);
    EXPECT_EQ (counter.calls, 2);
    EXPECT_FLOAT_EQ (line.getShape()[0], 1.0f);

    points.setProperty (TableIDs::position, 9, nullptr);
    EXPECT_EQ (line.getPosition(), 9);
}

TEST (LFOTable, AddSourceInsertsAfterEqualPositionsAndRemoveDoesNothing)
{
    LFOTable table;
    auto* added = table.addSource (100);
    ASSERT_EQ (table.getNumSources(), 3);
    EXPECT_EQ (table.getSource (1), added);
    EXPECT_EQ (table.getSource (3), nullptr);

    // A new line at 100 has the default triangle, so frame 100 is that triangle.
    EXPECT_EQ (frameOf (table, 100), frameOf (table, 0));

    auto* second = table.addSource (100);
    EXPECT_EQ (table.getSource (2), second);

    table.removeSource (100);
    EXPECT_EQ (table.getNumSources(), 4);
}

TEST (LFOTable, StateRoundTripAndReaderFlags)
{
    LFOTable source;
    source.getSource (0)->addPoint (0.6f, 0.9f, 3.0f);
    auto tree = source.getState();
    ASSERT_EQ (tree.getNumChildren(), 2);
    EXPECT_EQ (tree.getChild (0).getType(), TableIDs::lineSource);

    LFOTable copy;
    for (int slot : { 0, 128, 255 })
        copy.takeReaderFlag (slot);
    ASSERT_TRUE (copy.setState (tree));
    EXPECT_TRUE (copy.isReaderFlagSet (0));
    EXPECT_TRUE (copy.isReaderFlagSet (128));
    EXPECT_TRUE (copy.takeReaderFlag (255));
    EXPECT_FALSE (copy.isReaderFlagSet (255));

    for (int frame : { 0, 31, 255 })
        EXPECT_EQ (frameOf (copy, frame), frameOf (source, frame)) << frame;
    EXPECT_TRUE (copy.getState().isEquivalentTo (tree));
}

TEST (LFOTable, StoredPointsAreSortedOnLoad)
{
    // A saw stored with its points in reverse order, and many points in between.
    juce::ValueTree line (TableIDs::lineSource, { { TableIDs::position, 255 } });
    for (int i = 2000; i >= 0; --i)
        line.appendChild (juce::ValueTree (TableIDs::point, { { TableIDs::x, i / 2000.0 }, { TableIDs::y, 1.0 - i / 2000.0 }, { TableIDs::power, 0.0 } }), nullptr);
    juce::ValueTree tree (TableIDs::table);
    tree.appendChild (LineSource (0).getState().createCopy(), nullptr);
    tree.appendChild (line, nullptr);

    LFOTable table;
    ASSERT_TRUE (table.setState (tree));
    auto* loaded = table.getSource (1);
    EXPECT_EQ (loaded->getPosition(), 255);
    EXPECT_EQ ((double) loaded->getState().getChild (0).getProperty (TableIDs::x), 0.0);
    EXPECT_EQ ((double) loaded->getState().getChild (2000).getProperty (TableIDs::x), 1.0);
    // With points denser than the samples, sample k holds the first point at or after
    // sample k - 1 (x = 0.387 for k = 100, 0.7775 for k = 200).
    EXPECT_FLOAT_EQ (loaded->getShape()[100], 0.387f);
    EXPECT_FLOAT_EQ (frameOf (table, 255)[200], 2.0f * 0.7775f - 1.0f);
}
