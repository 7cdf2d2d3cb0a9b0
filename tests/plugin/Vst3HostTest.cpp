// Loads the built plug-in the way a real host does, through the framework's VST3
// hosting code, and plays it.

#include "patches/archive/CPTFile.h"
#include "patches/archive/CptWriter.h"
#include "model/parameters/MacroProcessorParameter.h"
#include "processor/plugin/Zentrova3AudioProcessor.h"
#include "tests/model/ParameterSetHost.h"
#include "tests/support/FactoryData.h"
#include "tests/support/HostEdits.h"
#include "tests/support/Programs.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Last: the X11 headers define macros that other headers must not see.
#include "tests/plugin/PluginWindows.h"
#include "tests/plugin/Vst3HostSupport.h"

using tessel::test::currentPatchName;
using tessel::test::OpenEditor;
using tessel::test::programName;
using tessel::test::unitsOf;

namespace
{
class Vst3Host : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Installed as a user would have it, so the plug-in starts on the first factory patch.
        if (withFactoryData)
            tessel::test::installFactoryPatches();

        const juce::File bundle (ZEN_VST3_BUNDLE);
        ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();

        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundle.getFullPathName());
        ASSERT_EQ (found.size(), 1);
        description = *found[0];

        plugin = load();
        ASSERT_NE (plugin, nullptr);
    }

    void TearDown() override
    {
        if (plugin != nullptr)
            plugin->releaseResources();
        plugin.reset();
    }

    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (description, 48000.0, 256, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    static void prepare (juce::AudioPluginInstance& instance)
    {
        instance.enableAllBuses();
        instance.setPlayConfigDetails (0, 2, 48000.0, 256);
        instance.prepareToPlay (48000.0, 256);
    }

    juce::MemoryBlock render (int blocks, bool withNote) { return render (*plugin, blocks, withNote); }

    // Plays key 60 over the blocks (when asked) and keeps the peak in `peak`; returns the
    // instance's state afterwards.
    juce::MemoryBlock render (juce::AudioPluginInstance& instance, int blocks, bool withNote)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        for (int i = 0; i < blocks; ++i)
        {
            midi.clear();
            if (withNote && i == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10);
            if (withNote && i == blocks - 1)
                midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
            buffer.clear();
            instance.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int s = 0; s < buffer.getNumSamples(); ++s)
                {
                    EXPECT_TRUE (std::isfinite (buffer.getSample (ch, s)));
                    peak = std::max (peak, std::abs (buffer.getSample (ch, s)));
                }
        }
        juce::MemoryBlock state;
        instance.getStateInformation (state);
        return state;
    }

    bool withFactoryData = true;

    float peak = 0.0f;
    juce::VST3PluginFormat format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

// Only the plug-in copied into place: no factory patches, no initial patch file.
class Vst3HostWithoutData : public Vst3Host
{
public:
    Vst3HostWithoutData() { withFactoryData = false; }
};
}

TEST_F (Vst3Host, IdentityAsTheHostSeesIt)
{
    EXPECT_EQ (description.name, "Zentrova3");
    EXPECT_EQ (description.manufacturerName, "Tessel");
    EXPECT_EQ (description.version, "1.0.2");
    EXPECT_TRUE (description.isInstrument);
    EXPECT_EQ (description.category, "Instrument|Synth");
    EXPECT_EQ (plugin->getMainBusNumOutputChannels(), 2);
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
}

// The instrument's 182 parameters in host order, then what the framework's VST3 layer
// adds: its bypass switch, the program list's parameter and 16 x 130 stand-ins for MIDI
// controllers.
TEST_F (Vst3Host, SeesTheInstrumentsParametersInHostOrder)
{
    tessel::test::ParameterSetHost layout;
    const auto& ours = layout.getParameters();
    const auto& seen = plugin->getParameters();
    ASSERT_EQ (ours.size(), 182);
    ASSERT_EQ (seen.size(), 182 + 1 + 16 * 130 + 1);

    for (int i = 0; i < ours.size(); ++i)
        EXPECT_EQ (seen[i]->getName (100), ours[i]->getName (100)) << i;
    EXPECT_EQ (seen[182]->getName (100), "Bypass");
    EXPECT_EQ (seen[183]->getName (100), "Program");
    EXPECT_TRUE (seen[184]->getName (100).startsWith ("MIDI CC"));
}

