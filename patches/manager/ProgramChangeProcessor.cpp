#include "patches/manager/ProgramChangeProcessor.h"
#include "patches/patchfile/PatchIds.h"

namespace tessel::upb
{
namespace
{
    const juce::String emptySlot { "Empty" };

    bool isInMask (const std::atomic<std::uint64_t> (&mask)[2], int program) noexcept
    {
        if (! juce::isPositiveAndBelow (program, ProgramChangeProcessor::numPrograms))
            return false;
        return (mask[program / 64].load (std::memory_order_acquire) >> (program % 64)) & 1u;
    }
}

ProgramChangeProcessor::ProgramChangeProcessor (std::shared_ptr<juce::ValueTree> state)
    : browserState (std::move (state))
{
    if (browserState != nullptr)
        browserState->addListener (this);
    rebuildMasks();
}

ProgramChangeProcessor::~ProgramChangeProcessor()
{
    cancelMessageThreadWork();
    if (browserState != nullptr)
        browserState->removeListener (this);
}

void ProgramChangeProcessor::rebuildMasks()
{
    std::uint64_t assignedBits[2] {}, loadingBits[2] {};
    std::array<juce::String, numPrograms> slotNames;
    slotNames.fill (emptySlot);
    if (browserState != nullptr)
    {
        const auto slots = browserState->getChildWithName (ids::progChangeSlots);
        const int count = juce::jmin (slots.getNumChildren(), numPrograms);

        juce::Array<int> programs;
        juce::StringArray paths;
        for (int program = 0; program < count; ++program)
        {
            const auto slot = slots.getChild (program);
            const auto name = slot[ids::assignedPatch].toString();
            if (name == emptySlot)
                continue;
            if (name.isNotEmpty())
                slotNames[static_cast<size_t> (program)] = name;
            assignedBits[program / 64] |= std::uint64_t { 1 } << (program % 64);
            programs.add (program);
            paths.add (slot[ids::path].toString());
        }

        std::vector<bool> answers;
        if (loadTest != nullptr && ! paths.isEmpty())
            answers = loadTest (paths);
        for (int i = 0; i < programs.size(); ++i)
        {
            const auto n = static_cast<size_t> (i);
            const bool slotLoads = loadTest != nullptr ? n < answers.size() && answers[n] : paths[i].isNotEmpty();
            if (slotLoads)
                loadingBits[programs[i] / 64] |= std::uint64_t { 1 } << (programs[i] % 64);
        }
    }

    for (int half = 0; half < 2; ++half)
    {
        assigned[half].store (assignedBits[half], std::memory_order_release);
        loading[half].store (loadingBits[half], std::memory_order_release);
    }

    // The old names go when slotNames does, outside the lock.
    const juce::SpinLock::ScopedLockType lock (namesLock);
    names.swap (slotNames);
}

juce::String ProgramChangeProcessor::getProgramName (int program) const
{
    if (! juce::isPositiveAndBelow (program, numPrograms))
        return emptySlot;
    const juce::SpinLock::ScopedLockType lock (namesLock);
    return names[static_cast<size_t> (program)];
}

bool ProgramChangeProcessor::isAssigned (int program) const noexcept { return isInMask (assigned, program); }
bool ProgramChangeProcessor::loads (int program) const noexcept      { return isInMask (loading, program); }

void ProgramChangeProcessor::processMidi (const juce::MidiBuffer& midi, std::uint64_t blockStamp) noexcept
{
    clearTime = -1;
    // A change the host chose that waits for this block takes the block's place.
    if ((lastChange.load (std::memory_order_acquire) & waitingMark) != 0)
    {
        takeWaitingChange (blockStamp);
        requestMessageThreadWork();
    }

    int program = -1, time = 0;
    bool anyAssigned = false;

    for (const auto event : midi)
    {
        if (event.numBytes < 2 || (event.data[0] & 0xF0) != 0xC0)
            continue;

        program = event.data[1] & 0x7F;
        time = event.samplePosition;
        anyAssigned = anyAssigned || isAssigned (program);
    }

    if (program < 0)
        return;

    if (isAssigned (program))
        current.store (program, std::memory_order_release);

    // Only the last change can load, so only its tick clears; the mark is stored with it
    // before the request, so the message thread never handles the change without it.
    const bool clears = loads (program);
    if (clears)
        clearTime = time;
    lastChange.store (changeOf (program, clears, blockStamp), std::memory_order_release);

    if (anyAssigned)
        askForLoad();
}

void ProgramChangeProcessor::askForLoad() noexcept
{
    // Counted before the request is raised, so the message thread never handles a request
    // that isLoadPending did not show.
    asked.fetch_add (1, std::memory_order_acq_rel);
    requestMessageThreadWork();
}

void ProgramChangeProcessor::takeProgramFromHost (int program, std::uint64_t stamp, bool forTheNextBlock) noexcept
{
    if (! juce::isPositiveAndBelow (program, numPrograms))
        return;

    const bool slotHoldsAPatch = isAssigned (program);
    if (slotHoldsAPatch)
        current.store (program, std::memory_order_release);
    if (restoring.load (std::memory_order_acquire))
        return;
    // A change to an empty slot waits for nothing: it only ends what came before.
    if (forTheNextBlock && slotHoldsAPatch)
    {
        lastChange.store (changeOf (program, false, 0) | waitingMark, std::memory_order_release);
        askForLoad();
        return;
    }

    // No tick of a block belongs to it, so no effects were cleared for it.
    lastChange.store (changeOf (program, false, stamp), std::memory_order_release);
    if (slotHoldsAPatch)
        askForLoad();
}

void ProgramChangeProcessor::takeWaitingChange (std::uint64_t stamp) noexcept
{
    // One word: a newer change stored meanwhile is left as it is.
    auto change = lastChange.load (std::memory_order_acquire);
    while ((change & waitingMark) != 0
           && ! lastChange.compare_exchange_weak (change, changeOf (static_cast<int> (change & programBits), false, stamp),
                                                  std::memory_order_acq_rel))
    {
    }
}

void ProgramChangeProcessor::stateRestored (const juce::String& restoredPatchPath)
{
    cancelMessageThreadWork();
    takeWaitingChange (0);
    handled.store (asked.load (std::memory_order_acquire), std::memory_order_release);
    restoring.store (true, std::memory_order_release);

    if (restoredPatchPath.isNotEmpty() && browserState != nullptr)
    {
        const auto slots = browserState->getChildWithName (ids::progChangeSlots);
        const int count = juce::jmin (slots.getNumChildren(), numPrograms);
        for (int program = 0; program < count; ++program)
            if (isAssigned (program) && slots.getChild (program)[ids::path].toString() == restoredPatchPath)
            {
                current.store (program, std::memory_order_release);
                break;
            }
    }
}

void ProgramChangeProcessor::handleAsyncUpdate()
{
    // Every request raised before this point is seen to when the handling ends; one raised
    // meanwhile raised the message thread's flag again and is still pending.
    struct Handled
    {
        std::atomic<std::uint32_t>& count;
        const std::uint32_t upTo;
        ~Handled() { count.store (upTo, std::memory_order_release); }
    } seenTo { handled, asked.load (std::memory_order_acquire) };

    // The change and its mark are taken as one: a newer change stored meanwhile keeps its
    // own mark for its own handling.
    // A change still waiting for its block is taken now, at the load's own moment.
    takeWaitingChange (0);
    auto change = lastChange.load (std::memory_order_acquire);
    while ((change & clearedMark) != 0
           && ! lastChange.compare_exchange_weak (change, change & ~clearedMark, std::memory_order_acq_rel))
    {
    }

    const int program = static_cast<int> (change & programBits);
    const auto slots = browserState != nullptr ? browserState->getChildWithName (ids::progChangeSlots) : juce::ValueTree();
    currentSlot = juce::isPositiveAndBelow (program, slots.getNumChildren()) ? slots.getChild (program) : juce::ValueTree();

    const juce::ScopedValueSetter<bool> cleared (loadingWithEffectsCleared, (change & clearedMark) != 0);
    const juce::ScopedValueSetter<std::uint64_t> stamped (loadingStamp, change >> stampShift);
    if (loadCallback)
        loadCallback (currentSlot[ids::path].toString());
}

// Any change below the browser state may touch the slots. The browser assigns a slot's
// name before its path, so both count.
void ProgramChangeProcessor::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    if (property == ids::assignedPatch || property == ids::path)
        rebuildMasks();
}

void ProgramChangeProcessor::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) { rebuildMasks(); }
void ProgramChangeProcessor::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) { rebuildMasks(); }
void ProgramChangeProcessor::valueTreeChildOrderChanged (juce::ValueTree&, int, int) { rebuildMasks(); }
void ProgramChangeProcessor::valueTreeRedirected (juce::ValueTree&) { rebuildMasks(); }
}
