// End to end: old patch files in a patch folder go through the instrument's own import
// (library scan, conversion, writing) and come back as patches that load into the
// processor's parameters and tables.

#include "platform/Folders.h"
#include "model/parameters/LogParameters.h"
#include "tests/processor/plugin/ProcessorTestSupport.h"
#include "testkit/LegacyFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tessel::legacyfixtures;

namespace
{
    juce::File userPatchFolder()
    {
        return tessel::platform::productDocumentsFolder().getChildFile ("User Patches");
    }

    float curveValue (Zentrova3AudioProcessor& processor, const char* identifier)
    {
        auto& parameter = dynamic_cast<LogFloatParameter&> (*processor.parameters.getParameter (identifier));
        return parameter.convertToPlain (parameter.getValue());
    }

    juce::ValueTree wavetableDataOf (const juce::File& file)
    {
        const auto xml = juce::parseXML (file);
        return xml != nullptr ? juce::ValueTree::fromXml (*xml).getChildWithName ("wavetable_data") : juce::ValueTree();
    }
}

TEST (LegacyImport, OldPatchFilesInAPatchFolderBecomePatchesThatLoad)
{
    tessel::test::isolateHome();
    const auto legacyFolder = userPatchFolder().getChildFile ("From Version 2");
    const auto destination = userPatchFolder().getChildFile ("Imported");

    auto bright = withParameter (withParameter (fullVersion2Patch(), "Osc1Waveform", "User Wave 2"), "Osc2Waveform", "Square");
    bright = withParameter (withParameter (bright, "FilterFreq", "800"), "Tempo", "96.00f");
    bright = withParameter (bright, "Triggering", "Rpt 1");
    bright.name = "Bright Lead";

    ASSERT_TRUE (writeFile (legacyFolder.getChildFile ("Warm Pad.fxp"), fxpWithChunk ({ {}, compressedPatch (fullVersion2Patch()) })));
    ASSERT_TRUE (writeFile (legacyFolder.getChildFile ("Bright.aupreset"),
                            bytesOf (auPresetText (auPresetEntries (base64 (compressedPatch (bright), 68)))))); // multi-line data
    // Neither of these converts; both are skipped without a word.
    ASSERT_TRUE (writeFile (legacyFolder.getChildFile ("First Version.fxp"), fxpVersion1 (Version1Program::numbered (1))));
    ASSERT_TRUE (writeFile (legacyFolder.getChildFile ("Damaged.aupreset"), bytesOf ("<plist><dict><key>data</key>")));

    auto processor = tessel::test::createProcessor();
    auto& manager = processor->patchManager;
    manager.refreshLibrary (nullptr);
    ASSERT_EQ (manager.library->getLegacyFiles().size(), 4u);

    manager.importLegacyPatches (nullptr, destination.getFullPathName());

    juce::StringArray written;
    for (const auto& file : destination.findChildFiles (juce::File::findFiles, false))
        written.add (file.getFileName());
    written.sort (false);
    EXPECT_EQ (written.joinIntoString (","), "Bright.xml,Warm Pad.xml");

    // The rescan lists the converted patches under their old names.
    const auto warmFile = destination.getChildFile ("Warm Pad.xml");
    const auto brightFile = destination.getChildFile ("Bright.xml");
    const auto warmEntry = manager.library->findEntryByPath (warmFile.getFullPathName());
    ASSERT_TRUE (warmEntry.isValid());
    EXPECT_EQ (warmEntry["name"].toString(), "Old Warm Pad");
    EXPECT_EQ (warmEntry["collection"].toString(), "User");
    EXPECT_EQ (manager.library->findEntryByPath (brightFile.getFullPathName())["name"].toString(), "Bright Lead");

    // Loaded, the first sets the processor's parameters to the old patch's sound.
    manager.loadPatch (warmFile);
    EXPECT_EQ (manager.getCurrentPatchPath(), warmFile.getFullPathName());
    EXPECT_NEAR (curveValue (*processor, "FilterFreq"), 2400.0f, 1.0f);
    EXPECT_NEAR (curveValue (*processor, "Tempo"), 120.0f, 0.5f);
    EXPECT_NEAR (tessel::test::plainValue (*processor, "AmpSustain"), 80.0f, 1e-3f);
    EXPECT_EQ (tessel::test::plainValue (*processor, "Osc1Waveform"), 1.0f);             // "Sawtooth"
    EXPECT_EQ (tessel::test::plainValue (*processor, "Osc2Waveform"), 10.0f);            // user wave 1 as a wavetable
    EXPECT_EQ (tessel::test::plainValue (*processor, "DelayLengthLeft"), 375.0f);        // 3 quarter-beat units at 120 bpm
    EXPECT_EQ (tessel::test::plainValue (*processor, "DelayMixLeft"), 30.0f);            // 60 % at delay level 50 %
    EXPECT_EQ (tessel::test::plainValue (*processor, "LFO2Sync"), 3.0f);                 // "Midi-RT"
    EXPECT_EQ (tessel::test::plainValue (*processor, "LFO2Retrigger"), 1.0f);
    EXPECT_NEAR (tessel::test::plainValue (*processor, "VelocityFilterFreqAmount"), 30.0f, 1e-3f);
    EXPECT_EQ (tessel::test::plainValue (*processor, "ChorusState"), 1.0f);

    // The engine's tables take the converted user waves and LFO tables.
    ASSERT_NE (manager.tables, nullptr);
    const auto warmTables = wavetableDataOf (warmFile);
    ASSERT_EQ (warmTables.getNumChildren(), 4);
    for (int t = 0; t < 4; ++t)
    {
        SCOPED_TRACE (t);
        const auto loaded = manager.tables->getTable (t)->getState();
        ASSERT_EQ (loaded.getNumChildren(), 2);
        for (int s = 0; s < 2; ++s)
            EXPECT_TRUE (loaded.getChild (s).isEquivalentTo (warmTables.getChild (t).getChild (s)));
    }

    // And it sounds: a held note through the whole instrument is audible and finite.
    {
        processor->prepareToPlay (48000.0, 256);
        juce::AudioBuffer<float> buffer (2, 256);
        float peak = 0.0f;
        bool finite = true;
        for (int block = 0; block < 375; ++block)   // two seconds
        {
            juce::MidiBuffer midi;
            if (block == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
            buffer.clear();
            processor->processBlock (buffer, midi);
            for (int i = 0; i < 256; ++i)
            {
                const float v = buffer.getSample (0, i);
                finite = finite && std::isfinite (v);
                peak = std::max (peak, std::abs (v));
            }
        }
        EXPECT_TRUE (finite);
        EXPECT_GT (peak, 0.01f);
        EXPECT_LT (peak, 1.0f);
    }

    // The second one, read from a property list, replaces them.
    manager.loadPatch (brightFile);
    EXPECT_EQ (manager.getCurrentPatchPath(), brightFile.getFullPathName());
    EXPECT_NEAR (curveValue (*processor, "FilterFreq"), 800.0f, 1.0f);
    EXPECT_NEAR (curveValue (*processor, "Tempo"), 96.0f, 0.5f);
    EXPECT_EQ (tessel::test::plainValue (*processor, "Osc1Waveform"), 10.0f);
    EXPECT_EQ (tessel::test::plainValue (*processor, "Osc2Waveform"), 2.0f);             // "Square"
    const auto brightTables = wavetableDataOf (brightFile);
    EXPECT_TRUE (manager.tables->getTable (0)->getState().getChild (0).isEquivalentTo (brightTables.getChild (0).getChild (0)));
    EXPECT_FALSE (brightTables.getChild (0).isEquivalentTo (warmTables.getChild (0)));   // user wave 2 on oscillator 1
}