TEST_F (Vst3Host, PlaysANoteAndRoundTripsItsState)
{
    plugin->enableAllBuses();
    plugin->setPlayConfigDetails (0, 2, 48000.0, 256);
    plugin->prepareToPlay (48000.0, 256);

    // "FilterFreq" (host position 44), as a host's automation would set it.
    auto* filterFreq = plugin->getParameters()[44];
    ASSERT_EQ (filterFreq->getName (100), "Filter Freq");
    filterFreq->setValueNotifyingHost (0.625f);

    const auto state = render (20, true);
    ASSERT_GT (state.getSize(), 0u);
    EXPECT_GT (peak, 0.01f) << "the first factory patch plays the note";

    juce::String error;
    auto second = format.createInstanceFromDescription (description, 48000.0, 256, error);
    ASSERT_NE (second, nullptr) << error;
    second->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    EXPECT_NEAR (second->getParameters()[44]->getValue(), 0.625f, 1e-6f);
    juce::MemoryBlock restored;
    second->getStateInformation (restored);
    EXPECT_EQ (restored, state);
    second.reset();
}

// What a validator asks of the plug-in's units: every program list it reports names every
// program.
TEST_F (Vst3Host, NamesEveryProgramInItsProgramLists)
{
    auto* units = unitsOf (*plugin);
    ASSERT_NE (units, nullptr);

    const auto lists = units->getProgramListCount();
    EXPECT_GE (lists, 1);
    for (Steinberg::int32 list = 0; list < lists; ++list)
    {
        Steinberg::Vst::ProgramListInfo info {};
        ASSERT_EQ (units->getProgramListInfo (list, info), Steinberg::kResultOk);
        EXPECT_GE (info.programCount, 1);
        for (Steinberg::int32 program = 0; program < info.programCount; ++program)
            EXPECT_TRUE (programName (*units, info.id, program).isNotEmpty()) << "list " << list << ", program " << program;
    }
    units->release();
}

