#include "processor/synth/ZentrovaSynth.h"

#include "engine/events/EventCodes.h"
#include "model/midicc/MidiCCManager.h"
#include "model/parameterset/ParameterSet.h"
#include "model/settings/SettingsIds.h"
#include "model/ThreadRole.h"
#include "model/tree/Zen_ValueTreeState.h"
#include "patches/manager/PatchManager.h"

#include <algorithm>
#include <new>
#include <utility>

namespace EventCode = tessel::EventCode;
namespace ParamIndex = tessel::ParamIndex;
namespace ParameterSet = tessel::ParameterSet;
using tessel::EngineVoice;
using tessel::NoteSlotStatus;
using tessel::engineCoreOf;

namespace
{
// Floats per host sample in the voice output: two engine frames of stereo.
constexpr int voiceFloatsPerSample = 4;
}

void ZentrovaSynth::AlignedFree::operator() (float* p) const noexcept
{
    ::operator delete[] (p, std::align_val_t (16));
}

ZentrovaSynth::ZentrovaSynth (Zen_ValueTreeState& tree, tessel::MacroManager& macroManagerToUse,
                              Zen_MidiCCManager& midiCCManagerToUse, std::shared_ptr<juce::ValueTree> settings)
    : parameterTree (tree),
      parameterAccess (tree),
      macroManager (macroManagerToUse),
      midiCCManager (midiCCManagerToUse),
      delivery (tree.processor.getParameters()),
      keyboardHandler (queues.keyboardQueue, queues.noteQueue, queues.amplifierQueue, tree.chordMemory),
      effects (parameterAccess),
      tempo ([&tree]
             {
                 // The Tempo parameter's engine value, beats per minute.
                 auto* p = tree.parametersByIndex[ParamIndex::Tempo];
                 return p != nullptr ? p->getEngineValue().f : 120.0f;
             }),
      userSettings (std::move (settings))
{
    // The processor's flat parameter list, as the listener receives its indices.
    const auto& hostParameters = parameterTree.processor.getParameters();
    byHostIndex.reserve (static_cast<std::size_t> (hostParameters.size()));
    for (auto* p : hostParameters)
        byHostIndex.push_back (dynamic_cast<ZentrovaParameter*> (p));

    for (auto& macro : macros)
        macro = std::make_unique<Zen_MacroParameter> (parameterTree, macroManager);

    standalone = juce::JUCEApplicationBase::createInstance != nullptr;

    // Built on the message thread: asking once lets a block that runs on this thread too
    // (an offline render) recognise it without asking again.
    tessel::ThreadRole::isMessageThread();

    voice = new EngineVoice (parameterTree, macroManager);
    engine = engineCoreOf (voice);
    addVoice (voice);
    addSound (new ZentrovaSound());

    subBlockPhase.store (0);
    noteSlotStatus = NoteSlotStatus {};

    using Record = tessel::SoundRecord;
    soundRecord.switchOnWhereAsked();
    queues.amplifierQueue.recordServedEvents (&soundRecord, Record::Amplifier);
    queues.parameterQueue.recordServedEvents (&soundRecord, Record::Parameter);
    queues.keyboardQueue.recordServedEvents (&soundRecord, Record::Keyboard);
    queues.noteQueue.recordServedEvents (&soundRecord, Record::Note);
    queues.effectsQueue.recordServedEvents (&soundRecord, Record::Effects);
    effects.setSoundRecord (&soundRecord);

    // The engine starts from the tree's values.
    for (int index = 0; index < ParamIndex::NumIndexed; ++index)
        if (auto* p = parameter (index))
            recordAccepted (index, eventValueOf (*p));

    for (const auto& child : parameterTree.state)
        if (auto* p = parameterTree.getParameter (child.getProperty (tessel::settings::ids::id).toString()))
            p->addListener (this);

    for (int m = 0; m < static_cast<int> (macros.size()); ++m)
    {
        auto* macro = macros[static_cast<std::size_t> (m)].get();
        macro->attach (parameterTree, ParameterSet::macroIdentifiers[m]);

        // Each notifier posts on the row of the thread it runs on.
        const int code = EventCode::Macro1 + m;
        const auto notify = [this, macro, code] { postEvent (rowForCallingThread(), code, ParameterValue (macro->getNextValue()), 0); };
        macro->setMessageThreadNotifier (notify);
        macro->setAudioThreadNotifier (notify);
    }

    midiCCManager.setValueSink (this);

    tempo.eventSink = [this] (ControlCueType row, int code, ParameterValue value, int time)
    {
        postEvent (row, code, value, time);
    };

    if (userSettings != nullptr)
    {
        namespace ids = tessel::settings::ids;
        allowTailOffOnTransportStop.referTo (*userSettings, ids::allowTailOffOnTransportStop, nullptr);
        activeMidiChannel.referTo (*userSettings, ids::activeMidiChannel, nullptr);
    }
}

