#pragma once

// A wavetable: the key sources are single cycles (WaveSource) sorted by position; the
// frames between them are a time-domain crossfade (interpolation type 0) or a spectral
// morph (type 1: square roots of the magnitudes and the phases move linearly). A new
// wavetable holds a sine at frame 0 and a rising ramp at frame 255.

#include "engine/tables/TableBase.h"

#include <memory>
#include <vector>

class Wavetable : public TableBase
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // The table editor's audio import replaced the key sources.
        virtual void wavetableChanged() {}
        // removeSource took a key source away.
        virtual void wavetableSourceRemoved() {}
    };

    Wavetable();
    ~Wavetable() override;

    void update() override;
    int getTableType() const noexcept override { return 0; }
    WaveSource* getSource (int index) const override;
    std::vector<SourceBase*> getSources() const override;
    int getNumSources() const override { return (int) sources.size(); }
    WaveSource* addSource (int position) override;
    void removeSource (int position) override;
    juce::String getFileExtension() const override;
    bool setState (const juce::ValueTree& tree) override;
    void getFrame (float frequency, int frame, float* output) const noexcept override;
    int getBinLimit (float frequency) const noexcept override;
    void rebuildTable() override;

    // For the audio import: empty the list, append positioned key sources in order
    // (no sorting), rebuild, then tell the listeners.
    void clearSources();
    WaveSource* appendSource (std::unique_ptr<WaveSource> source);
    void sendWavetableChanged();

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    // The content of a new wavetable.
    void resetToDefault();

    // The default cycles: sine and rising ramp, each passed once through the transform
    // and back.
    static void makeDefaultSine (WaveSource& source);
    static void makeDefaultRamp (WaveSource& source);

private:
    void renderSpectralMorph (const std::vector<SourceBase*>& sorted);
    void deriveSpectraFromWaves();
    void deriveWavesFromSpectra();

    std::vector<std::unique_ptr<WaveSource>> sources;
    std::vector<Listener*> listeners;
};