// What a host reads of a few parameters of each class: lists and switches have one step
// per value and are discrete; knobs are continuous.
TEST_F (Vst3Host, SeesListsWhereTheRangeIsWholeNumbers)
{
    const int continuous = juce::AudioProcessor::getDefaultNumParameterSteps();
    struct Case { const char* name; int steps; bool discrete; };
    const Case cases[] = {
        { "Osc1 Wave", 11, true },   { "Filter Type", 9, true },  { "Osc2 Octave", 6, true },
        { "Chorus State", 2, true },    { "Osc Mix", 101, true },    { "Filter Freq", continuous, false },
        { "Volume", continuous, false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessorParameter* found = nullptr;
        for (auto* parameter : plugin->getParameters())
            if (parameter->getName (100) == c.name)
                found = parameter;
        ASSERT_NE (found, nullptr) << c.name;
        EXPECT_EQ (found->getNumSteps(), c.steps) << c.name;
        EXPECT_EQ (found->isDiscrete(), c.discrete) << c.name;
    }
}

// A modulation amount shows its value in the unit of what it modulates. While a host
// switches the destination and reads the amount's texts from its own thread, the plug-in's
// message thread moves the amount's display: every text the host reads is one a mode shows
// whole (never one mode's decimals over another's range), and the display settles on the
// last destination's.
TEST_F (Vst3Host, ReadsAnAmountsTextsWhileItsDestinationSwitches)
{
    const auto find = [this] (const char* name) -> juce::AudioProcessorParameter*
    {
        for (auto* parameter : plugin->getParameters())
            if (parameter->getName (100) == name)
                return parameter;
        return nullptr;
    };
    auto* destination = find ("Aux Mod Dest");
    auto* amount = find ("Aux Lfo Amount");
    ASSERT_NE (destination, nullptr);
    ASSERT_NE (amount, nullptr);

    // Three quarters up, in each of the aux destinations' units: semitones of the pitch,
    // of the filter separation, pulse-width percent, Q, and mix percent.
    const juce::StringArray whole { "3.50", "12.00", "25.00", "0.50", "50" };
    const int destinations = destination->getNumSteps();
    ASSERT_EQ (destinations, 9);

    for (int round = 0; round < 400; ++round)
    {
        destination->setValueNotifyingHost (static_cast<float> ((round * 5) % destinations) / (float) (destinations - 1));
        const auto text = amount->getText (0.75f, 100);
        ASSERT_TRUE (whole.contains (text)) << "round " << round << ": " << text;
        EXPECT_TRUE (amount->getLabel().isNotEmpty());
        juce::Thread::yield();
    }

    destination->setValueNotifyingHost (6.0f / (float) (destinations - 1));   // "Filter Q"
    const auto until = juce::Time::getMillisecondCounter() + 5000;
    while (amount->getText (0.75f, 100) != "0.50" && juce::Time::getMillisecondCounter() < until)
        juce::Thread::sleep (2);
    EXPECT_EQ (amount->getText (0.75f, 100), "0.50");
    EXPECT_EQ (amount->getText (0.0f, 100), "-1.00");
}

// A user who copies only the plug-in hears the embedded initial patch. The library that
// first instance leaves behind holds no patch; when the factory patches are installed
// later, the next instance notices and starts on the first of them.
TEST_F (Vst3HostWithoutData, PlaysTheInitialPatchAndFindsFactoryPatchesInstalledLater)
{
    prepare (*plugin);
    render (20, true);
    EXPECT_GT (peak, 0.01f) << "the initial patch plays the note";
    plugin->releaseResources();
    plugin.reset();

    tessel::test::installFactoryPatches();
    auto later = load();
    ASSERT_NE (later, nullptr);
    prepare (*later);
    peak = 0.0f;
    render (*later, 20, true);
    EXPECT_GT (peak, 0.01f);
    later->releaseResources();
}

namespace
{
// Where the plug-in (a library called Zentrova3) extracts the skin images it shows.
juce::File pluginExtractionFolder()
{
    return tessel::platform::privateTempFolder().getChildFile ("Zentrova3");
}

juce::MemoryBlock contentsOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    EXPECT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
    return bytes;
}

// Opens the editor in a window of the virtual display as a host does, then closes it.
void openAndCloseEditor (juce::AudioPluginInstance& instance)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    tessel::test::pumpFor (100);
    instance.editorBeingDeleted (editor.get());
    editor.reset();
    tessel::test::pumpFor (30);
}

const char* const knobPointerEntry = "3D/knobs/knob_pointer.png";
}

// The bundle carries the skin the build packed, in the resources folder the VST3 format
// gives a plug-in for its files.
TEST (Vst3Bundle, CarriesTheBuiltSkinArchive)
{
    const auto carried = juce::File (ZEN_VST3_BUNDLE).getChildFile ("Contents/Resources/data.cpt5");
    ASSERT_TRUE (carried.existsAsFile());
    EXPECT_EQ (contentsOf (carried), contentsOf (juce::File (ZEN_BINARY_DIR "/skin/data.cpt5")));
}

// Only the plug-in copied into place: its editor shows the skin the bundle carries.
TEST_F (Vst3HostWithoutData, TheEditorShowsTheSkinTheBundleCarries)
{
    ASSERT_FALSE (tessel::platform::productCommonDataFolder().getChildFile ("data.cpt5").exists());
    pluginExtractionFolder().deleteRecursively();
    prepare (*plugin);
    openAndCloseEditor (*plugin);

    const auto extracted = pluginExtractionFolder().getChildFile ("3D/knobs/knob_pointer.tessel");
    ASSERT_TRUE (extracted.existsAsFile()) << "the editor read no skin image";
    const tessel::tsl::CPTFile carried (juce::File (ZEN_VST3_BUNDLE).getChildFile ("Contents/Resources/data.cpt5"));
    auto entry = carried.createInputStreamIfArchiveExists (knobPointerEntry);
    ASSERT_NE (entry, nullptr);
    juce::MemoryBlock expected (entry->getSize());
    ASSERT_EQ (entry->read (expected.getData(), (int) expected.getSize()), (int) expected.getSize());
    EXPECT_EQ (contentsOf (extracted), expected);
    EXPECT_GT (pluginExtractionFolder().findChildFiles (juce::File::findFiles, true, "*.tessel").size(), 20);
}

