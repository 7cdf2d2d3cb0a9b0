// zen-render: renders MIDI through the processor offline into a WAV file (zen-render
// --help, RenderOptions.cpp, explains the command line). It plays in a private home
// (PrivateHome.h), so it never writes into the user's. On success it says on the
// standard output what it wrote. A failed rendering prints one line and exits with 1; a
// bad command line prints what is wrong and the usage, and exits with 2.

#include "tools/common/CommandLine.h"
#include "tools/zen-render/OfflineRender.h"
#include "tools/zen-render/PrivateHome.h"

#include <juce_events/juce_events.h>

#include <cstdio>

int main (int argc, char** argv)
{
    std::string error;
    const auto options = tessel::render::parseOptions (std::vector<std::string> (argv + 1, argv + argc), error);
    if (! options)
        return tessel::commandline::refuse ("zen-render", error, tessel::render::usageText);
    if (options->help)
        return tessel::commandline::showHelp (tessel::render::helpText);

    const tessel::render::PrivateHome home;
    if (! home.isValid())
    {
        std::fprintf (stderr, "zen-render: cannot make a temporary folder to play in\n");
        return 1;
    }

    tessel::render::Written written;
    bool rendered = false;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        rendered = tessel::render::renderToFile (*options, error, written);
    }
    if (! rendered)
    {
        std::fprintf (stderr, "zen-render: %s\n", error.c_str());
        return 1;
    }
    std::printf ("zen-render: wrote %s (%.2f s, %g Hz, %s, 32-bit float)\n", written.file.getFullPathName().toRawUTF8(),
                 written.seconds, written.rate, written.channels == 1 ? "mono" : "stereo");
    return 0;
}
