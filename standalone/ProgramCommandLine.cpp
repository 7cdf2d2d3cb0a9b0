/*
 * Checks the arguments in two passes: the first looks for a help request, the second reports the
 * first argument that is not empty. An empty result tells the caller to go on starting.
 */
#include "standalone/ProgramCommandLine.h"

#include <cstdio>

namespace tessel
{
namespace
{
    const char* const usageLine = "usage: Zentrova3 [-h | --help]\n";
}

const char* const standaloneHelp =
    "usage: Zentrova3 [-h | --help]\n"
    "\n"
    "Plays the instrument on this machine's audio and MIDI devices, in a window that shows\n"
    "its editor. It takes no other arguments: the devices, the MIDI inputs and the MIDI\n"
    "channel are chosen on the audio and MIDI page of the settings dialog (the gear), and\n"
    "they and the window's position are kept in Tessel/Zentrova3/Zentrova3.settings under\n"
    "$XDG_CONFIG_HOME (default ~/.config).\n"
    "\n"
    "  -h, --help   this text\n";

std::optional<int> answerCommandLine (const juce::StringArray& arguments)
{
    // Help wins wherever it stands: "--other --help" prints the help text and returns 0, because
    // no argument is rejected until this pass is done.
    for (const auto& argument : arguments)
    {
        if (argument == "--help" || argument == "-h")
        {
            std::fputs (standaloneHelp, stdout);
            std::fflush (stdout);
            return 0;
        }
    }

    for (const auto& argument : arguments)
    {
        // Empty arguments are ignored, so a command line made up of nothing else still starts the
        // program.
        if (argument.isEmpty())
            continue;
        const auto problem = argument.startsWithChar ('-') ? "unknown option '" + argument + "'"
                                                          : "unexpected argument '" + argument + "'";
        std::fprintf (stderr, "Zentrova3: %s\n%s", problem.toRawUTF8(), usageLine);
        std::fflush (stderr);
        return 2;
    }
    return {};
}
}