ZentrovaSynth::~ZentrovaSynth()
{
    midiCCManager.setValueSink (nullptr);
    voiceOutput.reset();

    for (const auto& child : parameterTree.state)
        if (auto* p = parameterTree.getParameter (child.getProperty (tessel::settings::ids::id).toString()))
            p->removeListener (this);

    // The notifiers and the tempo sink point back here; nothing may call them from now on.
    tempo.eventSink = nullptr;
    for (auto& macro : macros)
    {
        macro->setMessageThreadNotifier (nullptr);
        macro->setAudioThreadNotifier (nullptr);
    }
}

//==============================================================================
void ZentrovaSynth::prepareToPlay (float sampleRate, int maximumBlockSize)
{
    const int n = std::max (0, maximumBlockSize);

    setCurrentPlaybackSampleRate (sampleRate);
    effects.setSampleRate (sampleRate);

    voice->setSampleRate (sampleRate);
    engine->reset();

    for (auto& macro : macros)
        macro->setSampleRate (sampleRate);

    voiceOutput.reset();
    if (n > 0)
    {
        const auto floats = static_cast<std::size_t> (voiceFloatsPerSample * n);
        voiceOutput.reset (static_cast<float*> (::operator new[] (floats * sizeof (float), std::align_val_t (16))));
        std::fill (voiceOutput.get(), voiceOutput.get() + floats, 0.0f);
    }

    engine->prepare (n);
    effects.prepare (n);

    if (workBuffer.getNumChannels() != 2 || workBuffer.getNumSamples() != n)
        workBuffer.setSize (2, n);
    workBuffer.clear();

    tempo.prepare (sampleRate, n);

    keyboardHandler.prepare();
    engine->reset();

    subBlockPhase.store (0);
    effects.reset();
    preparedBlockSize = n;
}

//==============================================================================
void ZentrovaSynth::setPlayHead (juce::AudioPlayHead* playHead) noexcept
{
    tessel::ThreadRole::noteAudioThread();
    blockThread.store (juce::Thread::getCurrentThreadId());
    recordBlockStart();

    // The rows of the other threads are counted before their hand-off: what the message
    // thread posts from now on is served in the next block, after what is handed over now.
    // A block that runs on the message thread (an offline render) counts them again as it
    // renders: what that thread posts meanwhile is the block's own (its MIDI pass), and
    // would otherwise sound a block late.
    queues.prepareToRead();
    queuesPrepared = ! tessel::ThreadRole::isMessageThread();

    const bool wasPlaying = tempo.isPlaying();
    tempo.setPlayHead (playHead);
    tempo.beginBlock();

    // What other threads posted since the last block, now as this block's own events.
    takeHandedOverEvents();

    // A host that stops its transport ends every note at once and clears the echo and the
    // reverb, unless the user lets notes ring out. Only a stop seen in this reading
    // counts: a play head that stops giving positions does not stop the notes again.
    if (wasPlaying && ! tempo.isPlaying() && ! static_cast<bool> (allowTailOffOnTransportStop.get()))
    {
        allNotesOff (0, false);
        askEffectsReset();
    }
}

std::uint8_t ZentrovaSynth::recordedThread() const noexcept
{
    switch (rowForCallingThread())
    {
        case AudioThreadRow:   return tessel::SoundRecord::AudioThread;
        case MessageThreadRow: return tessel::SoundRecord::MessageThread;
        default:               return tessel::SoundRecord::OtherThread;
    }
}

void ZentrovaSynth::recordBlockStart() noexcept
{
    if (! soundRecord.isOn())
        return;

    using Kind = tessel::SoundRecord::Kind;
    constexpr auto audio = tessel::SoundRecord::AudioThread;
    soundRecord.beginBlock();
    soundRecord.add (Kind::BlockStart, audio, 0, 0, preparedBlockSize);

    // The values held now; all of them at the first block, then those that changed.
    for (int index = 0; index < ParamIndex::NumIndexed; ++index)
    {
        const auto* p = parameter (index);
        if (p == nullptr)
            continue;
        const int value = eventValueOf (*p).i;
        auto& noted = recordedHeldValues[static_cast<std::size_t> (index)];
        if (! heldValuesRecorded || noted != value)
        {
            noted = value;
            soundRecord.add (Kind::HeldValue, audio, 0, index, value);
        }
    }
    heldValuesRecorded = true;

    for (int t = 0; t < tessel::TableSet::numTables; ++t)
    {
        const auto count = engine->tables.getTable (t)->getPublicationCount();
        if (std::exchange (recordedTablePublications[static_cast<std::size_t> (t)], count) != count)
            soundRecord.add (Kind::TablePublished, audio, 0, t, static_cast<std::int32_t> (count));
    }

    const long drops = queues.droppedCount() + handOff.droppedCount();
    if (std::exchange (recordedDrops, drops) != drops)
        soundRecord.add (Kind::Dropped, audio, 0, 0, static_cast<std::int32_t> (drops));
}