// Run in a process of its own by the test below: a loaded plug-in keeps the archive it
// opened first. A skin installed in the data folder is shown instead of the bundle's.
TEST_F (Vst3HostWithoutData, DISABLED_TheEditorPrefersTheInstalledSkin)
{
    juce::Image image (juce::Image::ARGB, 3, 2, true);
    image.setPixelAt (2, 1, juce::Colours::orange);
    juce::MemoryOutputStream png;
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, png));
    tessel::tsl::CptWriter writer;
    ASSERT_TRUE (writer.addFile (knobPointerEntry, png.getData(), png.getDataSize()).wasOk());
    const auto installed = tessel::platform::productCommonDataFolder().getChildFile ("data.cpt5");
    ASSERT_TRUE (installed.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (writer.writeTo (installed).wasOk());

    pluginExtractionFolder().deleteRecursively();
    prepare (*plugin);
    openAndCloseEditor (*plugin);

    const auto extracted = pluginExtractionFolder().getChildFile ("3D/knobs/knob_pointer.tessel");
    ASSERT_TRUE (extracted.existsAsFile());
    EXPECT_EQ (contentsOf (extracted), png.getMemoryBlock());
}

TEST (Vst3HostProcesses, AnInstalledSkinWinsOverTheBundles)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    juce::ChildProcess child;
    ASSERT_TRUE (child.start (juce::StringArray { self, "--gtest_also_run_disabled_tests",
                                                  "--gtest_filter=Vst3HostWithoutData.DISABLED_TheEditorPrefersTheInstalledSkin" }));
    const auto output = child.readAllProcessOutput();
    EXPECT_TRUE (child.waitForProcessToFinish (120000));
    EXPECT_EQ (child.getExitCode(), 0u) << output;
    EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
}

// What a plug-in validator does with the editor, from the host's message thread on the
// virtual display: open it in a window, resize it, close it, again and again, with the
// instance playing in between. Each step waits until the plug-in's own window has
// followed the host's (its view answers a resize through the display's queue, later on
// a loaded machine), and each close until that window is gone.
TEST_F (Vst3Host, OpensResizesAndClosesItsEditorRepeatedly)
{
    prepare (*plugin);
    ASSERT_TRUE (plugin->hasEditor());
    const std::unique_ptr<Display, decltype (&XCloseDisplay)> display (XOpenDisplay (nullptr), &XCloseDisplay);
    ASSERT_NE (display, nullptr);
    // The host's window converts between its pixels and the view's, so a size may move by
    // a pixel on the way (and the view keeps its proportions).
    const auto near = [] (int actual, int expected) { return std::abs (actual - expected) <= 2; };
    // What fits is the screen's this test runs on. The editor never grows past 97 % of its
    // free area: a size that does not fit shrinks, keeping its proportions, until it does.
    const auto userArea = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    const auto onScreen = [userArea] (int w, int h)
    {
        const double scale = std::min ({ 1.0, 0.97 * userArea.getWidth() / w, 0.97 * userArea.getHeight() / h });
        return std::pair { (int) std::lround (w * scale), (int) std::lround (h * scale) };
    };
    // It opens at the size asked (the start size, then where the user left the last) when
    // that also leaves room for a host's bars above it (100 pixels of the free area's
    // height), else at the largest size of the design's proportions that does.
    const auto opensAt = [userArea] (std::pair<int, int> asked)
    {
        const double proportions = 2600.0 / 1313.0;
        const double roomW = 0.97 * userArea.getWidth();
        const double roomH = std::min (0.97 * userArea.getHeight(), userArea.getHeight() - 100.0);
        if (asked.first <= roomW && asked.second <= roomH)
            return asked;
        const double width = std::min ({ (double) asked.first, roomW, roomH * proportions });
        return std::pair { (int) std::lround (width), (int) std::lround (width / proportions) };
    };
    // The editor at the size: the host's, the window the host embeds the plug-in's in, and
    // the plug-in's own.
    const auto showsAt = [&] (juce::AudioProcessorEditor& editor, int w, int h)
    {
        if (! near (editor.getWidth(), w) || ! near (editor.getHeight(), h))
            return false;
        const auto window = tessel::test::pluginWindowIn (display.get(), editor);
        if (window == 0)
            return false;
        for (const auto shown : { window, tessel::test::parentOf (display.get(), window) })
        {
            const auto size = tessel::test::sizeOnTheServer (display.get(), shown);
            if (! size.has_value() || ! near (size->x, editor.getWidth()) || ! near (size->y, editor.getHeight()))
                return false;
        }
        return true;
    };
    for (int round = 0; round < 5; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr) << round;
        EXPECT_EQ (plugin->getActiveEditor(), editor.get());
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        // The first at the start size; each later one where the user left the last.
        const auto [openW, openH] = opensAt (round == 0 ? std::pair { 1560, 787 } : onScreen (1800, 909));
        EXPECT_TRUE (tessel::test::pumpUntil ([&] { return showsAt (*editor, openW, openH); }))
            << "round " << round << ": " << editor->getWidth() << "x" << editor->getHeight() << " on " << userArea.toString();

        for (const auto& [w, h] : { std::pair { 1300, 656 }, { 520, 262 }, { 1800, 909 } })
        {
            editor->setSize (w, h);
            const auto [expectedW, expectedH] = onScreen (w, h);
            EXPECT_TRUE (tessel::test::pumpUntil ([&] { return showsAt (*editor, expectedW, expectedH); }))
                << w << "x" << h << " on " << userArea.toString() << ": " << editor->getWidth() << "x" << editor->getHeight();
        }
        render (2, true);

        const auto pluginWindow = tessel::test::pluginWindowIn (display.get(), *editor);
        plugin->editorBeingDeleted (editor.get());
        editor.reset();
        EXPECT_EQ (plugin->getActiveEditor(), nullptr);
        EXPECT_TRUE (tessel::test::pumpUntil ([&] { return ! tessel::test::sizeOnTheServer (display.get(), pluginWindow).has_value(); }))
            << "round " << round << ": the plug-in's window outlived its editor";
    }
}

