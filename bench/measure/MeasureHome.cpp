/*
 * Makes a temporary home, points the environment at it and fills it by running the install script,
 * which inherits that environment, so enter() has to come before installFactoryBank().
 */
#include "bench/measure/MeasureHome.h"

#include <cstdlib>

namespace tessel::measure
{
Home::Home (const juce::String& kind)
    : root (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zen-measure-" + kind, {}, false))
{
    root.createDirectory();
}

Home::~Home()
{
    // Read only here, so it may be set at any time in the object's life.
    if (! keep)
        root.deleteRecursively();
}

void Home::enter() const
{
    ::setenv ("HOME", root.getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", root.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_DATA_HOME", root.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CACHE_HOME", root.getChildFile (".cache").getFullPathName().toRawUTF8(), 1);
    // Cleared, since values inherited from the user's session would lead outside the home.
    for (const char* name : { "XDG_RUNTIME_DIR", "XDG_DOCUMENTS_DIR", "XDG_DESKTOP_DIR" })
        ::unsetenv (name);
}

bool installFactoryBank (const juce::File& sourceFolder, const juce::File& buildFolder, juce::String& failure)
{
    juce::ChildProcess install;
    if (! install.start (juce::StringArray { "bash", sourceFolder.getChildFile ("scripts/install").getFullPathName(),
                                             buildFolder.getFullPathName() }))
    {
        failure = "scripts/install could not be started";
        return false;
    }
    // Waits until the script closes its output; left unread, a full pipe could block it.
    const auto output = install.readAllProcessOutput();
    if (install.getExitCode() == 0)
        return true;
    failure = "scripts/install failed:\n" + output;
    return false;
}
}
