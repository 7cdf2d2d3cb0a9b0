/*
 * Collects the factory patches as recipes and settles the order in which they are numbered.
 * makeFactoryBank hands one bank to each family function in turn, and Bank::add returns the new
 * recipe so that a sound can be written as one chain of calls. curatedOrder then reads the
 * finished bank and lists pointers into it: the named opening first, then the rest dealt out by
 * family. The order of writing therefore still counts, because each family is dealt out in that
 * order. The list owns nothing, so the bank must outlive it and stay unchanged.
 */
#include "tools/zen-factorypatches/FactoryBank.h"

#include <map>

namespace tessel::factory
{
namespace
{
    // Adds the comma that the stored form has after its last tag: "Poly,Glide" becomes
    // "Poly,Glide,". An empty list stays empty, since a lone comma would stand for a tag without a
    // name.
    std::string asTags (const char* commaSeparated)
    {
        std::string text (commaSeparated);
        return text.empty() ? text : text + ",";
    }

    // The first sounds a new user meets, in order; the rest follow family by family.
    const char* const opening[] = {
        "First Light", "Rubber Floor", "Solar Lead", "Crystal Arp", "Vowel Choir", "Velvet Tines",
        "Minor Ninth Stack", "Wide Reese", "Glass Cathedral", "Chamber Section", "Brass Section",
        "Registration Organ", "Kalimba Drop", "Crystal Bell", "Sync Screamer", "Frozen Lake",
        "Trance Gate Arp", "Acid Coil", "Tidal Swell", "Analog Kick",
    };

    // The remaining patches, a few from each family in turn so neighbours differ.
    const char* const familyOrder[] = {
        category::bass, category::pad, category::lead, category::keys, category::pluck, category::arp,
        category::strings, category::chord, category::bell, category::brass, category::texture,
        category::organ, category::fx, category::percussion,
    };

