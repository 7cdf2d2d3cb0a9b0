/*
 * Builds the four tables and runs rate changes, saving and loading over them. The pointer array
 * fixes the child order, so createWavetableData and applyWavetableData must walk it alike.
 */
#include "engine/tables/TableSet.h"

#include "engine/tables/TableIdentifiers.h"

namespace tessel
{
TableSet::TableSet()
    : tables { &wavetables[0], &wavetables[1], &lfoTables[0], &lfoTables[1] }
{
    wavetables[0].setParameterID ("Osc1WavetablePosition");
    wavetables[1].setParameterID ("Osc2WavetablePosition");
    lfoTables[0].setParameterID ("LFO1TablePosition");
    lfoTables[1].setParameterID ("LFO2TablePosition");
}

void TableSet::setSampleRate (float fs) noexcept
{
    sampleRate = fs;
    wavetables[0].setSampleRate (fs);
    wavetables[1].setSampleRate (fs);
}

juce::ValueTree TableSet::createWavetableData()
{
    juce::ValueTree data (TableIDs::wavetableData);
    for (auto* table : tables)
        data.appendChild (table->getState(), nullptr);
    return data;
}

bool TableSet::applyWavetableData (const juce::ValueTree& wavetableData)
{
    bool allTaken = true;
    // setState stands left of && so that it runs for each table, even after an earlier one was
    // refused.
    for (int i = 0; i < numTables; ++i)
        allTaken = tables[i]->setState (wavetableData.getChild (i)) && allTaken;
    return allTaken;
}
}
