/*
 * Works out where files belong on a Linux desktop and makes folders there. An environment
 * variable, or for documents and desktop a line of the user-dirs file, gives a base folder, with a
 * place below the home folder as the fallback; the product folders add two levels to that base.
 * Nothing is cached, so a changed environment shows at the next call. Looking up a path creates
 * nothing, except for the private temporary folder, which goes through createFolderIfMissing. The
 * only shared state is the hook called before a level is made.
 */
#include "platform/Folders.h"
#include "platform/RegularFileReader.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessel::platform
{
namespace
{
    // Both names are path components, so changing one makes the product look for its existing data
    // in a different folder.
    constexpr const char* companyName = "Tessel";
    constexpr const char* productName = "Zentrova3";

    juce::String environment (const char* name)
    {
        // Unset and empty variables both come out as an empty string, which the callers'
        // absolute-path test turns down.
        if (const char* value = std::getenv (name))
            return juce::String::fromUTF8 (value);
        return {};
    }

    // An XDG base variable counts only when it holds an absolute path.
    juce::File xdgFolder (const char* variable, const char* fallbackBelowHome)
    {
        const auto value = environment (variable);
        if (juce::File::isAbsolutePath (value))
            return juce::File (value);
        return homeFolder().getChildFile (fallbackBelowHome);
    }

    // Reads "XDG_<NAME>_DIR" from the user-dirs file, as the desktop tools write it.
    juce::File userDirFromConfig (const juce::String& key, const char* fallbackBelowHome)
    {
        // A few lines; far more than the desktop tools ever write.
        constexpr juce::int64 maxConfigBytes = 64 * 1024;
        const auto config = xdgFolder ("XDG_CONFIG_HOME", ".config").getChildFile ("user-dirs.dirs");
        if (juce::MemoryBlock content; readRegularFile (config, maxConfigBytes, content))
        {
            juce::StringArray lines;
            lines.addLines (content.toString());
            for (auto line : lines)
            {
                line = line.trim();
                // The "=" is part of the match, so a longer key with the same beginning is not
                // taken, nor is a line commented out with "#".
                if (! line.startsWith (key + "="))
                    continue;
                // With HOME=/home/me, the line XDG_DOCUMENTS_DIR="$HOME/Papers" gives
                // /home/me/Papers. A value that is still not absolute is passed over and the
                // search goes on to later lines.
                auto value = line.fromFirstOccurrenceOf ("=", false, false).trim().unquoted();
                value = value.replace ("$HOME", homeFolder().getFullPathName());
                if (juce::File::isAbsolutePath (value))
                    return juce::File (value);
            }
        }
        return homeFolder().getChildFile (fallbackBelowHome);
    }

    bool isWritableFolder (const juce::File& folder)
    {
        // Making an entry in a folder needs search permission as well as write permission.
        return folder.isDirectory()
            && ::access (folder.getFullPathName().toRawUTF8(), W_OK | X_OK) == 0;
    }

    juce::File createPrivate (const juce::File& folder)
    {
        // The mode is set afterwards because mkdir's mode is cut by the umask and a folder that
        // already existed keeps its old one. Parent levels are not restricted.
        createFolderIfMissing (folder);
        ::chmod (folder.getFullPathName().toRawUTF8(), S_IRWXU);
        return folder;
    }
}

juce::File homeFolder()
{
    const auto home = environment ("HOME");
    if (juce::File::isAbsolutePath (home))
        return juce::File (home);
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

// Both of these are per user: settings go below the config base, while the "common" folder is the
// data base, which also holds the trash.
juce::File userDataFolder()   { return xdgFolder ("XDG_CONFIG_HOME", ".config"); }
juce::File commonDataFolder() { return xdgFolder ("XDG_DATA_HOME", ".local/share"); }
juce::File documentsFolder()  { return userDirFromConfig ("XDG_DOCUMENTS_DIR", "Documents"); }
juce::File desktopFolder()    { return userDirFromConfig ("XDG_DESKTOP_DIR", "Desktop"); }
juce::File cacheFolder()      { return xdgFolder ("XDG_CACHE_HOME", ".cache"); }

juce::File privateTempFolder()
{
    const auto runtime = environment ("XDG_RUNTIME_DIR");
    if (juce::File::isAbsolutePath (runtime) && isWritableFolder (juce::File (runtime)))
        return createPrivate (juce::File (runtime).getChildFile (productName));

    // Without a usable runtime folder this becomes, by default, ~/.cache/Tessel/Zentrova3/tmp.
    return createPrivate (productCacheFolder().getChildFile ("tmp"));
}

namespace
{
    // Atomic, so it can be set while another thread makes folders; null means no hook.
    std::atomic<FolderLevelHook> beforeMakingFolderLevel { nullptr };
}

void setBeforeMakingFolderLevel (FolderLevelHook hook)
{
    beforeMakingFolderLevel.store (hook);
}

juce::Result createFolderIfMissing (const juce::File& folder)
{
    if (folder.getFullPathName().isEmpty())
        return juce::Result::fail ("No folder was given.");
    if (folder.isDirectory())
        return juce::Result::ok();

    // The missing levels, outermost first. Each is made with its own mkdir: the framework's
    // recursive make gives up on the first level that exists by the time it is made.
    juce::Array<juce::File> missing;
    // For /a/b/c with only /a present, this collects /a/b, then /a/b/c. The root is its own
    // parent, which is what the break tests for.
    for (auto level = folder; ! level.isDirectory(); level = level.getParentDirectory())
    {
        missing.insert (0, level);
        if (level.getParentDirectory() == level)
            break;
    }

    for (const auto& level : missing)
    {
        if (auto* hook = beforeMakingFolderLevel.load())
            hook (level);
        if (::mkdir (level.getFullPathName().toRawUTF8(), 0777) == 0)
            continue;

        // Saved at once, since the isDirectory check below may overwrite errno.
        const auto error = errno;
        if (error == EEXIST && level.isDirectory())
            continue;   // another process made it since we looked

        // If /a/b is a file and /a/b/c is wanted, the message names /a/b as the obstacle. Levels
        // made before a failure stay.
        const auto reason = error == EEXIST ? "A file is in the way at " + level.getFullPathName()
                                            : juce::String::fromUTF8 (std::strerror (error));
        return juce::Result::fail ("Could not create the folder " + folder.getFullPathName() + ": " + reason);
    }
    return juce::Result::ok();
}

juce::File productUserDataFolder()   { return userDataFolder().getChildFile (companyName).getChildFile (productName); }
juce::File productCommonDataFolder() { return commonDataFolder().getChildFile (companyName).getChildFile (productName); }
juce::File productDocumentsFolder()  { return documentsFolder().getChildFile (companyName).getChildFile (productName); }
juce::File productCacheFolder()      { return cacheFolder().getChildFile (companyName).getChildFile (productName); }

namespace
{
    // Its address tells which loaded file (program or plug-in library) holds this code.
    void markerInThisModule() {}
}

juce::File bundleResourcesFolder()
{
    Dl_info info {};
    if (::dladdr (reinterpret_cast<const void*> (&markerInThisModule), &info) == 0 || info.dli_fname == nullptr)
        return {};
    // The loader may report a relative path, which is resolved against the working folder at the
    // time of this call; an absolute one is kept as it is.
    const auto module = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (info.dli_fname));

    // NAME.vst3/Contents/<architecture>-linux/NAME.so
    const auto contents = module.getParentDirectory().getParentDirectory();
    // A program outside a bundle gets an empty file here. /x/N.vst3/Contents/x86_64-linux/N.so
    // passes and gives /x/N.vst3/Contents/Resources, whose existence is not checked.
    if (contents.getFileName() != "Contents" || ! contents.getParentDirectory().hasFileExtension ("vst3"))
        return {};
    return contents.getChildFile ("Resources");
}
}
