// The holder's callback chain and its settings, with a fake device the tests drive.

#include "standalone/StandalonePluginHolder.h"
#include "standalone/StandaloneSettings.h"
#include "testkit/FakeAudioDevice.h"
#include "testkit/ParameterLayoutHost.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
using tessel::StandalonePluginHolder;
using tessel::test::FakeAudioIODevice;
using tessel::test::FakeAudioIODeviceType;
using tessel::test::FakeDeviceOptions;

// The hook captures the options by value, because the holder runs it after this function has
// returned. A run builds a new device type and hands it to the manager as a unique_ptr, so the
// manager owns it.
StandalonePluginHolder::DeviceTypesHook holderFakeDevices (FakeDeviceOptions options = {})
{
    return [options] (juce::AudioDeviceManager& manager)
    { manager.addAudioDeviceType (std::make_unique<FakeAudioIODeviceType> (options)); };
}

// Stands where the player would be, behind the enforcer, and notes how the device's block was cut
// up. Its vectors may allocate inside the callback, so it does not suit a test that counts
// allocations.
struct BlockRecorder : juce::AudioIODeviceCallback
{
    std::vector<int> lengths;
    std::vector<long> outputOffsets;
    // Start of the device's first output channel. It must be set before the first render, since
    // the offsets are pointer differences and mean something only within that one buffer.
    const float* deviceOutput = nullptr;

    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        lengths.push_back (numSamples);
        // With no outputs there is no outputs[0] to read. The -1 then fails the position check,
        // whose positions start at 0.
        outputOffsets.push_back (numOutputs > 0 ? (long) (outputs[0] - deviceOutput) : -1);
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}
};

TEST (CallbackMaxSizeEnforcer, SplitsLongBlocksAtTheAnnouncedBufferSize)
{
    struct Case
    {
        // What the device claims as its buffer size. It is separate from the 256 passed to open,
        // so a row can make the device claim 0 or -5.
        std::optional<int> reportedBufferSize;
        int blockLength;
        std::vector<int> expected;
    };
    // 1000 is three parts of 256 and a rest of 232, and a block of 0 gives no call at all. The row
    // with 0 expects exactly two parts, which holds only while the fallback length lies from 500
    // to 999. The -5 row needs it to be at least 100.
    const Case cases[] = {
        { 256, 1000, { 256, 256, 256, 232 } },
        { 256, 256, { 256 } },
        { 256, 100, { 100 } },
        { 256, 0, {} },
        // A device that reports no buffer size gets fallback-sized blocks, never an endless loop.
        { 0, 1000, { StandalonePluginHolder::fallbackBlockLength, 1000 - StandalonePluginHolder::fallbackBlockLength } },
        { -5, 100, { 100 } },
    };

    for (const auto& c : cases)
    {
        FakeDeviceOptions options;
        options.reportedBufferSize = c.reportedBufferSize;
        FakeAudioIODevice device ("Fake Output", "Fake", options);
        // The 3 is a channel mask, binary 11, so output channels 0 and 1 are opened, with no
        // inputs. JUCE's open returns an error text, and an empty one means success.
        ASSERT_TRUE (device.open ({}, 3, 48000.0, 256).isEmpty());

        BlockRecorder recorder;
        // The enforcer is what the device calls, and it passes the parts on to the recorder. Both
        // are new for each case, so lengths from one row cannot leak into the next.
        StandalonePluginHolder::CallbackMaxSizeEnforcer enforcer (recorder);
        device.start (&enforcer);
        recorder.deviceOutput = device.getOutputs().getReadPointer (0);
        ASSERT_TRUE (device.render (c.blockLength));
        EXPECT_EQ (recorder.lengths, c.expected) << "block " << c.blockLength;

        // Each part writes where it lies in the device's block.
        long position = 0;
        // The expected position is the sum of the lengths before it: parts of 256, 256, 256 and
        // 232 must start at 0, 256, 512 and 768. A part that started at 0 again would overwrite
        // the one before.
        for (size_t i = 0; i < recorder.outputOffsets.size(); ++i)
        {
            EXPECT_EQ (recorder.outputOffsets[i], position);
            position += recorder.lengths[i];
        }
        // The device was declared first and so is destroyed after the enforcer and the recorder.
        // Stopping here ends the callbacks while both still exist.
        device.stop();
    }
}