// One process's share of the test below: load, scan, play a little and unload, again and
// again, as hosts do when they scan plug-in folders and open projects.
TEST_F (Vst3Host, DISABLED_LoadScanAndUnloadRepeatedly)
{
    plugin.reset();
    for (int round = 0; round < 6; ++round)
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, description.fileOrIdentifier);
        ASSERT_EQ (found.size(), 1);

        auto instance = load();
        ASSERT_NE (instance, nullptr);
        EXPECT_EQ (instance->getParameters().size(), 182 + 1 + 16 * 130 + 1);
        instance->getParameters()[44]->setValueNotifyingHost (0.25f * static_cast<float> (round % 4));
        prepare (*instance);
        render (*instance, 4, round % 2 == 0);
        instance->releaseResources();
    }
}

// Several hosts at once load, scan and unload the plug-in over and over (each its own
// process and home): every one of them ends cleanly. Each child's output is read on a
// thread of its own, so one that never ends shows what it wrote and fails the test
// rather than holding the run until the suite's time runs out.
TEST (Vst3HostProcesses, LoadScanAndUnloadInParallelProcesses)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    struct Child
    {
        ~Child()
        {
            if (reader.joinable())   // a test that stopped early
            {
                process.kill();
                reader.join();
            }
        }

        juce::ChildProcess process;
        std::string output;
        std::thread reader;
    };
    std::vector<std::unique_ptr<Child>> children;
    for (int i = 0; i < 4; ++i)
    {
        auto child = std::make_unique<Child>();
        ASSERT_TRUE (child->process.start (juce::StringArray { self, "--gtest_also_run_disabled_tests",
                                                               "--gtest_filter=Vst3Host.DISABLED_LoadScanAndUnloadRepeatedly" }));
        child->reader = std::thread ([c = child.get()]
        {
            char buffer[4096];
            while (const auto got = c->process.readProcessOutput (buffer, (int) sizeof (buffer)))
                c->output.append (buffer, (size_t) got);
        });
        children.push_back (std::move (child));
    }

    // Far beyond what six rounds take on a loaded machine (about a minute and a half).
    const auto deadline = juce::Time::getMillisecondCounter() + 600000u;
    for (auto& child : children)
    {
        const auto left = (int) std::max<juce::int64> (0, (juce::int64) deadline - (juce::int64) juce::Time::getMillisecondCounter());
        const bool ended = child->process.waitForProcessToFinish (left);
        if (! ended)
            child->process.kill();
        child->reader.join();
        EXPECT_TRUE (ended) << "still running after ten minutes:\n" << child->output;
        if (ended)
        {
            // The framework reports 0 for a child that a signal ended: the test's own
            // summary line is what says it ran to the end.
            EXPECT_EQ (child->process.getExitCode(), 0u) << child->output;
            EXPECT_NE (child->output.find ("[  PASSED  ] 1 test"), std::string::npos) << child->output;
        }
    }
}

