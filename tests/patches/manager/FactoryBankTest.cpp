// The factory bank as a user meets it: each patch loads cleanly and survives a save, the
// metadata speaks one small vocabulary, the bank as a whole uses every section of the
// instrument, and every patch plays its audition phrase audibly, at a matched level and
// unlike any other patch.

#include "tests/patches/manager/ManagerTestSupport.h"
#include "tests/support/FactoryData.h"

#include "tools/zen-render/PatchAudition.h"

#include <algorithm>
#include <functional>
#include <iostream>
#include <tuple>
#include <map>
#include <set>

using namespace tessel::test::manager;

namespace
{
constexpr int bankSize = 151;

const std::set<juce::String> categories { "Bass", "Lead", "Pad", "Keys", "Pluck", "Bell", "Strings", "Brass",
                                          "Organ", "Arp", "Chord", "Texture", "FX", "Percussion" };
const std::set<juce::String> typeTags { "Mono", "Duo", "Poly", "Unison", "Glide", "Arpeggio", "Chord", "Wavetable",
                                        "Ring Mod", "Noise", "Evolving", "Tempo Sync", "Velocity", "Expressive" };
const std::set<juce::String> timbreTags { "Warm", "Bright", "Dark", "Clean", "Gritty", "Soft", "Punchy", "Wide",
                                          "Airy", "Metallic", "Hollow", "Glassy", "Fat", "Thin", "Analog", "Digital",
                                          "Vocal", "Noisy", "Round", "Moving", "Squelchy", "Aggressive" };

// The audition level window, in loudness units around the bank's -25: wide enough for
// engine refinements, narrow enough that switching patches never jumps.
constexpr float levelLow = -29.0f, levelHigh = -21.0f;
// Fingerprints closer than this (dB RMS over bands and loudness shape) sound the same.
constexpr float sameSound = 1.0f;
// Every patch falls below this within so many seconds of its last release.
constexpr tessel::render::TailCheck tailCheck { -80.0f, 20.0 };

struct ShippedPatch
{
    juce::File file;
    juce::ValueTree tree;
    juce::ValueTree metadata() const { return tree.getChildWithName (ids::metadata); }
    double value (const char* id) const
    {
        return tree.getChildWithName (ids::parameterData).getChildWithProperty ("id", id)["value"];
    }
};

std::vector<ShippedPatch> shippedBank()
{
    auto files = tessel::test::shippedFactoryPatchFolder().findChildFiles (juce::File::findFiles, false, "*.xml");
    files.sort();
    std::vector<ShippedPatch> bank;
    for (const auto& file : files)
        bank.push_back ({ file, readPatch (file) });
    return bank;
}

juce::StringArray tagsOf (const juce::ValueTree& metadata, const juce::Identifier& key)
{
    auto tags = juce::StringArray::fromTokens (metadata[key].toString(), ",", "");
    tags.removeEmptyStrings();
    return tags;
}
}