void ZentrovaSynth::askEffectsReset() noexcept
{
    soundRecord.add (tessel::SoundRecord::Kind::ResetAsked, recordedThread(), 0, 0, 0);
    effects.requestReset();
}

//==============================================================================
void ZentrovaSynth::renderVoices (juce::AudioBuffer<float>& output, int, int numSamples)
{
    if (numSamples > 0)
    {
        if (preparedBlockSize <= 0 || voiceOutput == nullptr)
        {
            // Not prepared: silence; the queued events wait for the first prepared block.
            for (int channel = 0; channel < std::min (2, output.getNumChannels()); ++channel)
                output.clear (channel, 0, numSamples);
        }
        else
        {
            // The buffers hold the prepared size; a longer block is rendered in pieces.
            for (int offset = 0; offset < numSamples; offset += preparedBlockSize)
                renderPiece (output, offset, std::min (preparedBlockSize, numSamples - offset));
        }
    }

    blockThread.store (nullptr);
}

void ZentrovaSynth::renderPiece (juce::AudioBuffer<float>& output, int offset, int n) noexcept
{
    workBuffer.clear();

    if (! std::exchange (queuesPrepared, false))
        queues.prepareToRead();
    resyncAfterDrops();
    tempo.advance (n);

    const int phase = subBlockPhase.load();
    const int triggered = keyboardHandler.processEvents (noteSlotStatus, noteSlotLevels, phase);

    engine->process (queues, nullptr, voiceOutput.get(), n, triggered, &noteSlotStatus, &noteSlotLevels);
    subBlockPhase.store ((phase + n) & 31);

    workBuffer.setNotClear();

    if (effects.isPluginInstance() && effects.isDelaySyncOn())
        effects.setTempo (tempo.getTempo());

    effects.render (queues.effectsQueue, voiceOutput.get(), workBuffer.getWritePointer (0), workBuffer.getWritePointer (1), n);

    copyToOutput (workBuffer, output, offset, n);
}

void ZentrovaSynth::copyToOutput (juce::AudioBuffer<float>& work, juce::AudioBuffer<float>& output, int offset, int n) noexcept
{
    if (output.getNumChannels() == 1)
    {
        // Mono: the right channel is added at half level; the left channel is not scaled.
        juce::FloatVectorOperations::addWithMultiply (work.getWritePointer (0), work.getReadPointer (1), 0.5f, n);
        output.copyFrom (0, offset, work, 0, 0, n);
        return;
    }

    for (int channel = 0; channel < std::min (2, output.getNumChannels()); ++channel)
        output.copyFrom (channel, offset, work, channel, 0, n);
}

//==============================================================================
void ZentrovaSynth::patchAboutToChange (tessel::upb::PatchManager&)
{
    const auto row = rowForCallingThread();

    // A host that restores its state from a thread of its own announces the patch there,
    // while patchChanged follows on the message thread. The closing events then take the
    // same path as the opening ones, so the keyboard handler never sees them reversed.
    patchBeganOnForeignThread.store (row == ForeignThreadRow);

    // Raised before the opening marker is queued, for the resync after drops.
    patchInProgress.store (true);
    soundRecord.add (tessel::SoundRecord::Kind::PatchBegins, recordedThread(), 0, 0, 0);
    postEvent (row, EventCode::PatchLoading, ParameterValue (1), 0);
    postEvent (row, EventCode::ChordMemoryReload, ParameterValue (0), 0);
}

void ZentrovaSynth::patchChanged (tessel::upb::PatchManager& manager)
{
    const auto row = patchBeganOnForeignThread.exchange (false) ? ForeignThreadRow : rowForCallingThread();
    const bool clearedAtTick = manager.isChangeWithEffectsCleared();
    soundRecord.add (tessel::SoundRecord::Kind::PatchChanged, recordedThread(), 0, 0, clearedAtTick ? 1 : 0);
    updateDependentParameters (allParameters, row, true);

    // A dropped closing marker would leave the keyboard handler loading for good; the
    // resync after drops closes the patch once no other one is loading.
    closingMarkerDropped.store (! post (row, EventCode::PatchLoading, ParameterValue (0), 0));
    patchInProgress.store (false);

    // The load of a program change's slot finds the effects cleared at the change's tick
    // already; clearing them again would take the tails of the notes played since. Every
    // other load (the browser's, the editor's arrows, a host's state) clears them.
    if (! clearedAtTick)
        askEffectsReset();
    engine->refreshVoices();
}
