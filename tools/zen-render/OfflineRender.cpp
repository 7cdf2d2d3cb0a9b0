/*
 * Renders a chord or a MIDI file through one patch and saves the sound as a WAV file. renderToFile
 * checks the output path, builds a schedule of timed messages, loads the patch, plays both through
 * a PatchPlayer and hands the returned audio to writeWav. A PatchPlayer owns one processor: its
 * constructor applies the patch and prepares the processor, and render then feeds it block by
 * block. error() has to be looked at before render is called, because a constructor that stops
 * early leaves the processor unprepared.
 */
#include "tools/zen-render/OfflineRender.h"

#include "patches/patchfile/PatchFile.h"
#include "testkit/MessagePump.h"
#include "processor/plugin/Zentrova3AudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>

namespace tessel::render
{
namespace
{
    // Lets the processor's asynchronous updates (patch notifications) run.
    void settleMessages()
    {
        tessel::testkit::runMessagesFor (50);
    }

    // --until-silent stops at this much after the last event even when the sound goes on
    // (a drone, a held note).
    constexpr double maxTailSeconds = 60.0;

    // A relative path is resolved against the working directory, while getChildFile lets an
    // absolute one stand as it is.
    juce::File fileFromArgument (const std::string& path)
    {
        return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path.c_str()));
    }

    // The output can be written there: not a folder, in a folder that exists.
    bool checkOutput (const juce::File& target, std::string& error)
    {
        if (target.isDirectory())
        {
            error = "-o names a folder, not a file: give the file to write, such as "
                  + target.getChildFile ("out.wav").getFullPathName().toStdString();
            return false;
        }
        if (! target.getParentDirectory().isDirectory())
        {
            error = "the folder of " + target.getFullPathName().toStdString() + " does not exist";
            return false;
        }
        return true;
    }

    // The target is replaced only after a complete write, so a failure on the way leaves an
    // earlier file there untouched. On an early return TemporaryFile deletes what was written so
    // far.
    bool writeWav (const juce::File& target, const juce::AudioBuffer<float>& audio, double rate, std::string& error)
    {
        // The scope below ends the writer, and with it the stream, before the move: the file has
        // to be complete and closed by then, and some platforms refuse to move an open one.
        juce::TemporaryFile temporary (target);
        {
            auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
            if (! stream->openedOk())
            {
                error = "cannot write " + target.getFullPathName().toStdString();
                return false;
            }
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (stream.get(), rate, static_cast<unsigned int> (audio.getNumChannels()), 32, {}, 0));
            // Without a writer the stream still belongs to the unique_ptr, which is why release()
            // comes only after this check.
            if (writer == nullptr)
            {
                error = "cannot create a WAV writer for " + target.getFullPathName().toStdString();
                return false;
            }
            stream.release();   // the writer owns it now
            if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()) || ! writer->flush())
            {
                error = "cannot write " + target.getFullPathName().toStdString();
                return false;
            }
        }

        if (! temporary.overwriteTargetFileWithTemporary())
        {
            error = "cannot move the rendering to " + target.getFullPathName().toStdString();
            return false;
        }
        return true;
    }
}

// Note-ons come before note-offs in the list, so it is in time order, as render needs, and with a
// hold of 0 each key is still pressed before it is released.
std::vector<TimedMessage> chordSchedule (const std::vector<int>& keys, int velocity, double hold)
{
    std::vector<TimedMessage> messages;
    for (int key : keys)
        messages.push_back ({ 0.0, juce::MidiMessage::noteOn (1, key, static_cast<juce::uint8> (velocity)) });
    for (int key : keys)
        messages.push_back ({ hold, juce::MidiMessage::noteOff (1, key) });
    return messages;
}