TEST (StandalonePluginHolder, MutedInputReachesTheProcessorAsSilenceUntilUnmuted)
{
    FakeDeviceOptions options;
    options.inputNames = { "Fake Output" };
    options.inputChannelNames = { "In 1", "In 2" };

    tessel::BareAudioProcessor passThrough; // stereo in and out, and leaves the buffer as it is
    // One allowed layout of two inputs and two outputs. Live inputs next to outputs are what make
    // feedback possible, and the two checks after the holder is built expect the input to start
    // muted for it.
    juce::Array<StandalonePluginHolder::PluginInOuts> stereoInOut;
    stereoInOut.add ({ 2, 2 });
    StandalonePluginHolder holder (nullptr, {}, stereoInOut, holderFakeDevices (options));
    EXPECT_TRUE (holder.getProcessorHasPotentialFeedbackLoop());
    EXPECT_TRUE ((bool) holder.getMuteInputValue().getValue());

    auto* device = tessel::test::openFakeDevice (holder.getDeviceManager());
    ASSERT_NE (device, nullptr);
    ASSERT_EQ (device->getActiveInputChannels().countNumberOfSetBits(), 2);
    // Puts the pass-through in the player in place of the holder's own processor, so whatever
    // reaches the input shows up unchanged at the output. It is declared before the holder and
    // therefore outlives it.
    holder.getPlayer().setProcessor (&passThrough);

    // Exactly the 1000 samples that are rendered hold 0.5. With the pass-through in place, a peak
    // of 0 means the input was silenced on its way in, and a peak of 0.5 means it got through.
    device->getInputs().clear();
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill (device->getInputs().getWritePointer (channel), 0.5f, 1000);

    ASSERT_TRUE (device->render (1000));
    EXPECT_EQ (device->getOutputs().getMagnitude (0, 1000), 0.0f);

    // The switch reaches the audio callback through the value's listener.
    holder.getMuteInputValue() = false;
    // A juce::Value tells its listeners asynchronously, through the message loop, so a block
    // rendered right after the assignment may still be muted. The loop pumps messages and renders
    // until channel 0 sounds, and the checks below read that last block.
    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return device->render (1000) && device->getOutputs().getMagnitude (0, 0, 1000) > 0.0f; }));
    // An exact comparison is fine here: 0.5 has an exact float value and the pass-through does no
    // arithmetic on it.
    EXPECT_EQ (device->getOutputs().getMagnitude (0, 0, 1000), 0.5f);
    EXPECT_EQ (device->getOutputs().getMagnitude (1, 0, 1000), 0.5f);

    // Takes the local processor out of the player before the holder is torn down, so the teardown
    // deals with no processor that belongs to the test.
    holder.getPlayer().setProcessor (nullptr);
}

TEST (StandalonePluginHolder, PlaysANoteWithoutAllocatingInTheCallbackChain)
{
    // No settings object is given, so the holder runs on defaults with the processor it creates
    // itself.
    StandalonePluginHolder holder (nullptr, {}, {}, holderFakeDevices());
    auto* device = tessel::test::openFakeDevice (holder.getDeviceManager());
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getActiveOutputChannels().countNumberOfSetBits(), 2);

    // Warm up: the first blocks settle the engine.
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE (device->render (1000));

    // The note only waits in the collector here. It is queued before the counting starts, so the
    // cost of queueing it is not charged to the callback.
    holder.getPlayer().getMidiMessageCollector().addMessageToQueue (
        juce::MidiMessage::noteOn (1, 60, (juce::uint8) 110).withTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001));

    float loudest = 0.0f;
    long allocations = 0;
    for (int i = 0; i < 40; ++i)
    {
        // A new counter for each block, read straight after render and before the level is
        // measured, so the sum covers the rendering of 40 blocks and little else.
        tessel::test::AllocationCounter counter;
        ASSERT_TRUE (device->render (1000));
        allocations += counter.count();
        loudest = juce::jmax (loudest, device->getOutputs().getMagnitude (0, 1000));
    }

    // Without this check the zero below would prove little, as an engine that plays nothing has
    // little reason to allocate.
    EXPECT_GT (loudest, 0.001f);
    EXPECT_EQ (allocations, 0);
}