//==============================================================================
// The editor as a musician works it inside a host: in a host's window on the virtual display,
// clicked through the display's pointer.

namespace
{
// The instrument's own state inside a host's saved state of the plug-in, edited: the
// framework's host keeps the component's bytes (the instrument's block, then the
// framework's private data) in base64 under "IComponent".
juce::MemoryBlock withInstrumentState (const juce::MemoryBlock& hostState, const std::function<void (juce::XmlElement&)>& edit)
{
    const auto outer = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* component = outer != nullptr ? outer->getChildByName ("IComponent") : nullptr;
    if (component == nullptr)
        return {};
    juce::MemoryBlock bytes;
    bytes.fromBase64Encoding (component->getAllSubText());
    if (bytes.getSize() < 8)
        return {};

    const auto length = (size_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (bytes.getData()) + 4);
    auto state = juce::AudioProcessor::getXmlFromBinary (bytes.getData(), (int) juce::jmin (bytes.getSize(), 8 + length));
    if (state == nullptr)
        return {};
    edit (*state);

    juce::MemoryBlock rebuilt;
    juce::AudioProcessor::copyXmlToBinary (*state, rebuilt);
    if (bytes.getSize() > 8 + length)
        rebuilt.append (static_cast<const char*> (bytes.getData()) + 8 + length, bytes.getSize() - 8 - length);
    component->deleteAllTextElements();
    component->addTextElement (rebuilt.toBase64Encoding());

    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*outer, result);
    return result;
}
}

// A musician clicks the editor's next-patch arrow while a host has the plug-in open. The
// host hears each of the instrument's parameters once, inside a gesture, with the value
// the parameter ends on (never a default that the patch then overrides), and its values
// are then those of a fresh instance that loads the same patch file.
TEST_F (Vst3Host, TheNextPatchArrowTellsTheHostEachParameterOnce)
{
    prepare (*plugin);
    OpenEditor open (*plugin);
    ASSERT_NE (open.window, 0u) << "the plug-in's window did not appear";
    const auto first = currentPatchName (*plugin);
    ASSERT_EQ (first, "First Light");

    const tessel::test::HostEdits host (*plugin);
    open.clickNextPatch();
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return currentPatchName (*plugin) != first; }, 20000)) << "the click changed no patch";

    const auto file = tessel::platform::productCommonDataFolder().getChildFile ("Patches").getChildFile (currentPatchName (*plugin) + ".xml");
    ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    auto reference = std::make_unique<Zentrova3AudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    reference->patchManager.selectInLibrary (file.getFullPathName());
    ASSERT_EQ (reference->patchManager.getCurrentPatchName(), currentPatchName (*plugin));

    const auto& ours = reference->getParameters();
    const auto& seen = plugin->getParameters();
    int differing = 0;
    for (int i = 0; i < ours.size(); ++i)
    {
        EXPECT_EQ (host.editsOf (i), std::vector<float> { seen[i]->getValue() }) << ours[i]->getName (100);
        EXPECT_TRUE (host.editsAreInGestures (i)) << ours[i]->getName (100);
        differing += std::abs (seen[i]->getValue() - ours[i]->getValue()) > 1e-6f ? 1 : 0;
        EXPECT_NEAR (seen[i]->getValue(), ours[i]->getValue(), 1e-6f) << ours[i]->getName (100);
    }
    EXPECT_EQ (differing, 0);
}

