#include "processor/plugin/Zentrova3AudioProcessor.h"

#include "patches/patchfile/PatchIds.h"
#include "model/settings/Settings.h"
#include "model/MessageThreadPoller.h"
#include "model/MessageThreadTurn.h"
#include "model/ThreadRole.h"

namespace
{
// Room for the MIDI of one piece of a host block longer than the prepared size.
constexpr int pieceMidiBytes = 16384;
}

Zentrova3AudioProcessor::Zentrova3AudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      userSettings (tessel::settings::loadUserSettings()),
      perInstanceSettings (tessel::settings::createPerInstanceSettings()),
      parameters (*this, &undoManager, tessel::upb::ids::parameterData),
      macroManager (parameters),
      midiCCManager (parameters, tessel::settings::getUserSettingsFile(), "FilterFreq"),
      synth (parameters, macroManager, midiCCManager, userSettings),
      patchManager (parameters)
{
    parameters.hostLink.noteHostThread();
    patchManager.macroManager = &macroManager;
    patchManager.synth = &synth;

    if (! patchManager.listeners.contains (&synth))
        patchManager.listeners.add (&synth);
    synth.setProgramChanges (&patchManager.programChange);
    patchManager.programChange.blocksCome = [this] { return parameters.hostLink.blocksCome(); };

    // From here on a lock flag of the per-instance settings locks its parameter group.
    parameters.initListener (&perInstanceSettings);

    firstVoice.store (tessel::engineCoreOf (synth.getVoice (0)));

    // The effects follow "reverbPreset".
    perInstanceSettings.addListener (&synth.getEffects());

    if (auto* voice = firstVoice.load())
        patchManager.tables = &voice->tables;

    patchManager.applyParameterData (parameters.copyState());

    // Under AAX the host's state restore supplies the first patch. Elsewhere the first
    // patch of the library, or, where no patch is installed (only the plug-in copied), the
    // embedded initial patch, so a new instance always plays.
    if (wrapperType != wrapperType_AAX)
    {
        patchManager.loadFirstAlphaPatch();
        if (patchManager.getCurrentPatchPath().isEmpty() && parameters.initPatch.isValid())
            patchManager.applyPatch (parameters.initPatch.createCopy());
    }

    letGo();
}

Zentrova3AudioProcessor::~Zentrova3AudioProcessor()
{
    take();   // held until the last member is gone
    parameters.hostLink.detach();
    saveUserSettings();
    patchManager.synth = nullptr;
    patchManager.listeners.remove (&synth);
    perInstanceSettings.removeListener (&synth.getEffects());
}

void Zentrova3AudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    parameters.hostLink.noteHostThread();
    const auto rate = static_cast<float> (sampleRate);
    synth.prepareToPlay (rate, maximumExpectedSamplesPerBlock);
    midiCCManager.setSampleRate (rate);
    pieceMidi.ensureSize (pieceMidiBytes);
    tellHostWhatPlays();
    parameters.hostLink.activated();
}

void Zentrova3AudioProcessor::tellHostWhatPlays()
{
    auto& link = parameters.hostLink;
    auto& programs = patchManager.programChange;
    const juce::SharedResourcePointer<tessel::MessageThreadPoller> poller;

    if (tessel::ThreadRole::isMessageThread())
    {
        // A host's loop (or the program's own thread): what was asked of it is done now, and
        // reaches the host as the framework passes it, on this thread. A program change the
        // host chose, waiting for its block, is taken now.
        programs.takeWaitingChange (parameters.writeOrder.next());
        poller->serveRequestsNow();
        return;
    }
    // A host's save has its turn on the message thread already, whoever drives it.
    const bool holding = juce::MessageManager::existsAndIsLockedByCurrentThread() || tessel::MessageThreadTurn::isHeldByThisThread();
    if (! holding && ! link.messageThreadIsOwn())
    {
        // A host's loop drives the message thread: it loads and tells there.
        link.askMessageThread();
        return;
    }

    // What was asked of the message thread before the call (a program change's load, a
    // display that follows a value the host set) is done here, in the call's turn on the
    // message thread, and the outcome is told as the call ends, still in that turn, so no
    // load can be half way meanwhile. A save has its turn anyway; an activation takes one
    // only for a pending program change's load, and otherwise tells what is held without
    // waiting for the message thread. A program change that comes meanwhile (a block on the
    // host's audio thread) is loaded and told too before the call returns, so no edit told
    // here goes back to the processor over a newer load.
    for (int round = 0; round < 4; ++round)
    {
        if (holding || programs.isLoadPending())
        {
            const tessel::MessageThreadTurn turn;
            const tessel::HostLink::HostCall call (link);
            programs.takeWaitingChange (parameters.writeOrder.next());
            poller->serveRequestsNow();
            // A load's end (the listeners' patchChanged) comes through the patch manager's update.
            patchManager.tellPendingChangeNow();
        }
        else if (link.hasHeld())
        {
            const tessel::HostLink::HostCall call (link);
        }

        if (! programs.isLoadPending())
            return;
    }
}

