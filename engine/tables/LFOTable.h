#pragma once

// An LFO table: the key sources are line shapes (LineSource); the frames between them
// are a linear morph in time. A new LFO table holds the default triangle line at frame 0
// and a rising ramp at frame 255. Frames hold values 0..1; getFrame maps them to -1..1.

#include "engine/tables/TableBase.h"

#include <memory>
#include <vector>

class LFOTable : public TableBase
{
public:
    LFOTable();
    ~LFOTable() override;

    void update() override;
    int getTableType() const noexcept override { return 1; }
    LineSource* getSource (int index) const override;
    std::vector<SourceBase*> getSources() const override;
    int getNumSources() const override { return (int) sources.size(); }
    LineSource* addSource (int position) override;
    // Key sources are never removed from an LFO table.
    void removeSource (int) override {}
    juce::String getFileExtension() const override;
    bool setState (const juce::ValueTree& tree) override;
    void getFrame (float frequency, int frame, float* output) const noexcept override;
    int getBinLimit (float) const noexcept override { return 128; }
    void rebuildTable() override;

    void resetToDefault();

private:
    void clearSources();

    std::vector<std::unique_ptr<LineSource>> sources;
};
