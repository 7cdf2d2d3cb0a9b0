/*
 * Keeps a list of line shapes and turns them into the table's frames. Resetting, loading a tree
 * and adding a source each call rebuildTable() once the list is complete, and so does the update()
 * that a listed source sends when it is edited. getFrame() then reads the published result.
 */
#include "engine/tables/LFOTable.h"

#include "engine/tables/KeySourceList.h"
#include "engine/tables/TableIdentifiers.h"
#include "engine/tables/TableTreeCheck.h"

namespace KeySourceList = tessel::KeySourceList;
namespace TableIDs = tessel::TableIDs;
namespace TableTreeCheck = tessel::TableTreeCheck;

LFOTable::LFOTable()
    : TableBase (false)
{
    resetToDefault();
}

LFOTable::~LFOTable()
{
    clearSources();
}

void LFOTable::clearSources()
{
    KeySourceList::clear (sources, this);
}

void LFOTable::resetToDefault()
{
    clearSources();

    sources.push_back (std::make_unique<LineSource> (0));
    auto ramp = std::make_unique<LineSource> (255);
    ramp->resetToRamp();
    sources.push_back (std::move (ramp));

    // Attached only once both lines are finished, so building them triggers no rebuild; the single
    // one below covers both.
    for (auto& source : sources)
        source->addListener (this);

    interpolationType = 1;
    state = juce::ValueTree (TableIDs::table);
    rebuildTable();
    updateStateTree();
}

void LFOTable::update()
{
    rebuildTable();
}

LineSource* LFOTable::getSource (int index) const
{
    return KeySourceList::at (sources, index);
}

std::vector<SourceBase*> LFOTable::getSources() const
{
    return KeySourceList::asSourceBases (sources);
}

juce::String LFOTable::getFileExtension() const
{
    return TableIDs::lfoTableExtension;
}

LineSource* LFOTable::addSource (int position)
{
    // Between the default sources at 0 and 255, position 128 lands at index 1. The table keeps
    // ownership of the returned source.
    auto* added = KeySourceList::insertByPosition (sources, std::make_unique<LineSource> (position), this);
    rebuildTable();
    return added;
}

bool LFOTable::setState (const juce::ValueTree& tree)
{
    if (! TableTreeCheck::isValidLFOTable (tree))
    {
        // A refused tree does not leave the old content in place: the table falls back to its
        // default shapes.
        resetToDefault();
        return false;
    }

    state = tree;
    clearSources();

    // One key source per child, in the tree's order, whatever its type: the child's
    // properties and points replace the new line's (which sets its position and
    // renders it).
    for (const auto& child : tree)
    {
        auto source = std::make_unique<LineSource> (0);
        source->setPoints (child);
        sources.push_back (std::move (source));
    }

    for (auto& source : sources)
        source->addListener (this);

    rebuildTable();
    return true;
}

void LFOTable::rebuildTable()
{
    beginRender();
    renderLinearMorph (sortedByPosition (getSources()));
    publishRender();
}

void LFOTable::getFrame (float, int frame, float* output) const noexcept
{
    frame = juce::jlimit (0, numFrames - 1, frame);
    // Stays in scope until the copy is done, because wave is obtained through it.
    const ScopedFrontRead read (*this);
    const float* wave = read.wave (frame);
    for (int s = 0; s < frameSize; ++s)
        output[s] = 2.0f * wave[s] - 1.0f;
}