// Queues a note-on as a MIDI input would. The collector places messages by time and expects
// seconds on the clock of getMillisecondCounterHiRes, hence the factor 0.001.
void queueNote (StandalonePluginHolder& holder, int note)
{
    holder.getPlayer().getMidiMessageCollector().addMessageToQueue (
        juce::MidiMessage::noteOn (1, note, (juce::uint8) 110).withTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001));
}

TEST (StandalonePluginHolder, ABusyProcessorLockGivesASilentBlockAndTheNoteWaitsForTheNext)
{
    StandalonePluginHolder holder (nullptr, {}, {}, holderFakeDevices());
    auto* device = tessel::test::openFakeDevice (holder.getDeviceManager());
    ASSERT_NE (device, nullptr);
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE (device->render (256));

    // The message thread holds the processor (as while it loads a patch): the device
    // thread neither waits for it nor drops the note.
    std::atomic<bool> locked { false }, release { false };
    // The lock has to be held by another thread. JUCE's CriticalSection is re-entrant, so a
    // callback run on the thread that already holds it would get in and find nothing busy.
    std::thread messageThreadStandIn ([&]
    {
        const juce::ScopedLock sl (holder.getProcessor()->getCallbackLock());
        locked = true;
        while (! release)
            std::this_thread::yield();
    });
    while (! locked)
        std::this_thread::yield();

    // Queued while the lock is held, so the four blocks that follow have a note waiting and must
    // still come out silent.
    queueNote (holder, 60);
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_TRUE (device->render (256));
        EXPECT_EQ (device->getOutputs().getMagnitude (0, 256), 0.0f);
    }
    release = true;
    // The join makes sure the lock is free before the next render. Setting release alone would
    // leave a moment in which the first blocks could still find it taken.
    messageThreadStandIn.join();

    float loudest = 0.0f;
    for (int i = 0; i < 40; ++i)
    {
        ASSERT_TRUE (device->render (256));
        loudest = juce::jmax (loudest, device->getOutputs().getMagnitude (0, 256));
    }
    // This sound can only come from the note queued before the release, since no other was sent.
    // It shows that the silent blocks left the note in the queue.
    EXPECT_GT (loudest, 0.001f);
}

TEST (StandalonePluginHolder, ADeviceWithoutASampleRateIsSilentAndTakesNoMidi)
{
    FakeDeviceOptions options;
    // The device opens and runs but reports a rate of 0, which gives no way to turn a time into a
    // sample position.
    options.reportedSampleRate = 0.0;
    StandalonePluginHolder holder (nullptr, {}, {}, holderFakeDevices (options));
    auto* device = tessel::test::openFakeDevice (holder.getDeviceManager());
    ASSERT_NE (device, nullptr);

    // With a note waiting, the silence below cannot be put down to there being nothing to play.
    queueNote (holder, 60);
    for (int i = 0; i < 8; ++i)
    {
        ASSERT_TRUE (device->render (300));
        EXPECT_EQ (device->getOutputs().getMagnitude (0, 300), 0.0f);
    }
}

//==============================================================================
class StandaloneSettingsFile : public testing::Test
{
protected:
    // Runs before each test of the fixture. The tests count on starting without a settings file,
    // as the first-start test asserts.
    void SetUp() override { tessel::test::isolateHome(); }

    // Spells the path out by hand instead of asking standaloneSettingsOptions, so a change to
    // those options shows up as a failure. The variable is read on each call and must already be
    // set by SetUp.
    juce::File settingsFile() const
    {
        return juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}))
            .getChildFile ("Tessel/Zentrova3/Zentrova3.settings");
    }
};

