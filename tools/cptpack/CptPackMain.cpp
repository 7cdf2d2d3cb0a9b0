// cptpack pack FOLDER OUT.cpt5 [--encipher SEED]
// cptpack list ARCHIVE
//
// Packs a folder into a data archive (entry names relative to the folder, "/" between
// parts, a folder entry for every folder) or prints an archive's index, one line per
// entry: path, tab, size in bytes, tab, "folder" or "file". Exit code 0 on success;
// on any error one line on the standard error stream (followed by the usage when the
// command line is wrong) and exit code 1. --help prints the usage.

#include "patches/archive/CPTFile.h"
#include "patches/archive/CptWriter.h"
#include "tools/common/CommandLine.h"

#include <cstdlib>
#include <iostream>

namespace
{
    constexpr const char* usage = "usage: cptpack pack FOLDER OUT.cpt5 [--encipher SEED]\n"
                                  "       cptpack list ARCHIVE\n";

    int misuse (const std::string& problem)
    {
        return tessel::commandline::refuse ("cptpack", problem, usage, 1);
    }

    int fail (const juce::String& message)
    {
        std::cerr << "cptpack: " << message << std::endl;
        return 1;
    }

    // A decimal number from 0 to 4294967295, nothing else.
    bool parseSeed (const juce::String& text, uint32_t& seed)
    {
        if (text.isEmpty() || text.length() > 10 || ! text.containsOnly ("0123456789"))
            return false;
        const auto value = std::strtoull (text.toRawUTF8(), nullptr, 10);
        if (value > 0xFFFFFFFFull)
            return false;
        seed = static_cast<uint32_t> (value);
        return true;
    }

    juce::File fileFromArgument (const juce::String& argument)
    {
        return juce::File::getCurrentWorkingDirectory().getChildFile (argument);
    }

    int pack (const juce::StringArray& args)
    {
        if (args.size() != 3 && ! (args.size() == 5 && args[3] == "--encipher"))
            return misuse ("pack takes FOLDER OUT.cpt5 and an optional --encipher SEED");

        const auto folder = fileFromArgument (args[1]);
        const auto output = fileFromArgument (args[2]);
        if (! folder.isDirectory())
            return fail ("\"" + args[1] + "\" is not a folder");

        tessel::tsl::CptWriter writer;
        if (args.size() == 5)
        {
            uint32_t seed = 0;
            if (! parseSeed (args[4], seed))
                return fail ("the seed \"" + args[4] + "\" is not a decimal number from 0 to 4294967295");
            writer.encipherWithSeed (seed);
        }

        if (auto result = writer.addFolderContents (folder); result.failed())
            return fail (result.getErrorMessage());
        if (auto result = writer.writeTo (output); result.failed())
            return fail (result.getErrorMessage());
        return 0;
    }

    int list (const juce::StringArray& args)
    {
        if (args.size() != 2)
            return misuse ("list takes one ARCHIVE");

        try
        {
            const tessel::tsl::CPTFile archive (fileFromArgument (args[1]));
            for (const auto& entry : archive.getEntries())
                std::cout << entry.name << '\t' << entry.size << '\t' << (entry.isFolder ? "folder" : "file") << '\n';
            std::cout.flush();
            return std::cout.good() ? 0 : fail ("cannot write the listing");
        }
        catch (const tessel::tsl::Exception& e)
        {
            return fail ("\"" + args[1] + "\": " + e.message);
        }
    }
}

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (tessel::commandline::asksForHelp (argc, argv))
        return tessel::commandline::showHelp (usage);
    if (args.isEmpty())
        return misuse ("no command given");
    if (args[0] == "pack")
        return pack (args);
    if (args[0] == "list")
        return list (args);
    return misuse ("unknown command " + args[0].toStdString());
}