PatchPlayer::PatchPlayer (const juce::ValueTree& patch, double sampleRate, int blockSize, bool mono)
    : rate (sampleRate), block (blockSize), channels (mono ? 1 : 2)
{
    // Updates queued while the processor is built are given time to run here, before the patch
    // goes in.
    processor = std::make_unique<Zentrova3AudioProcessor>();
    settleMessages();

    // Without a patch the compiled-in initial patch plays, whatever the installed
    // factory data would select.
    auto chosen = patch.isValid() ? patch : processor->parameters.initPatch.createCopy();
    if (! chosen.isValid())
    {
        problem = "the processor has no initial patch";
        return;
    }
    // Applied before the layout and preparation below, with time for its notifications to run
    // first.
    processor->patchManager.applyPatch (chosen);
    settleMessages();

    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add (mono ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    if (! processor->setBusesLayout (layout))
    {
        problem = "the processor refuses a " + std::string (mono ? "mono" : "stereo") + " output";
        return;
    }
    processor->setNonRealtime (true);
    processor->setRateAndBufferSizeDetails (rate, block);
    processor->prepareToPlay (rate, block);
}

PatchPlayer::~PatchPlayer()
{
    if (processor != nullptr)
        processor->releaseResources();
}

// Time 0 is the start of this call, but the processor keeps its state between calls, so a second
// call with an empty schedule continues the sound of the first. The schedule must be in time
// order, and events at or past the end of the rendering are not sent.
juce::AudioBuffer<float> PatchPlayer::render (const std::vector<TimedMessage>& schedule, double seconds,
                                              std::optional<double> untilSilentAfter)
{
    auto total = static_cast<int> (std::llround (seconds * rate));
    juce::AudioBuffer<float> audio (channels, total);
    audio.clear();
    juce::AudioBuffer<float> buffer (channels, block);
    juce::MidiBuffer midi;
    size_t next = 0;
    const auto quietFrom = untilSilentAfter ? std::llround (*untilSilentAfter * rate) : -1LL;
    const auto quietNeeded = std::llround (silenceSeconds * rate);
    long long quiet = 0;

    for (int start = 0; start < total; start += block)
    {
        const int n = std::min (block, total - start);
        // The last block may be shorter; the final argument keeps the memory already allocated
        // when the size shrinks.
        buffer.setSize (channels, n, false, false, true);
        buffer.clear();
        midi.clear();
        for (; next < schedule.size(); ++next)
        {
            // At 48000 Hz with blocks of 256, an event at 0.01 s is sample 480 and goes into the
            // block starting at 256, at offset 224. The loop stops at the first event beyond the
            // block and next resumes there, which is why the order matters. An event before the
            // block start is moved to offset 0.
            const auto position = static_cast<long long> (std::llround (schedule[next].seconds * rate));
            if (position >= start + n)
                break;
            midi.addEvent (schedule[next].message, static_cast<int> (std::max (0LL, position - start)));
        }
        processor->processBlock (buffer, midi);
        for (int c = 0; c < channels; ++c)
            audio.copyFrom (c, start, buffer, c, 0, n);

        if (quietFrom < 0)
            continue;
        float peak = 0.0f;
        for (int c = 0; c < channels; ++c)
            peak = std::max (peak, buffer.getMagnitude (c, 0, n));
        // Counts the unbroken run of quiet samples in whole blocks; one loud block sets it back to
        // 0.
        quiet = peak < silenceLevel ? quiet + n : 0;
        // The run may have begun before quietFrom, so the second condition demands that a full
        // quiet stretch fits after it. At 48000 Hz with the last event at 1 s, the earliest stop
        // is sample 57600, or 1.2 s.
        if (quiet >= quietNeeded && start + n >= quietFrom + quietNeeded)
        {
            // Lowering total also ends the loop, and setSize keeps the samples rendered so far.
            total = start + n;
            audio.setSize (channels, total, true, false, false);
        }
    }
    return audio;
}

bool renderToFile (const Options& options, std::string& error, Written& written)
{
    const auto output = fileFromArgument (options.output);
    if (! checkOutput (output, error))
        return false;

    std::vector<TimedMessage> schedule;
    // Notes last 3 s by default, a MIDI file its length plus 2 s: a file of 4.5 s gives 6.5 s.
    double seconds = options.seconds.value_or (3.0);
    double lastEvent = 0.0;
    if (! options.midiFile.empty())
    {
        double length = 0.0;
        if (! readMidiFile (fileFromArgument (options.midiFile), schedule, length, error))
            return false;
        seconds = options.seconds.value_or (length + 2.0);
        lastEvent = length;
    }
    else
    {
        schedule = chordSchedule (options.notes, options.velocity, options.hold);
        lastEvent = options.hold;
    }
    // Replaces a length given in the options too: with the last event at 4.5 s, the rendering runs
    // for 64.5 s at most.
    if (options.untilSilent)
        seconds = lastEvent + maxTailSeconds;

    // Stays invalid when no patch file is named, which makes PatchPlayer choose the initial patch.
    juce::ValueTree patch;
    if (! options.patchFile.empty())
    {
        const auto file = fileFromArgument (options.patchFile);
        if (file.isDirectory())
        {
            error = "--patch names a folder, not a patch file: " + file.getFullPathName().toStdString();
            return false;
        }
        if (! file.existsAsFile())
        {
            error = "no such patch file: " + file.getFullPathName().toStdString();
            return false;
        }
        // Regular files within the patch cap only: a FIFO or a device is refused at once.
        juce::String reason;
        const auto xml = tessel::upb::readPatchXml (file, &reason);
        if (xml == nullptr || ! xml->hasTagName ("patch"))
        {
            error = "not a patch file: " + file.getFullPathName().toStdString()
                  + (xml == nullptr && reason.isNotEmpty() ? " (" + reason.toStdString() + ")" : std::string());
            return false;
        }
        patch = juce::ValueTree::fromXml (*xml);
    }

    // The scope destroys the player before the file is written; the audio was returned by value
    // and outlives it.
    juce::AudioBuffer<float> audio;
    {
        PatchPlayer player (patch, options.rate, options.block, options.mono);
        if (! player.error().empty())
        {
            error = player.error();
            return false;
        }
        audio = player.render (schedule, seconds, options.untilSilent ? std::optional (lastEvent) : std::nullopt);
    }

    if (! writeWav (output, audio, options.rate, error))
        return false;
    // The length comes from the samples actually rendered, since a rendering until silence may end
    // before seconds.
    written = { output, static_cast<double> (audio.getNumSamples()) / options.rate, options.rate, audio.getNumChannels() };
    return true;
}
}