TEST_F (StandaloneSettingsFile, LivesInTheProductFolderUnderTheConfigHome)
{
    juce::PropertiesFile settings (tessel::standaloneSettingsOptions());
    EXPECT_EQ (settings.getFile(), settingsFile());
    EXPECT_FALSE (settings.getFile().isAChildOf (juce::File ("~/Tessel")));
}

// The program reads its file itself, within bounds: what the framework's properties file
// writes it reads as that file reads it, and what it writes the framework reads alike.
TEST_F (StandaloneSettingsFile, ReadsAndWritesWhatTheFrameworksPropertiesFileDoes)
{
    {
        juce::PropertiesFile written (tessel::standaloneSettingsOptions());
        // The two raw strings join into one value that is itself XML. The framework stores such a
        // value as a child element and plain text as an attribute, so this key and the others take
        // different ways through writer and reader.
        written.setValue ("audioSetup", juce::String (R"(<DEVICESETUP deviceType="Fake" audioOutputDeviceName="Out &amp; more">)"
                                                      R"(<MIDIINPUT name="Keys" identifier="1"/></DEVICESETUP>)"));
        written.setValue ("shouldMuteInput", false);
        written.setValue ("filterState", "12.ABCDEF+.");
        written.setValue ("windowX", 40);
        // Holds what an attribute cannot carry as it stands: markup characters, quotes, a line
        // break and a tab, plus a character of two bytes in UTF-8. Wrong escaping or decoding
        // would change the text.
        written.setValue ("notes", juce::String::fromUTF8 ("Caf\xC3\xA9 & <b> \"q\"\r\n\t"));
        ASSERT_TRUE (written.save());
    }
    juce::PropertiesFile theirs (tessel::standaloneSettingsOptions());
    // Makes sure that the comparison below is between two full sets and cannot pass on two empty
    // ones.
    ASSERT_EQ (theirs.getAllProperties().size(), 5);
    {
        tessel::StandaloneSettingsFile ours;
        EXPECT_FALSE (ours.takeRefusal().has_value());
        EXPECT_EQ (ours.getAllProperties(), theirs.getAllProperties());
        ours.setValue ("windowY", 50);
        // A value that looks like XML nested deeper than any reader takes is kept as text
        // (the framework's writer ran out of stack on it).
        ours.setValue ("deep", juce::String::repeatedString ("<a>", 50000));
        ASSERT_TRUE (ours.savePending());
    }
    // Read anew from what the program has just written, while theirs still holds the values loaded
    // before that. Comparing the two shows that the rewrite kept the old entries.
    juce::PropertiesFile reread (tessel::standaloneSettingsOptions());
    EXPECT_EQ (reread.getValue ("notes"), theirs.getValue ("notes"));
    EXPECT_EQ (reread.getValue ("audioSetup"), theirs.getValue ("audioSetup"));
    EXPECT_EQ (reread.getIntValue ("windowY"), 50);
    EXPECT_EQ (reread.getValue ("deep"), juce::String::repeatedString ("<a>", 50000));
    // Closes the circle: the program reads its own output and must find what the framework finds
    // in it, the added windowY and deep included.
    tessel::StandaloneSettingsFile again;
    EXPECT_FALSE (again.takeRefusal().has_value());
    EXPECT_EQ (again.getAllProperties(), reread.getAllProperties());
}

