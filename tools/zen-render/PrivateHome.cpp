/*
 * Moves the process's environment into a fresh temporary folder for the lifetime of one object and
 * puts it back afterwards. The constructor works in a fixed order: make the folder, find the
 * user's settings file, save the variables, repoint them, then copy the settings in. The
 * destructor restores the saved values before it deletes the folder.
 */
#include "tools/zen-render/PrivateHome.h"

#include "platform/RegularFileReader.h"
#include "model/CompressedTreeFile.h"
#include "model/settings/Settings.h"

#include <cstdlib>
#include <sys/stat.h>

namespace tessel::render
{
namespace
{
    constexpr const char* variables[] = { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR",
                                          "XDG_DOCUMENTS_DIR", "XDG_DESKTOP_DIR" };
}

PrivateHome::PrivateHome (const char* tool)
{
    const char* temporary = std::getenv ("TMPDIR");
    // A relative or empty TMPDIR falls back to /tmp. mkdtemp overwrites the six X in place, so the
    // string must stay writable and afterwards holds the real path.
    std::string pattern = std::string (temporary != nullptr && *temporary == '/' ? temporary : "/tmp") + "/" + tool + "-XXXXXX";
    if (::mkdtemp (pattern.data()) == nullptr)
        return;
    root = juce::File (juce::String::fromUTF8 (pattern.c_str()));

    // Looked up while HOME is still the user's; the same call further down is made after the
    // switch, to place the copy.
    const juce::File userSettings (tessel::settings::getUserSettingsFile());

    for (const char* name : variables)
    {
        const char* value = std::getenv (name);
        saved.emplace_back (name, value != nullptr ? std::optional<std::string> (value) : std::nullopt);
    }

    const auto point = [this] (const char* name, const char* below)
    {
        const auto folder = root.getChildFile (below);
        folder.createDirectory();
        ::setenv (name, folder.getFullPathName().toRawUTF8(), 1);
    };
    point ("HOME", "home");
    point ("XDG_CONFIG_HOME", "home/.config");
    point ("XDG_DATA_HOME", "home/.local/share");
    point ("XDG_CACHE_HOME", "home/.cache");
    point ("XDG_RUNTIME_DIR", "run");
    ::chmod (root.getChildFile ("run").getFullPathName().toRawUTF8(), 0700);
    ::unsetenv ("XDG_DOCUMENTS_DIR");
    ::unsetenv ("XDG_DESKTOP_DIR");

    // A regular file within the settings reader's cap only: a FIFO there never blocks.
    if (juce::MemoryBlock content; tessel::platform::readRegularFile (userSettings, tessel::maxCompressedTreeFileBytes, content))
    {
        const juce::File copy (tessel::settings::getUserSettingsFile());
        copy.getParentDirectory().createDirectory();
        copy.replaceWithData (content.getData(), content.getSize());
    }
}

PrivateHome::~PrivateHome()
{
    if (! isValid())
        return;
    for (const auto& [name, value] : saved)
    {
        // A variable that was unset is unset again, not left as an empty string.
        if (value)
            ::setenv (name.c_str(), value->c_str(), 1);
        else
            ::unsetenv (name.c_str());
    }
    root.deleteRecursively();
}
}
