// Writes the factory data of our own: the factory patches, the sounds a fresh install
// starts with, and the initial tables "Init.tswv" and "Init.tsln" that the table editor's
// "Init" loads. resources/patches/ and resources/factory/Wavetables/ are this program's
// output; the install step copies them into the common data folder.
//
//   zen-factorypatches <patch folder> <table folder>
//
// The bank is written as recipes (FactoryBank.h, Bank*.cpp): each patch starts from the
// parameter defaults with the changes that make the initial patch playable, then sets its
// own values in each parameter's own units; the files get the numbers the parameters
// store for them. Every patch carries all four tables, its own or the engine's defaults,
// so loading one also resets tables another patch changed. "alpha" is the curated order:
// the patch with alpha 1 is the first sound a fresh install plays.
//
// Regenerate the files (and commit them) whenever the parameter set, the macros' data or
// the tables change; a test compares them with this program's output.

#include "engine/tables/TableSet.h"
#include "patches/patchfile/PatchFile.h"
#include "model/CompressedTreeFile.h"
#include "tools/common/CommandLine.h"
#include "tools/zen-factorypatches/FactoryBank.h"

#include <iostream>

namespace
{
// The default wavetable and LFO table as table files, named as the editor saves them.
bool writeInitialTables (const juce::File& folder)
{
    tessel::TableSet defaultTables;
    for (auto* table : { defaultTables.getTable (0), defaultTables.getTable (2) })
    {
        auto tree = table->getState();
        tree.setProperty ("name", "Init", nullptr);
        tree.setProperty ("category", "Factory", nullptr);
        tree.setProperty ("notes", juce::String(), nullptr);
        if (! tessel::saveGzippedValueTree (tree, folder.getChildFile ("Init" + table->getFileExtension()), tessel::treeLimits::table))
            return false;
    }
    return true;
}
}

int main (int argc, char** argv)
{
    constexpr const char* usage = "usage: zen-factorypatches PATCH_FOLDER TABLE_FOLDER\n";
    if (tessel::commandline::asksForHelp (argc, argv))
        return tessel::commandline::showHelp (usage);
    if (const char* option = tessel::commandline::firstOption (argc, argv))
        return tessel::commandline::refuse ("zen-factorypatches", std::string ("unknown option ") + option, usage);
    if (argc != 3)
        return tessel::commandline::refuse ("zen-factorypatches", "give a patch folder and a table folder", usage);

    const juce::ScopedJuceInitialiser_GUI framework;

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    const auto tableFolder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[2]));
    if (! folder.createDirectory() || ! tableFolder.createDirectory())
    {
        std::cerr << "zen-factorypatches: could not create the output folders" << std::endl;
        return 1;
    }

    if (! writeInitialTables (tableFolder))
    {
        std::cerr << "zen-factorypatches: could not write the initial tables" << std::endl;
        return 1;
    }

    const auto bank = tessel::factory::makeFactoryBank();
    std::string orderError;
    const auto order = tessel::factory::curatedOrder (bank, orderError);
    if (order.empty())
    {
        std::cerr << "zen-factorypatches: " << orderError << std::endl;
        return 1;
    }

    // Factory patches that left the bank go too, so the folder holds exactly the bank;
    // any other file stays.
    for (const auto& old : folder.findChildFiles (juce::File::findFiles, false, "*.xml"))
        if (const auto xml = tessel::upb::readPatchXml (old); xml != nullptr && xml->hasTagName ("patch"))
            if (const auto* metadata = xml->getChildByName ("metadata"); metadata != nullptr && metadata->getStringAttribute ("collection") == "Factory")
                old.deleteFile();

    int alpha = 0;
    for (const auto* recipe : order)
    {
        juce::String error;
        const auto patch = tessel::factory::buildPatch (*recipe, ++alpha, error);
        const auto target = folder.getChildFile (juce::String (recipe->name) + ".xml");
        if (! patch.isValid() || ! tessel::upb::writePatchXml (patch, target))
        {
            std::cerr << "zen-factorypatches: " << recipe->name << ": "
                      << (error.isNotEmpty() ? error : "could not write " + target.getFullPathName()) << std::endl;
            return 1;
        }
    }
    return 0;
}