// A file that cannot be read goes aside whole, under a name that no earlier one has, and
// the program has its defaults; an empty file holds nothing to keep and stays.
TEST_F (StandaloneSettingsFile, AFileThatCannotBeReadIsMovedAsideWhole)
{
    const auto folder = settingsFile().getParentDirectory();
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const juce::String deep = "<PROPERTIES>" + juce::String::repeatedString ("<a>", 50000) + "</PROPERTIES>";
    // The order of the rows matters. They share one folder, so the first takes the plain name and
    // the later ones must move on to 2 and 3. The texts fail in different ways: too deep, no XML,
    // and sound XML with the wrong root element.
    const struct
    {
        juce::String text;
        const char* movedTo;
    } cases[] = {
        { deep, "Zentrova3 (refused).settings" },
        { "PROP binary", "Zentrova3 (refused 2).settings" },
        { "<settings/>", "Zentrova3 (refused 3).settings" },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (settingsFile().replaceWithText (c.text));
        tessel::StandaloneSettingsFile settings;
        EXPECT_EQ (settings.getAllProperties().size(), 0);
        // The refusal is handed out once: this call takes it, and the second call at the end of
        // the loop must find none.
        const auto refusal = settings.takeRefusal();
        ASSERT_TRUE (refusal.has_value()) << c.movedTo;
        EXPECT_EQ (refusal->file, settingsFile());
        EXPECT_TRUE (refusal->reason.isNotEmpty());
        EXPECT_EQ (refusal->movedTo, folder.getChildFile (c.movedTo));
        EXPECT_EQ (refusal->movedTo.loadFileAsString(), c.text);
        // The old name must be free again, because the next row writes its own text there.
        EXPECT_FALSE (settingsFile().exists());
        EXPECT_FALSE (settings.takeRefusal().has_value());
    }

    ASSERT_TRUE (settingsFile().replaceWithText ({}));
    tessel::StandaloneSettingsFile empty;
    EXPECT_FALSE (empty.takeRefusal().has_value());
    EXPECT_TRUE (settingsFile().existsAsFile());
}

// A file the program read at its limit grew past it when the program wrote it again (the
// writer escapes what the file held unescaped), and the next start moved it aside with
// every setting in it. The program writes only what it reads back: the whole file when it
// fits, to the byte; else without its largest value (the processor's state, which the
// program never restores).
TEST_F (StandaloneSettingsFile, ARewriteStaysWithinWhatTheProgramReads)
{
    const auto cap = tessel::standaloneSettingsLimits.maxBytes;
    // Gives the size in bytes of the file text for a state of the given length. The notes use a-b,
    // which needs no escaping, so the result is the size before any growth.
    const auto textSizeWith = [] (int stateBytes)
    {
        tessel::StandaloneSettingsFile sizing (tessel::standaloneSettingsOptions());
        sizing.setValue ("windowX", 40);
        sizing.setValue ("notes", "a-b");
        sizing.setValue ("filterState", juce::String::repeatedString ("A", stateBytes));
        return (juce::int64) sizing.createFileText().getNumBytesAsUTF8();
    };
    // A file of exactly the limit whose notes hold "a>b", which the program writes as "a&gt;b".
    const auto stateBytes = (int) (cap - textSizeWith (0));
    juce::String text;
    {
        tessel::StandaloneSettingsFile written (tessel::standaloneSettingsOptions());
        written.setValue ("windowX", 40);
        written.setValue ("notes", "a-b");
        written.setValue ("filterState", juce::String::repeatedString ("A", stateBytes));
        // Both spellings take three bytes, so the swap in the finished text keeps the size at the
        // limit. Written again as a&gt;b the note takes six, which puts the file three bytes over.
        text = written.createFileText().replace ("a-b", "a>b");
    }
    // Written as raw bytes, because replaceWithText may convert line ends and so change the size.
    ASSERT_TRUE (settingsFile().replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8()));
    ASSERT_EQ (settingsFile().getSize(), cap);

    {
        tessel::StandaloneSettingsFile atTheLimit;
        ASSERT_FALSE (atTheLimit.takeRefusal().has_value()) << "a file of exactly the limit is read";
        EXPECT_EQ (atTheLimit.getValue ("filterState").length(), stateBytes);
        // Gives the file a reason to be saved. 41 is as long as 40, so the growth past the limit
        // comes from the escaped note alone.
        atTheLimit.setValue ("windowX", 41);
        ASSERT_TRUE (atTheLimit.savePending());
    }
    EXPECT_LE (settingsFile().getSize(), cap);
    tessel::StandaloneSettingsFile next;
    EXPECT_FALSE (next.takeRefusal().has_value()) << "the rewritten file was refused";
    EXPECT_EQ (next.getIntValue ("windowX"), 41);
    EXPECT_EQ (next.getValue ("notes"), "a>b");
    // Dropping the state is what made room. The two small values checked above had to survive it.
    EXPECT_FALSE (next.containsKey ("filterState"));

    // A file that fits is written whole, to the last byte the program reads.
    next.setValue ("notes", "a-b");
    // With a-b back in the notes there is nothing to escape, so the same length of state fits
    // again and the file comes to exactly the limit.
    next.setValue ("filterState", juce::String::repeatedString ("A", stateBytes));
    ASSERT_TRUE (next.savePending());
    EXPECT_EQ (settingsFile().getSize(), cap);
    tessel::StandaloneSettingsFile whole;
    EXPECT_FALSE (whole.takeRefusal().has_value());
    EXPECT_EQ (whole.getValue ("filterState").length(), stateBytes);
}

