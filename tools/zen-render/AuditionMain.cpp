// zen-audition: plays every patch file of a folder with a phrase suited to its category
// and prints one tab-separated line per patch (name, category, loudness in LUFS, peak in
// dBFS, the nearest other patch and its fingerprint distance), then the loudness range
// and the closest pair. Like zen-render it plays in a private home (PrivateHome.h): each
// instrument it builds would otherwise make the user patch folder and rewrite the shared
// settings and library files, once per patch, beside a DAW's instances.
//
//   zen-audition <patch folder> [threads]

#include "patches/patchfile/PatchFile.h"
#include "tools/common/CommandLine.h"
#include "tools/zen-render/PatchAudition.h"
#include "tools/zen-render/PrivateHome.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
// Shown for help and with every refused command line. The limits and default for THREADS are
// repeated by hand from main, so change both together.
constexpr const char* usage =
    "usage: zen-audition PATCH_FOLDER [THREADS]\n"
    "\n"
    "Plays every patch file (*.xml) of the folder with a phrase suited to its category and\n"
    "prints one tab-separated line per patch: name, category, loudness in LUFS, peak in\n"
    "dBFS, the nearest other patch and its distance; then the loudness range and the\n"
    "closest pair. THREADS renders that many patches side by side (1 to 64, default 8).\n";
}

int main (int argc, char** argv)
{
    namespace cl = tessel::commandline;
    // The command line is checked in full before the private home is made, so a refused call
    // creates no folder.
    if (cl::asksForHelp (argc, argv))
        return cl::showHelp (usage);
    if (const char* option = cl::firstOption (argc, argv))
        return cl::refuse ("zen-audition", std::string ("unknown option ") + option, usage);
    // argc counts the program name: 2 is the folder alone, 3 adds the thread count.
    if (argc < 2 || argc > 3)
        return cl::refuse ("zen-audition", argc < 2 ? "no patch folder given" : "too many arguments", usage);
    int threads = 8;
    if (argc == 3)
    {
        const juce::String text (argv[2]);
        // getIntValue stops at the first character that is no digit, so "8x" would pass as 8
        // without the digits-only test. The two-character limit keeps long numbers from
        // overflowing, and an empty argument reads as 0 and is refused.
        threads = text.getIntValue();
        if (! text.containsOnly ("0123456789") || text.length() > 2 || threads < 1 || threads > 64)
            return cl::refuse ("zen-audition", "THREADS is a whole number from 1 to 64, not \"" + std::string (argv[2]) + "\"", usage);
    }
    // Made before the framework and any instrument, so that nothing looks up the user's folders
    // first; as the earlier local it also outlives the framework object.
    const tessel::render::PrivateHome home ("zen-audition");
    if (! home.isValid())
    {
        std::fprintf (stderr, "zen-audition: cannot make a temporary folder to play in\n");
        return 1;
    }
    juce::ScopedJuceInitialiser_GUI framework;

    // A relative path is taken from the working directory; an absolute one replaces it.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    if (! folder.isDirectory())
    {
        std::fprintf (stderr, "zen-audition: no such folder: %s\n", folder.getFullPathName().toRawUTF8());
        return 1;
    }
    // Subfolders are not searched. Sorting fixes the order of the output lines, since the file
    // system promises none, and with it which patch wins a tie below.
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*.xml");
    files.sort();
    if (files.isEmpty())
    {
        std::fprintf (stderr, "zen-audition: no patch files (*.xml) in %s\n", folder.getFullPathName().toRawUTF8());
        return 1;
    }

    // Filled in file order; the index into this list is also the index used for the results. One
    // unreadable file ends the run before anything is played.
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

    // An error does not stop the report: whatever results came back are still printed, and the
    // exit status tells of the failure at the end.
    std::string error;
    const auto results = tessel::render::auditionPatches (patches, threads, error);
    if (! error.empty())
        std::fprintf (stderr, "zen-audition: %s\n", error.c_str());

    // Starting values beyond any real reading, so the first result replaces them.
    float quietest = 1e9f, loudest = -1e9f, closest = 1e9f;
    size_t closestA = 0, closestB = 0;
    for (size_t i = 0; i < results.size(); ++i)
    {
        // Every patch is compared with all the others, so ten patches take 90 distance calls. With
        // a single patch the index stays on the patch itself, which keeps the name lookup below
        // valid.
        float nearest = 1e9f;
        size_t nearestIndex = i;
        for (size_t j = 0; j < results.size(); ++j)
            if (j != i)
                if (const float d = tessel::render::fingerprintDistance (results[i], results[j]); d < nearest)
                {
                    nearest = d;
                    nearestIndex = j;
                }
        // Strictly less, so the first pair found at the smallest distance is kept.
        if (nearest < closest)
        {
            closest = nearest;
            closestA = i;
            closestB = nearestIndex;
        }
        // With the running value as first argument, a NaN loudness compares false and leaves both
        // extremes as they were.
        quietest = std::min (quietest, results[i].loudness);
        loudest = std::max (loudest, results[i].loudness);
        const auto metadata = patches[i].getChildWithName ("metadata");
        // The marker is an extra last column that appears only on patches whose result is not
        // finite, so ordinary lines keep six columns.
        std::printf ("%s\t%s\t%.2f\t%.2f\t%s\t%.2f%s\n", metadata["name"].toString().toRawUTF8(),
                     metadata["category"].toString().toRawUTF8(), results[i].loudness, results[i].peakDb,
                     patches[nearestIndex].getChildWithName ("metadata")["name"].toString().toRawUTF8(), nearest,
                     results[i].finite ? "" : "\tNOT FINITE");
    }
    // Without results the extremes still hold their starting values, so the summary is left out.
    // Loudness from -20 to -14 LUFS gives a spread of 6 dB.
    if (! results.empty())
        std::printf ("loudness %.2f .. %.2f LUFS (spread %.2f dB); closest pair %s / %s at %.2f dB\n", quietest, loudest,
                     loudest - quietest, patches[closestA].getChildWithName ("metadata")["name"].toString().toRawUTF8(),
                     patches[closestB].getChildWithName ("metadata")["name"].toString().toRawUTF8(), closest);
    return error.empty() ? 0 : 1;
}