TEST_F (Manager, FactoryPatchesLoadWithoutWarningAndSurviveASave)
{
    const auto factory = tessel::test::installFactoryPatches();
    ManagerHost host;
    RecordingListener listener;
    host.manager.listeners.add (&listener);

    // A fresh install lists the whole bank in the library.
    int listed = 0;
    for (const auto& entry : host.manager.library->getLibraryTree())
        if (entry[ids::collection].toString() == "Factory" && entry.hasProperty (ids::alpha))
            ++listed;
    EXPECT_EQ (listed, bankSize);

    const auto bank = shippedBank();
    ASSERT_EQ (static_cast<int> (bank.size()), bankSize);
    for (const auto& patch : bank)
    {
        const auto name = patch.metadata()[ids::name].toString();
        SCOPED_TRACE (name);
        host.manager.loadPatch (factory.getChildFile (patch.file.getFileName()));
        EXPECT_EQ (host.manager.getCurrentPatchName(), name);
        const auto loaded = host.manager.copyParameterState();
        const auto macros = host.macroManager.createMacroDataTree();

        ASSERT_TRUE (host.manager.savePatch (saveForm (name, "Saved"), userPatchFolder().getFullPathName(), true));
        host.manager.loadPatch (userPatchFolder().getChildFile (name + ".xml"));
        EXPECT_TRUE (host.manager.copyParameterState().isEquivalentTo (loaded));

        // The mappings come back as they were (the labels follow the save form).
        const auto saved = host.macroManager.createMacroDataTree();
        ASSERT_EQ (saved.getNumChildren(), macros.getNumChildren());
        for (int m = 0; m < macros.getNumChildren(); ++m)
        {
            ASSERT_EQ (saved.getChild (m).getNumChildren(), macros.getChild (m).getNumChildren());
            for (int t = 0; t < macros.getChild (m).getNumChildren(); ++t)
                EXPECT_TRUE (saved.getChild (m).getChild (t).isEquivalentTo (macros.getChild (m).getChild (t)));
        }
    }
    EXPECT_TRUE (listener.warnings.isEmpty()) << listener.warnings.joinIntoString ("\n");
    host.manager.listeners.remove (&listener);
}

TEST (FactoryBank, MetadataUsesOneVocabularyAndTheCuratedOrderCoversTheBank)
{
    const auto bank = shippedBank();
    ASSERT_EQ (static_cast<int> (bank.size()), bankSize);

    std::map<juce::String, int> categoryCount, typeCount, timbreCount;
    std::set<juce::String> names;
    std::set<int> alphas;
    for (const auto& patch : bank)
    {
        const auto metadata = patch.metadata();
        const auto name = metadata[ids::name].toString();
        SCOPED_TRACE (name);

        // The name is the file's name, legal everywhere and without a dot a save would cut.
        EXPECT_TRUE (names.insert (name.toLowerCase()).second) << "name used twice";
        EXPECT_EQ (patch.file.getFileName(), name + ".xml");
        EXPECT_EQ (juce::File::createLegalFileName (name), name);
        EXPECT_FALSE (name.containsChar ('.'));
        EXPECT_EQ (name.trim(), name);

        EXPECT_EQ (metadata[ids::author].toString(), "Tessel");
        EXPECT_EQ (metadata[ids::collection].toString(), "Factory");
        const auto notes = metadata[ids::notes].toString();
        const int sentences = notes.retainCharacters (".!?").length();
        EXPECT_TRUE (sentences >= 1 && sentences <= 2) << notes;

        const auto category = metadata[ids::category].toString();
        EXPECT_TRUE (categories.count (category)) << category;
        ++categoryCount[category];
        for (const auto& [key, vocabulary, counts] : { std::tuple (ids::types, &typeTags, &typeCount),
                                                       std::tuple (ids::timbres, &timbreTags, &timbreCount) })
        {
            const auto tags = tagsOf (metadata, key);
            EXPECT_TRUE (tags.size() >= 1 && tags.size() <= 3) << metadata[key].toString();
            EXPECT_TRUE (metadata[key].toString().endsWith (",")) << "each tag ends with a comma";
            for (const auto& tag : tags)
            {
                EXPECT_TRUE (vocabulary->count (tag)) << tag;
                ++(*counts)[tag];
            }
        }
        EXPECT_TRUE (alphas.insert (metadata[ids::alpha].toString().getIntValue()).second) << "alpha used twice";
    }

    EXPECT_EQ (*alphas.begin(), 1);
    EXPECT_EQ (*alphas.rbegin(), bankSize);
    EXPECT_EQ (categoryCount.size(), categories.size()) << "every category has patches";

    for (const auto& [title, counts] : { std::pair ("categories", &categoryCount), std::pair ("types", &typeCount),
                                         std::pair ("timbres", &timbreCount) })
    {
        std::cout << title << ":";
        for (const auto& [tag, count] : *counts)
            std::cout << " " << tag << " " << count << ";";
        std::cout << std::endl;
    }
}