TEST_F (StandaloneSettingsFile, FirstStartOpensTheDefaultDeviceMutedAndWritesTheDeviceKeysAtTheEnd)
{
    ASSERT_FALSE (settingsFile().exists());
    {
        juce::PropertiesFile settings (tessel::standaloneSettingsOptions());
        {
            // The holder lives in an inner scope because it writes the device keys when it is
            // destroyed. The settings must outlive it, and the keys are looked for only after the
            // scope has closed.
            StandalonePluginHolder holder (&settings, {}, {}, holderFakeDevices());
            EXPECT_TRUE ((bool) holder.getMuteInputValue().getValue());
            ASSERT_NE (holder.getDeviceManager().getCurrentAudioDevice(), nullptr);
            EXPECT_EQ (holder.getDeviceManager().getCurrentAudioDevice()->getName(), "Fake Output");
            EXPECT_FALSE (settings.containsKey (tessel::standalonekeys::filterState));
        }
        EXPECT_TRUE (settings.containsKey (tessel::standalonekeys::audioSetup));
        // The default passed is false, so a true result can only come from a stored value.
        EXPECT_TRUE (settings.getBoolValue (tessel::standalonekeys::shouldMuteInput, false));
        EXPECT_TRUE (settings.saveIfNeeded());
    }
    EXPECT_TRUE (settingsFile().existsAsFile());
}

TEST_F (StandaloneSettingsFile, AnAudioSetupThatIsNoDeviceSetupCountsAsMissing)
{
    FakeDeviceOptions options;
    // First is the device opened by default and Second is opened only on request, so the name of
    // the open device tells whether the stored setup was used.
    options.outputNames = { "First", "Second" };

    struct Case
    {
        juce::String audioSetup;
        const char* expectedDevice;
    };
    // Nested deeper than any device setup: the framework's reader ran out of stack on it.
    const auto deep = R"(<DEVICESETUP deviceType="Fake" audioOutputDeviceName="Second">)"
                    + juce::String::repeatedString ("<a>", 50000) + juce::String::repeatedString ("</a>", 50000) + "</DEVICESETUP>";
    // The second row differs from the first only in the name of its root element, so good
    // attributes alone must not be enough.
    const Case cases[] = {
        { R"(<DEVICESETUP deviceType="Fake" audioOutputDeviceName="Second"/>)", "Second" },
        { R"(<SOMETHINGELSE deviceType="Fake" audioOutputDeviceName="Second"/>)", "First" },
        { "not xml at all", "First" },
        { "", "First" },
        { deep, "First" },
    };

    for (const auto& c : cases)
    {
        juce::PropertySet settings;
        settings.setValue (tessel::standalonekeys::audioSetup, c.audioSetup);
        StandalonePluginHolder holder (&settings, {}, {}, holderFakeDevices (options));
        auto* device = holder.getDeviceManager().getCurrentAudioDevice();
        // The message is cut to 100 characters, as the deep value is over 350,000 characters long.
        ASSERT_NE (device, nullptr) << c.audioSetup.substring (0, 100);
        EXPECT_EQ (device->getName(), c.expectedDevice) << c.audioSetup.substring (0, 100);
    }
}

