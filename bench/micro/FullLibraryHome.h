#pragma once

// A library as large as its file can hold (about 120,000 patches in folders of 1,000, the
// library file at its cap), in a home of its own that the benchmarks of the start, the
// browser, the save and the export share. The home (about 400 MB of patch files) is made
// once per process, in the temporary folder, on the first benchmark that needs it, and
// removed at exit.

#include "bench/micro/LibraryAtItsCap.h"

#include <cstdlib>

namespace tessel::bench
{

// Points HOME and the XDG folders into a fresh temporary folder while it lives, so the
// benchmark never reads or writes the user's own library.
class BenchHome
{
public:
    BenchHome()
    {
        for (const char* name : variables)
            if (const char* value = std::getenv (name))
                saved.emplace_back (name, value);
        ::setenv ("HOME", root.getFullPathName().toRawUTF8(), 1);
        for (const char* name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
            ::setenv (name, root.getChildFile (name).getFullPathName().toRawUTF8(), 1);
        for (const char* name : { "XDG_RUNTIME_DIR", "XDG_DOCUMENTS_DIR", "XDG_DESKTOP_DIR" })
            ::unsetenv (name);
    }

    ~BenchHome()
    {
        for (const char* name : variables)
            ::unsetenv (name);
        for (const auto& [name, value] : saved)
            ::setenv (name.c_str(), value.c_str(), 1);
        root.deleteRecursively();
    }

    const juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile ("zen-full-library", {}, false);

private:
    static constexpr const char* variables[] = { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                                 "XDG_RUNTIME_DIR", "XDG_DOCUMENTS_DIR", "XDG_DESKTOP_DIR" };
    std::vector<std::pair<std::string, std::string>> saved;
};

// The installed first patch in the factory folder, then the library at its file's cap.
struct FullLibraryHome
{
    FullLibraryHome()
    {
        const auto factory = tessel::platform::productCommonDataFolder().getChildFile ("Patches");
        factory.createDirectory();
        auto first = benchPatch ("First", "Factory", 189);
        first.getChildWithName (tessel::upb::ids::metadata).setProperty (tessel::upb::ids::alpha, 1, nullptr);
        tessel::upb::writePatchXml (first, factory.getChildFile ("First.xml"));
        entries = fillLibraryToItsCap();
    }

    int entries = 0;
};

// The home is made once per run and goes with the process.
inline FullLibraryHome& fullLibraryHome()
{
    static BenchHome home;
    static FullLibraryHome library;
    return library;
}
}