// Together the patches show every section: a change that silently drops one (a lost
// table, a route no patch uses any more) fails here.
TEST (FactoryBank, TogetherThePatchesUseEverySection)
{
    const auto bank = shippedBank();
    const auto any = [&] (const std::function<bool (const ShippedPatch&)>& uses) {
        return std::any_of (bank.begin(), bank.end(), uses);
    };
    const auto anyNonZero = [&] (const char* id) { return any ([id] (const ShippedPatch& p) { return p.value (id) != 0.0; }); };
    const auto anyEquals = [&] (const char* id, double v) { return any ([id, v] (const ShippedPatch& p) { return p.value (id) == v; }); };
    // As a file holds them: every property as text.
    const auto defaultTables = juce::ValueTree::fromXml (*tessel::TableSet().createWavetableData().createXml());
    const auto anyTable = [&] (int index) {
        return any ([&, index] (const ShippedPatch& p) {
            return ! p.tree.getChildWithName (ids::wavetableData).getChild (index).isEquivalentTo (defaultTables.getChild (index));
        });
    };

    for (const char* wave : { "Osc1Waveform", "Osc2Waveform" })
        EXPECT_TRUE (anyEquals (wave, 10)) << wave << " plays a wavetable";
    for (int type = 0; type < 9; ++type)
        EXPECT_TRUE (anyEquals ("FilterType", type)) << "filter type " << type;
    for (int table = 0; table < 4; ++table)
        EXPECT_TRUE (anyTable (table)) << "table " << table << " is drawn by some patch";
    for (const char* id : { "NoiseMix", "RingModulation", "UnisonMode", "EnvToFilter", "FiltEnvToPitch", "LFOtoPitch",
                            "LFOtoFilter", "LFOToTable1Position", "LFOToTable2Position", "AuxModAmount", "ChorusLevel",
                            "DelayMixLeft", "ReverbMix", "Arpeggio", "ChordMemory", "KbdVelToFilter",
                            "ModWheelPitchAmount", "ModWheelFilterFreqAmount", "AftertouchFilterFreqAmount",
                            "ExpressionFilterFreqAmount", "VelocityFilterFreqAmount", "VelocityOsc1TablePosAmount" })
        EXPECT_TRUE (anyNonZero (id)) << id;
    for (const char* wave : { "LFO1Waveform", "LFO2Waveform" })
        EXPECT_TRUE (anyEquals (wave, 12)) << wave << " plays its drawn table";
    for (const char* sync : { "LFO1Sync", "LFO2Sync" })
        EXPECT_TRUE (anyEquals (sync, 2)) << sync << " follows the tempo";
    EXPECT_TRUE (anyEquals ("Function", 0) && anyEquals ("Function", 1)) << "mono and duo";
    EXPECT_TRUE (any ([] (const ShippedPatch& p) { return p.value ("GlideTime") > 0.01; }));
    EXPECT_TRUE (anyEquals ("ChordMode", 0) && anyEquals ("ChordMode", 1)) << "classic and stacked chords";

    // Each patch labels its four macros and maps each to something, within range.
    for (const auto& patch : bank)
    {
        SCOPED_TRACE (patch.metadata()[ids::name].toString());
        const auto macros = patch.tree.getChildWithName (ids::macroData);
        ASSERT_EQ (macros.getNumChildren(), 4);
        for (const auto& macro : macros)
        {
            EXPECT_FALSE (macro[ids::name].toString().startsWith ("Macro "));
            EXPECT_GE (macro.getNumChildren(), 1);
        }
        if (patch.value ("ChordMemory") > 0.5)
        {
            EXPECT_GE (patch.tree.getChildWithName (ids::chords).getNumChildren(), 2);
        }
    }
}

// The whole bank, each patch playing its category's phrase through the instrument and
// then its tail, is rendered once for this binary and shared by the checks below. The
// tail follows the phrase itself: a reverb that clears in seconds is nearly full after
// it (three passes of the phrase lengthen the bank's tails by under 2 s).
namespace
{
struct RenderedBank
{
    std::vector<ShippedPatch> patches;
    std::vector<tessel::render::Measurement> results;
    std::string error;