TEST_F (StandaloneSettingsFile, ATypeStoredWithoutADeviceOpensItsDefaultDeviceAndKeepsTheChoice)
{
    // What the settings page stores when a type was chosen while it listed no device.
    FakeDeviceOptions options;
    options.outputNames = { "First", "Second" };
    const juce::String chosenType (R"(<DEVICESETUP deviceType="Fake" audioOutputDeviceName="" )"
                                   R"(audioInputDeviceName="" audioDeviceRate="48000.0"/>)");

    juce::PropertySet settings;
    settings.setValue (tessel::standalonekeys::audioSetup, chosenType);
    {
        StandalonePluginHolder holder (&settings, {}, {}, holderFakeDevices (options));
        auto* device = holder.getDeviceManager().getCurrentAudioDevice();
        ASSERT_NE (device, nullptr);
        EXPECT_EQ (device->getName(), "First");
        // The rate comes from the stored setup even though the device itself had to be chosen by
        // default.
        EXPECT_EQ (device->getCurrentSampleRate(), 48000.0);
        EXPECT_EQ (device->getActiveOutputChannels().countNumberOfSetBits(), 2);
    }
    auto stored = juce::parseXML (settings.getValue (tessel::standalonekeys::audioSetup));
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->getStringAttribute ("deviceType"), "Fake");
    // The first holder wrote the setup back when its scope ended. The name is still empty, so
    // First, opened as a stand-by, was not recorded as if it had been chosen.
    EXPECT_EQ (stored->getStringAttribute ("audioOutputDeviceName"), "");

    // With no device of the type at all, nothing opens and nothing fails.
    options.outputNames = {};
    // Starts from the setup the first holder left behind, now with a device type that lists no
    // outputs.
    StandalonePluginHolder holder (&settings, {}, {}, holderFakeDevices (options));
    EXPECT_EQ (holder.getDeviceManager().getCurrentAudioDevice(), nullptr);
}

TEST_F (StandaloneSettingsFile, ProcessorStateRoundTripsAndBrokenStateIsIgnored)
{
    juce::PropertySet settings;
    {
        StandalonePluginHolder holder (&settings, {}, {}, holderFakeDevices());
        holder.storeProcessorState();
    }
    juce::MemoryBlock stored;
    // Decoding the stored text shows that it is a proper base64 block in JUCE's form, a byte
    // count, a dot and then the data, and not just some text.
    ASSERT_TRUE (stored.fromBase64Encoding (settings.getValue (tessel::standalonekeys::filterState)));
    EXPECT_GT (stored.getSize(), 0u);

    // The values break in different ways: garbage has no byte count and does not decode, while 0.
    // decodes to a block of no bytes. In each case the holder must still come up with a processor.
    for (const auto* broken : { "garbage", "0.", "" })
    {
        settings.setValue (tessel::standalonekeys::filterState, juce::String (broken));
        StandalonePluginHolder holder (&settings, {}, {}, holderFakeDevices());
        EXPECT_NE (holder.getProcessor(), nullptr);
    }
}

TEST (StandalonePluginHolder, NoDeviceAtAllIsAQuietWorkingState)
{
    FakeDeviceOptions options;
    // The device is still listed but its open fails with this text, unlike the earlier case where
    // the list itself was empty.
    options.openError = "the card is gone";
    juce::PropertySet settings;
    {
        StandalonePluginHolder holder (&settings, {}, {}, holderFakeDevices (options));
        EXPECT_EQ (holder.getDeviceManager().getCurrentAudioDevice(), nullptr);
        // Storing the state needs the processor only, so it must work with no device open. The
        // mute key, in contrast, is checked after the holder is gone.
        holder.storeProcessorState();
    }
    EXPECT_TRUE (settings.containsKey (tessel::standalonekeys::shouldMuteInput));
    EXPECT_TRUE (settings.containsKey (tessel::standalonekeys::filterState));
}
}