    // Patches written outside the family files: the opening sound and two more.
    void addSignatureSounds (Bank& bank)
    {
        using namespace category;

        // Settings are applied in the order written, so where two calls of a chain set the same
        // parameter the later one wins. Macro amounts are shares of the target's range: a full
        // turn of "Brightness" moves FilterFreq by 0.2 of it. All four macros need a label, or
        // buildPatch rejects the recipe.
        bank.add ("First Light", pad, "Poly,Wavetable,Unison", "Bright,Wide,Moving",
                  "A wide, glowing wavetable pad-keys hybrid that blooms with velocity and drifts in the echo. Play chords anywhere; the wheel opens the harmonics.")
            .voicing (voices::poly8).osc (wave::table, wave::table, 50).osc2 (0, 7)
            .wavetable (1, Wave::harmonicSweep, 110).wavetable (2, Wave::vowels, 90).unison (2, 14, 80)
            .lfo (1, lfoWave::tri, 0.11).lfo (2, lfoWave::tri, 0.17)
            .set ({ { "LFOToTable1Source", 0 }, { "LFOToTable1Position", 30 }, { "LFOToTable2Source", 1 }, { "LFOToTable2Position", 35 },
                    { "ModWheelOsc1TablePosAmount", 50 }, { "VelocityFilterFreqAmount", 30 }, { "AftertouchFilterFreqAmount", 30 } })
            .filter (filter::lowPass, 2200, 0.2, 50).filterEnv (30, 0.15, 1.5, 60, 1.0)
            .amp (0.08, 1.5, 85, 1.2).chorus (40, 0.3, 1.5).echo (18, 40, 375, 500).reverb (1.4, 0.57, 0.3)
            .macro (1, "Brightness", { { "FilterFreq", 0.2 } }).macro (2, "Harmonics", { { "Osc1WavetablePosition", 0.4 }, { "Osc2WavetablePosition", 0.3 } })
            .macro (3, "Motion", { { "LFOToTable1Position", 0.2 }, { "LFOToTable2Position", 0.2 } }).macro (4, "Space", { { "ReverbMix", 0.3 }, { "DelayMixLeft", 0.15 }, { "DelayMixRight", 0.15 } })
            .volume (-10.5);

        // The first bass written and not part of the opening. Since bass leads familyOrder, this
        // patch follows the twenty opening sounds directly and gets alpha 21.
        bank.add ("Round Bass", bass, "Poly,Glide", "Round,Soft,Warm",
                  "A triangle over a square an octave down, tracked by a soft two-pole filter and thickened by chorus. Play smooth soul lines; the wheel adds the square's edge.")
            .voicing (voices::poly4, -1).osc (wave::tri, wave::square, 25).osc2 (-1, 3)
            .filter (filter::lowPass2, 600, 0.1, 45).set ({ { "KbdPitchToFilter", 1.0 }, { "ModWheelFilterFreqAmount", 40 } })
            .amp (0.005, 0.8, 70, 0.2).glide (0.02).chorus (25, 0.35, 0.8)
            .macro (1, "Edge", { { "FilterFreq", 0.25 } }).macro (2, "Square", { { "OscMix", 0.35 } })
            .macro (3, "Chorus", { { "ChorusLevel", 0.4 } }).macro (4, "Glide", { { "GlideTime", 0.25 } })
            .volume (0);

        // The amp sustain of 0 replaces the 100 that every patch starts with, so a held note still
        // dies away; the "Mute" macro acts on the length of that decay.
        bank.add ("Muted Guitar", pluck, "Poly,Velocity", "Warm,Punchy",
                  "A palm-muted guitar-like pluck, short and woody. Play chugging eighths; velocity adds attack.")
            .voicing (voices::poly8).osc (wave::saw, wave::pulse, 45).osc2 (0, 5).set ({ { "PulseWidth2", 70 }, { "KbdVelToFilter", 50 } })
            .filter (filter::lowPass, 800, 0.2, 60).set ({ { "KbdPitchToFilter", 0.7 } }).filterEnv (40, 0.001, 0.1, 0, 0.06)
            .amp (0.001, 0.22, 0, 0.1).reverb (0.5, 0.35, 0.1)
            .macro (1, "Brightness", { { "FilterFreq", 0.25 } }).macro (2, "Mute", { { "AmpDecay", 0.1 } })
            .macro (3, "Drive", { { "FilterDrive", 0.25 } }).macro (4, "Room", { { "ReverbMix", 0.3 } })
            .volume (-2.5);

        bank.add ("Celesta Drops", bell, "Poly", "Soft,Glassy,Clean",
                  "A soft celesta-like bell, gentle and round. Play delicate melodies an octave up.")
            .voicing (voices::poly16, 1).osc (wave::tri, wave::tri, 25).osc2 (2, 0)
            .filter (filter::lowPass2, 6000, 0.05, 50).amp (0.001, 1.6, 0, 1.0).chorus (20, 0.4, 0.6).reverb (1.0, 0.5, 0.2)
            .macro (1, "Shine", { { "OscMix", 0.3 } }).macro (2, "Decay", { { "AmpDecay", 0.1 } })
            .macro (3, "Tone", { { "FilterFreq", -0.2 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
            .volume (-4);
    }
}

// The returned reference stays good while further patches are added, because a deque leaves its
// elements in place when it grows at the end. Names and categories are not checked here;
// duplicates and unknown families come to light in curatedOrder.
PatchRecipe& Bank::add (const char* name, const char* category, const char* types, const char* timbres, const char* notes)
{
    auto& recipe = patches.emplace_back();
    recipe.name = name;
    recipe.category = category;
    recipe.types = asTags (types);
    recipe.timbres = asTags (timbres);
    recipe.notes = notes;
    return recipe;
}

// An empty result means failure, with the reason in error. A successful one holds at least the
// opening, so the caller can test for emptiness alone.
std::vector<const PatchRecipe*> curatedOrder (const Bank& bank, std::string& error)
{
    std::map<std::string, const PatchRecipe*> byName;
    // emplace refuses a name that is already there. Names must be unique because the opening is
    // looked up by name and each patch file is named after its patch, so a second one would
    // overwrite the first.
    for (const auto& recipe : bank.recipes())
        if (! byName.emplace (recipe.name, &recipe).second)
        {
            error = "two patches are named " + recipe.name;
            return {};
        }

    std::vector<const PatchRecipe*> order;
    std::map<std::string, bool> placed;
    for (const char* name : opening)
    {
        const auto found = byName.find (name);
        if (found == byName.end())
        {
            error = std::string ("the opening names a missing patch: ") + name;
            return {};
        }
        order.push_back (found->second);
        // Marks the patch as used, so that the dealing below does not list it a second time.
        placed[name] = true;
    }

    // Round-robin over the families, two at a time, in each family's written order.
    std::map<std::string, std::vector<const PatchRecipe*>> families;
    for (const auto& recipe : bank.recipes())
        if (! placed.count (recipe.name))
            families[recipe.category].push_back (&recipe);

    // Each pass takes up to two patches from every family, and a pass that takes none ends the
    // loop. With five basses and one pad left, the passes give two basses and the pad, two basses,
    // one bass, then nothing.
    for (bool any = true; any;)
    {
        any = false;
        for (const char* family : familyOrder)
        {
            // A family with no patches left, or none at all, gives an empty list here and is
            // simply passed over.
            auto& list = families[family];
            for (int i = 0; i < 2 && ! list.empty(); ++i)
            {
                order.push_back (list.front());
                list.erase (list.begin());
                any = true;
            }
        }
    }

    // A patch whose category is not in familyOrder is grouped but not dealt out, which leaves the
    // order short. A new category must therefore be added to familyOrder as well as to the header.
    if (order.size() != bank.recipes().size())
    {
        error = "a patch has a category outside the vocabulary";
        return {};
    }
    return order;
}

Bank makeFactoryBank()
{
    // The order of these calls is the written order that curatedOrder keeps within a family.
    // Swapping calls, or moving a patch inside its family, can change the alpha of many patches
    // and so their files.
    Bank bank;
    addSignatureSounds (bank);
    addBasses (bank);
    addLeads (bank);
    addPadsAndTextures (bank);
    addKeysPlucksAndBells (bank);
    addStringsBrassAndOrgans (bank);
    addArpsChordsAndPercussion (bank);
    return bank;
}
}