    juce::String name (size_t i) const { return patches[i].metadata()[ids::name].toString(); }
};

const RenderedBank& renderedBank()
{
    static const RenderedBank rendered = [] {
        RenderedBank bank;
        bank.patches = shippedBank();
        std::vector<juce::ValueTree> trees;
        for (const auto& patch : bank.patches)
            trees.push_back (patch.tree);
        bank.results = tessel::render::auditionPatches (trees, 4, bank.error, tailCheck);
        return bank;
    }();
    return rendered;
}
}

TEST (FactoryBankSound, EveryPatchPlaysCleanlyAudiblyAndBelowFullScale)
{
    const auto& bank = renderedBank();
    EXPECT_EQ (bank.error, "");
    ASSERT_EQ (bank.results.size(), bank.patches.size());
    ASSERT_EQ (static_cast<int> (bank.results.size()), bankSize);
    for (size_t i = 0; i < bank.results.size(); ++i)
    {
        SCOPED_TRACE (bank.name (i));
        const auto& r = bank.results[i];
        EXPECT_TRUE (r.finite) << "NaN or infinity";
        EXPECT_LT (r.peakDb, 0.0f);
        EXPECT_GT (r.peakDb, -40.0f) << "silent";
    }
}

TEST (FactoryBankSound, LevelsStayInsideOneWindow)
{
    const auto& bank = renderedBank();
    ASSERT_EQ (bank.results.size(), bank.patches.size());
    float quietest = 0.0f, loudest = -200.0f;
    for (size_t i = 0; i < bank.results.size(); ++i)
    {
        SCOPED_TRACE (bank.name (i));
        const float level = bank.results[i].loudness;
        EXPECT_GE (level, levelLow);
        EXPECT_LE (level, levelHigh);
        quietest = std::min (quietest, level);
        loudest = std::max (loudest, level);
    }
    std::cout << "loudness " << quietest << " .. " << loudest << " LUFS, spread " << loudest - quietest << " dB" << std::endl;
}

TEST (FactoryBankSound, NoTwoPatchesSoundAlike)
{
    const auto& bank = renderedBank();
    ASSERT_EQ (bank.results.size(), bank.patches.size());
    float closest = 1e9f;
    juce::String closestPair;
    for (size_t i = 0; i < bank.results.size(); ++i)
        for (size_t j = i + 1; j < bank.results.size(); ++j)
        {
            const float d = tessel::render::fingerprintDistance (bank.results[i], bank.results[j]);
            EXPECT_GT (d, sameSound) << bank.name (i) << " sounds like " << bank.name (j);
            if (d < closest)
            {
                closest = d;
                closestPair = bank.name (i) + " / " + bank.name (j);
            }
        }
    std::cout << "closest pair " << closestPair << " at " << closest << " dB" << std::endl;
}

// After its phrase every patch falls below -80 dBFS within 20 s of the last release: a
// player who stops hears the room clear, and the next phrase does not pile into a wash.
TEST (FactoryBankSound, EveryTailClearsWithinTwentySeconds)
{
    const auto& bank = renderedBank();
    ASSERT_EQ (bank.results.size(), bank.patches.size());
    std::vector<std::pair<double, juce::String>> longest;
    for (size_t i = 0; i < bank.results.size(); ++i)
    {
        const auto& tail = bank.results[i].tail;
        EXPECT_TRUE (tail.finite) << bank.name (i);
        EXPECT_TRUE (tail.cleared) << bank.name (i) << " is still above " << tailCheck.levelDb << " dBFS " << tail.seconds
                                   << " s after the release";
        longest.emplace_back (tail.seconds, bank.name (i));
    }
    std::sort (longest.rbegin(), longest.rend());
    std::cout << "longest tails:";
    for (size_t i = 0; i < std::min<size_t> (longest.size(), 5); ++i)
        std::cout << " " << longest[i].second << " " << longest[i].first << " s;";
    std::cout << std::endl;
}