namespace
{
// The instrument's state in a host's state of the plug-in, its children replaced by those
// of a patch file (as an instance that played the patch saves it).
juce::MemoryBlock withPatchOfFile (const juce::MemoryBlock& hostState, const juce::File& patchFile)
{
    return withInstrumentState (hostState, [&patchFile] (juce::XmlElement& state)
    {
        state.deleteAllChildElements();
        if (const auto patch = juce::parseXML (patchFile))
            for (auto* child : patch->getChildIterator())
                state.addChildElement (new juce::XmlElement (*child));
        if (auto* metadata = state.getChildByName ("metadata"))
            metadata->setAttribute ("path", patchFile.getFullPathName());
    });
}

// The instrument's state in a host's state of the plug-in, made of "parameter_data" alone.
juce::MemoryBlock withParameterDataOnly (const juce::MemoryBlock& hostState, const char* parameterData)
{
    return withInstrumentState (hostState, [parameterData] (juce::XmlElement& state)
    {
        state.deleteAllChildElements();
        state.addChildElement (juce::parseXML (parameterData).release());
    });
}
}

// A project whose state sets none of the instrument's parameters (a "PARAM" without an
// id, an id the instrument does not have, a value that is no number) is passed over, as an
// empty state is: the instance goes on playing its patch. (It used to drop the patch and
// fall silent.) A state that sets one of them is applied.
TEST_F (Vst3Host, AStateThatSetsNoParameterKeepsThePatch)
{
    prepare (*plugin);
    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);
    const auto acidCoil = tessel::platform::productCommonDataFolder().getChildFile ("Patches/Acid Coil.xml");
    const auto playing = withPatchOfFile (saved, acidCoil);
    ASSERT_GT (playing.getSize(), 0u);
    plugin->setStateInformation (playing.getData(), (int) playing.getSize());
    ASSERT_EQ (currentPatchName (*plugin), "Acid Coil");
    peak = 0.0f;
    render (20, true);
    const auto patchPeak = peak;
    ASSERT_GT (patchPeak, 0.05f);

    for (const char* parameterData : { "<parameter_data><PARAM/></parameter_data>",
                                       "<parameter_data><PARAM id=\"NoSuchParameter\" value=\"1\"/></parameter_data>",
                                       "<parameter_data><PARAM id=\"FilterFreq\" value=\"nan\"/></parameter_data>",
                                       "<parameter_data><PARAM id=\"FilterFreq\" value=\"abc\"/></parameter_data>",
                                       "<parameter_data><PARAM id=\"FilterFreq\" value=\"\"/></parameter_data>" })
    {
        const auto state = withParameterDataOnly (saved, parameterData);
        plugin->setStateInformation (state.getData(), (int) state.getSize());
        peak = 0.0f;
        render (20, true);
        EXPECT_GT (peak, 0.5f * patchPeak) << parameterData;   // silence was 0.0001
        EXPECT_EQ (currentPatchName (*plugin), "Acid Coil") << parameterData;
    }

    tessel::test::ParameterSetHost layout;
    auto* filterFreq = dynamic_cast<juce::RangedAudioParameter*> (layout.getParameters()[44]);
    ASSERT_NE (filterFreq, nullptr);
    const auto setsOne = withParameterDataOnly (saved, "<parameter_data><PARAM id=\"FilterFreq\" value=\"1200\"/></parameter_data>");
    plugin->setStateInformation (setsOne.getData(), (int) setsOne.getSize());
    EXPECT_NEAR (plugin->getParameters()[44]->getValue(), filterFreq->convertTo0to1 (1200.0f), 1e-6f);
    EXPECT_NE (currentPatchName (*plugin), "Acid Coil");
}

// Run in a process of its own by the test below: a downloaded patch whose one value is
// 18 MB of references lies in the user's patch folder, where the library looks for patches
// when an instance starts, and a host scans the plug-in: it creates an instance, reads
// what a scan reads and deletes it, twice.
TEST (Vst3HostScan, DISABLED_CreatesAndDeletesInstancesWhileTheLibraryReadsALargePatch)
{
    tessel::test::isolateHome();
    const auto folder = tessel::platform::productDocumentsFolder().getChildFile ("User Patches");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto init = juce::File (ZEN_SOURCE_DIR).getChildFile ("resources/Init.xml").loadFileAsString();
    ASSERT_TRUE (folder.getChildFile ("Downloaded.xml").replaceWithText (init.replaceFirstOccurrenceOf (
        "<patch>", "<patch><x v=\"" + juce::String::repeatedString ("&amp;", 3600000) + "\"/>")));

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, ZEN_VST3_BUNDLE);
    ASSERT_EQ (found.size(), 1);
    for (int round = 0; round < 2; ++round)
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (*found[0], 48000.0, 256, error);
        ASSERT_NE (instance, nullptr) << error;
        EXPECT_EQ (instance->getParameters().size(), 182 + 1 + 16 * 130 + 1);
        EXPECT_TRUE (instance->acceptsMidi());
    }
}

