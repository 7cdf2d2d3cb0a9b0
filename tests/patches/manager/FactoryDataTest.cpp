// The factory data we ship: resources/patches/ and resources/factory/Wavetables/ are the
// output of tools/zen-factorypatches, and every factory patch is one the library lists, in
// a curated order that starts at alpha 1.

#include "tests/patches/manager/ManagerTestSupport.h"
#include "tests/support/FactoryData.h"
#include "tests/support/TestEnvironment.h"

#include "engine/tables/TableTreeCheck.h"
#include "patches/library/MDL_Manager.h"
#include "model/CompressedTreeFile.h"
#include "model/parameters/CurvedParameters.h"

#include <cmath>

#include <set>

namespace TableTreeCheck = tessel::TableTreeCheck;

using namespace tessel::test::manager;

namespace
{
// Resolved from the source directory macro rather than the working directory, so the test finds
// the committed tables wherever it is started.
const juce::File tableFolder() { return juce::File (ZEN_SOURCE_DIR).getChildFile ("resources/factory/Wavetables"); }

// Lists the files directly inside the folder, whatever their extension, so a stray file counts
// too. Sorting matters because the caller pairs two folders by index, and the order in which a
// directory is read is not fixed.
juce::Array<juce::File> filesIn (const juce::File& folder)
{
    auto files = folder.findChildFiles (juce::File::findFiles, false);
    files.sort();
    return files;
}
}

// Runs the built tool into a scratch folder and compares the result with the committed files. Both
// a hand edit to a shipped file and a tool change without a fresh run fail here.
TEST (FactoryData, CommittedFilesAreTheToolsOutput)
{
    const juce::File tool (ZEN_BINARY_DIR "/tools/zen-factorypatches/zen-factorypatches");
    ASSERT_TRUE (tool.existsAsFile()) << "the zen-factorypatches tool is built with the tests";

    const auto out = tessel::test::isolatedRoot().getChildFile ("factory-out");
    juce::ChildProcess process;
    ASSERT_TRUE (process.start (juce::StringArray { tool.getFullPathName(),
                                                    out.getChildFile ("patches").getFullPathName(),
                                                    out.getChildFile ("tables").getFullPathName() }));
    // The exit code means something only once the process has ended, so the wait has to succeed
    // first.
    ASSERT_TRUE (process.waitForProcessToFinish (tessel::test::patienceMs));
    ASSERT_EQ (process.getExitCode(), 0u);

    // Committed folder first, generated folder second: the loop unpacks the pairs in that order.
    const std::pair<juce::File, juce::File> folders[] = {
        { tessel::test::shippedFactoryPatchFolder(), out.getChildFile ("patches") },
        { tableFolder(), out.getChildFile ("tables") },
    };
    for (const auto& [committed, generated] : folders)
    {
        const auto expected = filesIn (generated);
        const auto actual = filesIn (committed);
        // Equal counts keep the index valid in both lists, so a missing or extra file stops the
        // test here instead of misaligning every later pair.
        ASSERT_EQ (actual.size(), expected.size()) << committed.getFullPathName();
        for (int i = 0; i < actual.size(); ++i)
        {
            EXPECT_EQ (actual[i].getFileName(), expected[i].getFileName());
            EXPECT_TRUE (actual[i].hasIdenticalContentTo (expected[i]))
                << actual[i].getFileName() << " is out of date: run zen-factorypatches resources/patches resources/factory/Wavetables";
        }
    }
}

TEST (FactoryData, EveryFactoryPatchIsListableInRangeAndInCuratedOrder)
{
    ManagerHost host;
    std::set<int> alphas;
    const auto patches = filesIn (tessel::test::shippedFactoryPatchFolder());
    // Also guarantees that the set of alphas is not empty when its first and last elements are
    // read after the loop.
    ASSERT_GE (patches.size(), 5);

    for (const auto& file : patches)
    {
        SCOPED_TRACE (file.getFileName());
        const auto patch = readPatch (file);
        const auto metadata = patch.getChildWithName (ids::metadata);
        EXPECT_FALSE (tessel::upb::MDL_Manager::isPatchInvalid (patch, file));
        EXPECT_TRUE (tessel::upb::MDL_Manager::isOwnInstrument (metadata));
        EXPECT_EQ (file.getFileNameWithoutExtension(), metadata[ids::name].toString());
        // Text that is missing or not a number becomes 0, which then fails the check that the
        // lowest alpha is 1.
        alphas.insert (metadata[ids::alpha].toString().getIntValue());

        // Every parameter, each inside its range.
        const auto data = patch.getChildWithName (ids::parameterData);
        EXPECT_EQ (data.getNumChildren(), host.getParameters().size());
        for (const auto& child : data)
        {
            auto* parameter = host.parameters.getParameter (child["id"].toString());
            ASSERT_NE (parameter, nullptr) << child["id"].toString();
            // A modal amount's range is that of the mode its destination selects, which the
            // synth sets; a bare host leaves every amount in its first mode.
            const auto value = static_cast<float> (child["value"]);
            if (dynamic_cast<ModalFloatParameter*> (parameter) != nullptr)
            {
                EXPECT_LE (std::abs (value), 100.0f) << child["id"].toString();
                continue;
            }
            // Stored values are in the parameter's own units, not normalised to 0..1, so they are
            // compared with the range's start and end, both inclusive.
            const auto& range = parameter->getNormalisableRange();
            EXPECT_TRUE (value >= range.start && value <= range.end) << child["id"].toString();
        }

        // The engine's four default tables, so a load resets tables another patch changed.
        const auto tables = patch.getChildWithName (ids::wavetableData);
        // Must hold before the last table is fetched by index 3.
        ASSERT_EQ (tables.getNumChildren(), 4);
        EXPECT_TRUE (TableTreeCheck::isValidWavetable (tables.getChild (0)));
        EXPECT_TRUE (TableTreeCheck::isValidLFOTable (tables.getChild (3)));
    }

    // The three checks together prove that the alphas run from 1 to the patch count without gap or
    // repeat. With four patches numbered 1, 2, 2, 4 the first two checks pass, but the set holds
    // only three values and the last one fails.
    EXPECT_EQ (*alphas.begin(), 1);
    EXPECT_EQ (*alphas.rbegin(), static_cast<int> (patches.size()));
    EXPECT_EQ (alphas.size(), static_cast<size_t> (patches.size()));
}

// Checks only the structure and the name; the contents are held to the tool's output by the
// comparison of committed files above.
TEST (FactoryData, InitialTablesAreTheDefaultTablesNamedInit)
{
    const auto wavetable = tessel::loadGzippedValueTree (tableFolder().getChildFile ("Init.tswv"));
    const auto lfoTable = tessel::loadGzippedValueTree (tableFolder().getChildFile ("Init.tsln"));
    EXPECT_TRUE (TableTreeCheck::isValidWavetable (wavetable));
    EXPECT_TRUE (TableTreeCheck::isValidLFOTable (lfoTable));
    EXPECT_EQ (wavetable["name"].toString(), "Init");
    EXPECT_EQ (lfoTable["name"].toString(), "Init");
}
