// zen-render: renders MIDI through the processor offline into a WAV file (see
// RenderOptions.h for the command line). Errors print one line and exit with 1 (a failed
// rendering) or 2 (a bad command line).

#include "tools/zen-render/OfflineRender.h"

#include <juce_events/juce_events.h>

#include <cstdio>

int main (int argc, char** argv)
{
    std::vector<std::string> arguments (argv + 1, argv + argc);
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h"))
    {
        std::printf ("%s\n", zen::render::usageText);
        return 0;
    }

    std::string error;
    const auto options = zen::render::parseOptions (arguments, error);
    if (! options)
    {
        std::fprintf (stderr, "zen-render: %s\n", error.c_str());
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    if (! zen::render::renderToFile (*options, error))
    {
        std::fprintf (stderr, "zen-render: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