// The instance's library reads the patch folders on a thread of its own, and a closing
// instance asks it to stop and waits for it: the large patch cannot hold the host. (It
// held a host's scan for minutes: the read went on to the file's end, and took the square
// of the references.) The test waits for the scan to end; the bound only ends a scan that
// is held, far beyond what the scan takes (3 s on an idle machine, over a minute with the
// whole suite running at a load of 70 on 8 cores).
TEST (Vst3HostProcesses, AScanIsNotHeldByALargePatchInTheUsersFolder)
{
    const auto started = juce::Time::getMillisecondCounter();
    const auto run = tessel::test::runOwnTest ("Vst3HostScan.DISABLED_CreatesAndDeletesInstancesWhileTheLibraryReadsALargePatch", 600000);
    std::cout << "the scan took " << (juce::Time::getMillisecondCounter() - started) / 1000.0 << " s" << std::endl;
    ASSERT_NE (run.exitCode, -1) << "the host's scan was still held after ten minutes:\n" << run.output;
    EXPECT_TRUE (tessel::test::passedAlone (run)) << run.output;
}

// Run in a process of its own by the test below, which ends it if it does not finish: a
// project whose state was damaged (every value but one no number) comes back while the
// editor is open.
TEST_F (Vst3Host, DISABLED_RestoresADamagedStateWithItsEditorOpen)
{
    prepare (*plugin);
    OpenEditor open (*plugin);
    ASSERT_NE (open.window, 0u) << "the plug-in's window did not appear";

    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);
    // One value is left whole: a state that sets no parameter at all is passed over.
    const auto damaged = withInstrumentState (saved, [] (juce::XmlElement& state)
    {
        if (auto* values = state.getChildByName ("parameter_data"))
            for (auto* value : values->getChildIterator())
                if (value->getStringAttribute ("id") != "FilterFreq")
                    value->setAttribute ("value", "nan");
    });
    ASSERT_GT (damaged.getSize(), 0u);
    plugin->setStateInformation (damaged.getData(), (int) damaged.getSize());

    // The message loop goes on: a message posted now arrives, and so does a timer's, after
    // the editor has had its repaints and timers.
    bool posted = false, timed = false;
    juce::MessageManager::callAsync ([&] { posted = true; });
    juce::Timer::callAfterDelay (200, [&] { timed = true; });
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return posted && timed; }, 20000));

    // The host reads numbers (the macros at their default, 0), and the instrument plays.
    tessel::test::ParameterSetHost layout;
    for (int i = 0; i < layout.getParameters().size(); ++i)
    {
        const auto value = plugin->getParameters()[i]->getValue();
        const bool macro = dynamic_cast<tessel::MacroProcessorParameter*> (layout.getParameters()[i]) != nullptr;
        EXPECT_TRUE (std::isfinite (value) && (! macro || value == 0.0f))
            << layout.getParameters()[i]->getName (100) << ": " << value;
    }
    render (4, true);
}

TEST (Vst3HostProcesses, ADamagedStateLeavesTheEditorResponsive)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    const auto log = tessel::test::isolatedRoot().getChildFile ("damaged-state.log");
    juce::ChildProcess child;
    // Its output goes to a file: a process that never ends never closes a pipe either.
    ASSERT_TRUE (child.start (juce::StringArray { "sh", "-c", "exec \"$0\" \"$@\" > \"" + log.getFullPathName() + "\" 2>&1", self,
                                                  "--gtest_also_run_disabled_tests",
                                                  "--gtest_filter=Vst3Host.DISABLED_RestoresADamagedStateWithItsEditorOpen" },
                              0));
    // Bounded: a frozen message thread never ends the process by itself.
    const auto finished = child.waitForProcessToFinish (180000);
    if (! finished)
        child.kill();
    const auto output = log.loadFileAsString();
    ASSERT_TRUE (finished) << "the plug-in stopped answering after the damaged state:\n" << output;
    EXPECT_EQ (child.getExitCode(), 0u) << output;
    EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
}
