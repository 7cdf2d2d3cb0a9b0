#include "model/CompressedTreeFile.h"
#include "model/settings/Settings.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace settings = tessel::settings;

namespace
{
class Settings : public ::testing::Test
{
protected:
    void SetUp() override { tessel::test::isolateHome(); }

    static juce::File settingsFile() { return juce::File (settings::getUserSettingsFile()); }

    static void writeSettingsFile (const juce::ValueTree& user)
    {
        juce::ValueTree root ("user");
        root.appendChild (user, nullptr);
        ASSERT_TRUE (tessel::saveGzippedValueTree (root, settingsFile()));
    }
};

struct Key
{
    const char* name;
    juce::var value;
};
}

TEST_F (Settings, DefaultsOfBothTreesInTheirOrder)
{
    const Key userKeys[] = {
        { "pluginWidth", -1 }, { "pluginHeight", -1 }, { "tableEditorWidth", -1 }, { "tableEditorHeight", -1 },
        { "upbFontSize", 0 }, { "activeMidiChannel", 0 }, { "TimeoutLength", 1 },
        { "allowTailOffOnTransportStop", true }, { "macroAmountAdjustmentModifier", 1 }, { "steppedVcoTuneModifier", 0 },
    };
    const Key instanceKeys[] = {
        { "isBrowserVisible", false }, { "reverbPreset", 0 }, { "delayLock", false }, { "chorusLock", false },
        { "reverbLock", false }, { "arpLock", false }, { "chordLock", false },
    };

    const auto check = [] (const juce::ValueTree& tree, const char* type, const auto& keys)
    {
        EXPECT_EQ (tree.getType().toString(), type);
        ASSERT_EQ (tree.getNumProperties(), int (std::size (keys)));
        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            SCOPED_TRACE (keys[i].name);
            EXPECT_EQ (tree.getPropertyName (i).toString(), keys[i].name);
            const auto& value = tree.getProperty (tree.getPropertyName (i));
            EXPECT_EQ (value, keys[i].value);
            EXPECT_EQ (value.isBool(), keys[i].value.isBool());
        }
    };

    check (*settings::createDefaultUserSettings(), "user", userKeys);
    check (settings::createPerInstanceSettings(), "PerInstanceSettings", instanceKeys);
    EXPECT_TRUE (settings::getUserSettingsFile().endsWith ("/.config/Tessel/Zentrova3/Data/data.tessel"));
}

TEST_F (Settings, LoadTakesOnlyKnownKeysFromTheFile)
{
    juce::ValueTree stored ("user");
    stored.setProperty ("upbFontSize", 2, nullptr)
        .setProperty ("pluginWidth", 900, nullptr)
        .setProperty ("isBrowserVisible", true, nullptr)   // written by every save, never read back
        .setProperty ("keyOfALaterVersion", "x", nullptr);
    writeSettingsFile (stored);

    const auto loaded = settings::loadUserSettings();
    EXPECT_EQ (int (loaded->getProperty ("upbFontSize")), 2);
    EXPECT_EQ (int (loaded->getProperty ("pluginWidth")), 900);
    EXPECT_FALSE (loaded->hasProperty ("isBrowserVisible"));
    EXPECT_FALSE (loaded->hasProperty ("keyOfALaterVersion"));
    EXPECT_EQ (loaded->getNumProperties(), 10);
    EXPECT_EQ (loaded->getPropertyName (0).toString(), "pluginWidth");   // order of the defaults kept
}

TEST_F (Settings, MissingOrBrokenFilesLeaveTheDefaults)
{
    const auto defaults = settings::createDefaultUserSettings();
    EXPECT_TRUE (settings::loadUserSettings()->isEquivalentTo (*defaults));   // no file

    settingsFile().getParentDirectory().createDirectory();
    ASSERT_TRUE (settingsFile().replaceWithText ("not a compressed tree"));
    EXPECT_TRUE (settings::loadUserSettings()->isEquivalentTo (*defaults));

    writeSettingsFile (juce::ValueTree ("somethingElse").setProperty ("upbFontSize", 2, nullptr));
    EXPECT_TRUE (settings::loadUserSettings()->isEquivalentTo (*defaults));
}

