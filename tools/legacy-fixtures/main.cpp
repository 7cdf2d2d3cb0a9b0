// zen_legacy_fixtures [--fuzz-seeds] <folder>
//
// Writes one good file of every legacy container kind (and a few variants) into the
// folder. With --fuzz-seeds the files are the legacy fuzzer's seed corpus instead: each
// starts with the byte that tells the fuzzer which reader the rest is for.

#include "testkit/LegacyFixtures.h"
#include "tools/common/CommandLine.h"

#include <iostream>

using namespace tessel::legacyfixtures;

namespace
{
    // One file of the output folder. The kind is not part of the file's content; it becomes the
    // leading byte only when seeds are written.
    struct Sample
    {
        std::string fileName;
        FuzzInputKind kind;
        Bytes bytes;
    };

    // Builds the whole set in memory before anything is written. A new variant is one more row
    // here, and its kind must name the reader its bytes are meant for, since nothing compares the
    // two.
    std::vector<Sample> samples()
    {
        PatchXml old;
        old.version = "2.0.280";
        old.parameters = { { "Controller1Amount", "50" }, { "GlideSpread", "2.0" }, { "LFOtoPitchSource", "1+2" },
                           { "UnisonMode", "Poly B 3Vc" }, { "AuxModAmount", "20" }, { "LFO1Rate", "12i" } };
        // The chords are given as ready XML text, so quotes, indentation and the line end belong
        // to the string.
        old.chords = "    <chords><key note=\"60\" velocity=\"100\" aftertouch=\"0\"/></chords>\n";

        // Built once and reused, so rows that differ only in their container carry the same
        // payload: Patch.fxp and Patch.aupreset both wrap this patch.
        const auto patch = compressedPatch();
        const auto full = compressedPatch (fullVersion2Patch());
        const auto v1 = version1Bank();

        return {
            { "Patch.fxp", fuzzFxp, fxpWithChunk ({ {}, patch }) },
            { "OldPatch.fxp", fuzzFxp, fxpWithChunk ({ {}, compressedPatch (old) }) },
            { "Effect.fxp", fuzzFxp, fxpWithChunk ({ { "CcnK", "FPCh", "Z2FX" }, patch }) },
            { "Program.fxp", fuzzFxp, fxpVersion1 (Version1Program::numbered (3)) },
            { "Full.fxp", fuzzFxp, fxpWithChunk ({ {}, full }) },
            { "Full.aupreset", fuzzAuPreset, bytesOf (auPresetText (auPresetEntries (base64 (full, 60)))) },
            { "Bank.fxb", fuzzFxb, fxbWithChunk ({ {}, patch }) },
            { "Programs.fxb", fuzzFxb, fxbVersion1 (v1) },
            { "Patch.aupreset", fuzzAuPreset, bytesOf (auPresetText (auPresetEntries (base64 (patch, 60)))) },
            { "Bank.aupreset", fuzzAuPreset, bytesOf (auPresetText (auPresetEntries (base64 (version1AuPayload (v1), 60), "zeno"))) },
            { "Little.pst", fuzzPst, pst ({}) },
            { "Big.pst", fuzzPst, pst ({ true, "OneZ" }) },
            { "Settings.tfx", fuzzTfx, tfx ({ { "GMed", "Zen2", "Midi" }, { "GMed", "Zen2", "All ", patch } }) },
            { "Patch.xml", fuzzPatchXmlText, bytesOf (patchXmlText (old)) },
        };
    }
}

int main (int argc, char** argv)
{
    constexpr const char* usage = "usage: zen_legacy_fixtures [--fuzz-seeds] FOLDER\n";
    if (tessel::commandline::asksForHelp (argc, argv))
        return tessel::commandline::showHelp (usage);
    // The flag counts only as the first argument. Placed after the folder it does not switch the
    // mode.
    const bool seeds = argc >= 2 && std::string (argv[1]) == "--fuzz-seeds";
    // In seed mode the arguments shift by one, which puts the accepted flag in the program name's
    // place and keeps it from being reported as unknown.
    if (const char* option = tessel::commandline::firstOption (argc - (seeds ? 1 : 0), argv + (seeds ? 1 : 0)))
        return tessel::commandline::refuse ("zen_legacy_fixtures", std::string ("unknown option ") + option, usage);
    // The program name counts too: one folder makes 2 arguments, or 3 with the flag. The flag
    // alone gives 2, less than 3, so the message is that no folder was given.
    if (argc != (seeds ? 3 : 2))
        return tessel::commandline::refuse ("zen_legacy_fixtures", argc < (seeds ? 3 : 2) ? "no folder given" : "too many arguments", usage);

    // A relative folder is resolved against the working directory, while an absolute path is taken
    // as it is.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[argc - 1]);
    for (auto& sample : samples())
    {
        // The fuzzer takes this byte modulo the number of kinds and starts the body right after
        // it, so the byte must come before the container's own first byte.
        if (seeds)
            sample.bytes.insert (sample.bytes.begin(), std::uint8_t (sample.kind));

        const auto file = folder.getChildFile (sample.fileName + (seeds ? ".seed" : ""));
        // The first failure ends the run with exit code 1. Files written before it stay in the
        // folder.
        if (! writeFile (file, sample.bytes))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
    }
    return 0;
}
