// zen-audition: plays every patch file of a folder with a phrase suited to its category
// and prints one tab-separated line per patch (name, category, loudness in LUFS, peak in
// dBFS, the nearest other patch and its fingerprint distance), then the loudness range
// and the closest pair.
//
//   zen-audition <patch folder> [threads]

#include "patches/patchfile/PatchFile.h"
#include "tools/zen-render/PatchAudition.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: zen-audition <patch folder> [threads]\n");
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI framework;

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*.xml");
    files.sort();

    std::vector<juce::ValueTree> patches;
    for (const auto& file : files)
    {
        const auto xml = tessel::upb::readPatchXml (file);
        if (xml == nullptr)
        {
            std::fprintf (stderr, "zen-audition: cannot read %s\n", file.getFullPathName().toRawUTF8());
            return 1;
        }
        patches.push_back (juce::ValueTree::fromXml (*xml));
    }

    std::string error;
    const auto results = zen::render::auditionPatches (patches, argc > 2 ? std::atoi (argv[2]) : 8, error);
    if (! error.empty())
        std::fprintf (stderr, "zen-audition: %s\n", error.c_str());

    float quietest = 1e9f, loudest = -1e9f, closest = 1e9f;
    size_t closestA = 0, closestB = 0;
    for (size_t i = 0; i < results.size(); ++i)
    {
        float nearest = 1e9f;
        size_t nearestIndex = i;
        for (size_t j = 0; j < results.size(); ++j)
            if (j != i)
                if (const float d = zen::render::fingerprintDistance (results[i], results[j]); d < nearest)
                {
                    nearest = d;
                    nearestIndex = j;
                }
        if (nearest < closest)
        {
            closest = nearest;
            closestA = i;
            closestB = nearestIndex;
        }
        quietest = std::min (quietest, results[i].loudness);
        loudest = std::max (loudest, results[i].loudness);
        const auto metadata = patches[i].getChildWithName ("metadata");
        std::printf ("%s\t%s\t%.2f\t%.2f\t%s\t%.2f%s\n", metadata["name"].toString().toRawUTF8(),
                     metadata["category"].toString().toRawUTF8(), results[i].loudness, results[i].peakDb,
                     patches[nearestIndex].getChildWithName ("metadata")["name"].toString().toRawUTF8(), nearest,
                     results[i].finite ? "" : "\tNOT FINITE");
    }
    if (! results.empty())
        std::printf ("loudness %.2f .. %.2f LUFS (spread %.2f dB); closest pair %s / %s at %.2f dB\n", quietest, loudest,
                     loudest - quietest, patches[closestA].getChildWithName ("metadata")["name"].toString().toRawUTF8(),
                     patches[closestB].getChildWithName ("metadata")["name"].toString().toRawUTF8(), closest);
    return 0;
}