TEST_F (Settings, SaveWritesUserBrowserStateAndMappingsInOrder)
{
    auto user = settings::createDefaultUserSettings();
    user->setProperty ("isBrowserVisible", true, nullptr);
    const juce::ValueTree browser ("UPB_Props", { { "PatchSortState", 4 } });
    const juce::ValueTree mappings ("MIDICC", {}, { juce::ValueTree ("MAPPING", { { "id", "FilterFreq" }, { "cc", 74 } }) });

    ASSERT_TRUE (settings::saveUserSettings (*user, browser, mappings));

    const auto file = tessel::loadGzippedValueTree (settingsFile());
    ASSERT_EQ (file.getType().toString(), "user");
    ASSERT_EQ (file.getNumChildren(), 3);
    EXPECT_EQ (file.getChild (0).getType().toString(), "user");
    EXPECT_FALSE (bool (file.getChild (0).getProperty ("isBrowserVisible")));
    EXPECT_TRUE (bool (user->getProperty ("isBrowserVisible")));   // the live tree is not touched
    EXPECT_TRUE (file.getChild (1).isEquivalentTo (browser));
    EXPECT_TRUE (file.getChild (2).isEquivalentTo (mappings));
    EXPECT_FALSE (mappings.getParent().isValid());

    // Without a browser state the mappings follow the user settings directly.
    ASSERT_TRUE (settings::saveUserSettings (*user, {}, mappings));
    const auto second = tessel::loadGzippedValueTree (settingsFile());
    ASSERT_EQ (second.getNumChildren(), 2);
    EXPECT_EQ (second.getChild (1).getType().toString(), "MIDICC");
}

TEST_F (Settings, AFailedWriteIsReportedAndLeavesNoFile)
{
    // A plain file where the settings folder should be: nothing can be written below it.
    const auto folder = settingsFile().getParentDirectory();
    folder.getParentDirectory().createDirectory();
    ASSERT_TRUE (folder.replaceWithText ("in the way"));

    EXPECT_FALSE (settings::saveUserSettings (*settings::createDefaultUserSettings(), {}, juce::ValueTree ("MIDICC")));
    EXPECT_TRUE (folder.existsAsFile());
}

// The settings file is read within the settings' limits, and a file beyond them reads as no
// settings at all (the preferences, the patch folders and every controller mapping back to
// their defaults). The writer kept no limit. Now a file of exactly the limit is written and
// read back; one more mapping is refused, the previous file stays, and false says so.
TEST_F (Settings, TheWriterStaysWithinWhatTheReaderTakes)
{
    const auto user = settings::createDefaultUserSettings();
    const juce::ValueTree browser ("UPB_Props", { { "PatchSortState", 4 } });
    const auto mappingsFilling = [] (int nodesOfTheFile)
    {
        // The file's root, "user", "UPB_Props" and "MIDICC" are four of its nodes.
        juce::ValueTree mappings ("MIDICC");
        for (int i = 4; i < nodesOfTheFile; ++i)
            mappings.appendChild (juce::ValueTree ("MAPPING", { { "id", "FilterFreq" }, { "cc", i % 128 } }), nullptr);
        return mappings;
    };

    const auto full = mappingsFilling (tessel::treeLimits::settings.maxNodes);
    ASSERT_TRUE (settings::saveUserSettings (*user, browser, full));
    const auto read = tessel::loadGzippedValueTree (settingsFile(), tessel::treeLimits::settings);
    ASSERT_TRUE (read.isValid());
    EXPECT_EQ (read.getChildWithName ("MIDICC").getNumChildren(), full.getNumChildren());

    EXPECT_FALSE (settings::saveUserSettings (*user, browser, mappingsFilling (tessel::treeLimits::settings.maxNodes + 1)));
    EXPECT_TRUE (tessel::loadGzippedValueTree (settingsFile(), tessel::treeLimits::settings).isEquivalentTo (read));
}