void Zentrova3AudioProcessor::setCurrentProgram (int program)
{
    // While the host plays blocks its choice takes its place at the next block's start,
    // after that block's input, as a MIDI program change in that block would: what the host
    // hands over until then is the patch's to replace, and what comes later stands. The
    // host's thread never waits for the load (a host may hand a MIDI program change over
    // this way, on its audio thread). Without blocks it asks now.
    if (parameters.hostLink.blocksCome())
        patchManager.programChange.takeProgramFromHost (program, 0, true);
    else
        patchManager.programChange.takeProgramFromHost (program, parameters.writeOrder.next());
}

void Zentrova3AudioProcessor::releaseResources()
{
    parameters.hostLink.noteHostThread();
    parameters.hostLink.deactivated();
}

void Zentrova3AudioProcessor::addListener (juce::AudioProcessorListener* listener)
{
    parameters.hostLink.addHostListener (listener);
}

void Zentrova3AudioProcessor::removeListener (juce::AudioProcessorListener* listener)
{
    parameters.hostLink.removeHostListener (listener);
}

bool Zentrova3AudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

void Zentrova3AudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;   // flush-to-zero and denormals-are-zero, restored on return
    parameters.hostLink.blockStarting();
    // Where the block stands in the order of writes, after the host's input to it: a
    // program change in it loads a patch that leaves the block's controllers, and whatever
    // comes later, standing.
    blockStamp = parameters.writeOrder.next();
    struct BlockEnd
    {
        tessel::HostLink& link;
        ~BlockEnd() { link.blockEnded(); }
    } blockEnd { parameters.hostLink };

    const int numSamples = buffer.getNumSamples();
    const int lastChannel = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());
    for (int channel = getTotalNumInputChannels(); channel < lastChannel; ++channel)
        buffer.clear (channel, 0, numSamples);

    // The engine's buffers hold the prepared block size: a longer host block runs as
    // pieces of that size, each a whole block with its own MIDI, times made relative.
    const int pieceSize = synth.getPreparedBlockSize();
    if (pieceSize <= 0 || numSamples <= pieceSize)
    {
        processPiece (buffer, midi);
        endBlock();
        return;
    }

    for (int start = 0; start < numSamples; start += pieceSize)
    {
        const int length = juce::jmin (pieceSize, numSamples - start);
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        pieceMidi.clear();
        pieceMidi.addEvents (midi, start, length, -start);
        processPiece (piece, pieceMidi);
    }
    midi.clear();
    endBlock();
}

void Zentrova3AudioProcessor::endBlock() noexcept
{
    patchManager.programChange.blockPlayed();
    publishDisplaySnapshot();
}

void Zentrova3AudioProcessor::publishDisplaySnapshot() noexcept
{
    auto& snapshot = displayFeed.slotToWrite();
    snapshot.block = ++blocksProcessed;
    if (const auto* engine = firstVoice.load())
        for (int k = 0; k < 2; ++k)
            snapshot.lfoTablePosition[static_cast<size_t> (k)] = engine->getGlobalLfo (k).getLastTablePosition();
    displayFeed.publish();
}

tessel::InstrumentContext Zentrova3AudioProcessor::makeInstrumentContext()
{
    auto* engine = firstVoice.load();
    return { parameters,
             undoManager,
             macroManager,
             midiCCManager,
             patchManager,
             keyboardState,
             userSettings,
             perInstanceSettings,
             engine != nullptr ? &engine->tables : nullptr,
             wrapperType,
             getParameters(),
             tessel::DisplaySnapshotReader (displayFeed) };
}

// The order is part of the contract: screen and audition notes must be in the buffer
// before the synth's MIDI pass consumes it, and learning and program changes see the
// host's messages together with the screen notes.
void Zentrova3AudioProcessor::processPiece (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int numSamples = buffer.getNumSamples();

    synth.setPlayHead (getPlayHead());
    keyboardState.processNextMidiBuffer (midi, 0, numSamples, true);
    midiCCManager.collectLearnMessages (midi);
    patchManager.audition.keyboardState.processNextMidiBuffer (midi, 0, numSamples, true);
    // A program change's load leaves standing what the block's controllers set, and what
    // comes later.
    patchManager.programChange.processMidi (midi, blockStamp);
    synth.processMidi (midi);
    synth.renderNextBlock (buffer, midi, 0, numSamples);
}
