#pragma once

// Turns incoming MIDI program changes into patch loads through the 128 program-change
// slots of the browser state ("UPB_Props" › "ProgChangeSlots": program n is the slot at
// index n, Slot1 for program 0; a slot whose "assigned_patch" is "Empty" holds nothing).
//
// Two threads, and the browser state tree stays on one of them:
//  - Message thread: keeps two 128-bit masks in step with the tree (a tree listener
//    rebuilds them on every change of the slots): `assigned`, the slots that hold a patch,
//    and `loading`, those of them whose program change would load it (loadTest says which
//    paths would: the patch manager's test is that the file is there, listed in the
//    library and not the current patch). The owner calls refreshLoadingSlots when what
//    the test reads changes. The shared message-thread poller takes the audio thread's
//    request and runs handleAsyncUpdate, which reads the chosen slot's "path" and hands
//    it to loadCallback.
//  - Audio thread (processMidi): stores the block's last program change, on any channel,
//    and raises the request when a slot it named is assigned. When that last change
//    loads, its position in the block becomes effectsClearTime, where the synth clears
//    the echo and the reverb, and the stored change carries a mark that they were
//    cleared. Atomics only: no tree, no lock, no allocation, no message posted (posting
//    a message allocates), no file.
// Each change carries the stamp of its place in the instance's order of writes (for a
// block's change, the stamp its block starts with; for the host's program parameter, the
// one the owner gives; see model/parameters/WriteOrder.h): the load it starts leaves every
// value set after that stamp standing (loadingChangeStamp), whenever the message thread
// gets to it: the controllers of the change's block, wherever they lie in it, and all that
// comes later.
// The mark is taken on the message thread together with the change it belongs to, so it
// never outlives that change's handling: the load it starts (if any) sees it through
// isLoadingWithEffectsCleared, and the patch manager keeps it with the patch change until
// the listeners are told (PatchManager::isChangeWithEffectsCleared), so that change leaves
// the effects alone wherever it is told; any other load resets them.
// Several program changes in one block leave only the last; one load follows. A change
// to an assigned slot followed by one to an empty slot loads nothing, since the last one
// decides.
// The masks know only what the message thread saw at its last rebuild: a patch file
// removed by another program while this one runs is noticed at the next rebuild.
//
// Hosts see the slots as the plug-in's programs: program n is slot n, named after the
// patch it holds ("Empty" when it holds none). A host's program-change parameter arrives
// through takeProgramFromHost, on whatever thread the host uses (its audio thread too),
// and takes the same road to the message thread as a program change from a keyboard; while
// the host plays blocks, it waits for the start of the next one (processMidi), where a
// keyboard's change in that block would be taken. No tick of a block belongs to it, so the
// effects reset with its load as with any other.
// The current program is the last one taken that named an assigned slot (an empty slot
// changes nothing).
// A host reopening a project restores the instrument's state and its program parameter,
// in either order. The restored state is the sound the project holds, so the restore
// drops a program change still waiting to load, and the host's program changes that
// arrive before the next block has been played only set the current program: none loads
// a slot over the restored state. MIDI program changes are not held back: no host
// restores a project through them.

#include "model/MessageThreadPoller.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tessel::upb
{
class ProgramChangeProcessor : private tessel::MessageThreadPoller::Client,
                               private juce::ValueTree::Listener
{
public:
    static constexpr int numPrograms = 128;

    // Message thread. The tree is shared with the patch manager and the browser.
    explicit ProgramChangeProcessor (std::shared_ptr<juce::ValueTree> browserState);
    ~ProgramChangeProcessor() override;

    // Message thread: the slot of the last program change becomes currentSlot and its
    // "path" goes to loadCallback.
    virtual void handleAsyncUpdate();

    // Any thread: whether a program change waits for the message thread, or is being
    // handled there: from the block (or host call) that asked for it until its handling has
    // ended, also while the message thread serves other work first.
    bool isLoadPending() const noexcept
    {
        return asked.load (std::memory_order_acquire) != handled.load (std::memory_order_acquire);
    }

    // Audio thread: the program-change pass over one block. The events stay in the buffer.
    // blockStamp: the block's place in the instance's order of writes (0: none; the load
    // then goes by the moment it starts), which a change the host chose before the block
    // takes too.
    void processMidi (const juce::MidiBuffer& midi, std::uint64_t blockStamp = 0) noexcept;

    // Audio thread, after processMidi in the same block: the position of the program
    // change at which the effects clear for the load it asks for, or -1.
    int effectsClearTime() const noexcept { return clearTime; }

    // Any thread: whether the slot of the program holds a patch, and whether a program
    // change to it would load that patch, as the audio thread sees it.
    bool isAssigned (int program) const noexcept;
    bool loads (int program) const noexcept;

    // Message thread: true while loadCallback runs for a program change whose tick
    // already cleared the effects.
    bool isLoadingWithEffectsCleared() const noexcept { return loadingWithEffectsCleared; }
    // Message thread: while loadCallback runs, the stamp of the program change it loads for
    // (0 when it has none).
    std::uint64_t loadingChangeStamp() const noexcept { return loadingStamp; }

    // Message thread: rebuilds the masks, when what loadTest reads has changed.
    void refreshLoadingSlots() { rebuildMasks(); }

    //==============================================================================
    // The slots as a host's programs.

    // Any thread, allocation- and lock-free: a program the host's program parameter chose
    // (its program list, or a MIDI program change the host turned into that parameter).
    // `stamp` is the change's place in the instance's order of writes (0: none).
    // forTheNextBlock: the change takes its place at the next block's start, after the
    // block's input (processMidi), as a keyboard's change in that block would; it is pending
    // meanwhile. Should blocks stop first (blocksCome), the message thread takes it; a
    // host's save or activation takes it at once (takeWaitingChange).
    void takeProgramFromHost (int program, std::uint64_t stamp = 0, bool forTheNextBlock = false) noexcept;
    // Any thread: a change waiting for its block takes the place given in the order of
    // writes now (0: the load's own moment); a newer change is left as it is. A host's call
    // that finishes pending loads takes it so.
    void takeWaitingChange (std::uint64_t stamp) noexcept;
    // Message thread: whether the instance still gets blocks, set by the owner. Without it,
    // no change waits for a block.
    std::function<bool()> blocksCome;
    // Any thread: the last program taken that named an assigned slot (0 before the first).
    int getCurrentProgram() const noexcept { return current.load (std::memory_order_acquire); }
    // Any thread except the audio thread: the slot's patch name, "Empty" for a free slot.
    juce::String getProgramName (int program) const;
    // Message thread (or holding it), after a host's state was restored: the current program
    // is the first slot holding the restored patch's file, if any, a program change waiting
    // to load is dropped, and the host's that come before the next block only set the program.
    void stateRestored (const juce::String& restoredPatchPath);
    // Audio thread, at the end of every host block.
    void blockPlayed() noexcept
    {
        if (restoring.load (std::memory_order_relaxed))
            restoring.store (false, std::memory_order_release);
    }

    // The slot chosen by the last program change that was handled (message thread).
    juce::ValueTree currentSlot;
    // Given a slot's "path"; the patch manager replaces it.
    std::function<void (const juce::String&)> loadCallback = [] (const juce::String&) {};
    // Which of the assigned slots' paths (in order) would load a patch when handed to
    // loadCallback (message thread). It is asked at every patch load, so its answer must
    // not grow with the library. Without a test, every path that is not empty would.
    std::function<std::vector<bool> (const juce::StringArray& paths)> loadTest;

private:
    // A request the host's call saw to already is not handled again. A change waiting for
    // its block is left to the block while blocks come.
    void handlePendingWork() override
    {
        if (! isLoadPending())
            return;
        if ((lastChange.load (std::memory_order_acquire) & waitingMark) != 0 && blocksCome != nullptr && blocksCome())
        {
            requestMessageThreadWork();
            return;
        }
        handleAsyncUpdate();
    }
    void rebuildMasks();
    // Audio thread or a host's: a load is asked of the message thread.
    void askForLoad() noexcept;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;
    void valueTreeRedirected (juce::ValueTree&) override;

    // The last program change: its number (noProgram before the first), with clearedMark
    // when the effects were cleared at its tick, waitingMark while it waits for its block,
    // and its stamp above stampShift.
    static constexpr std::uint64_t noProgram = 0xFF;
    static constexpr std::uint64_t clearedMark = 0x100;
    static constexpr std::uint64_t waitingMark = 0x200;
    static constexpr std::uint64_t programBits = 0xFF;
    static constexpr int stampShift = 16;
    static std::uint64_t changeOf (int program, bool cleared, std::uint64_t stamp) noexcept
    {
        return (stamp << stampShift) | (static_cast<std::uint64_t> (program) & programBits) | (cleared ? clearedMark : 0);
    }

    std::shared_ptr<juce::ValueTree> browserState;
    std::atomic<std::uint64_t> assigned[2] {};
    std::atomic<std::uint64_t> loading[2] {};
    std::atomic<std::uint64_t> lastChange { noProgram };
    int clearTime = -1;                        // audio thread
    bool loadingWithEffectsCleared = false;    // message thread
    std::uint64_t loadingStamp = 0;            // message thread
    // Requests for the message thread raised, and how many of them its handling has seen
    // to (message thread, or a thread holding it).
    std::atomic<std::uint32_t> asked { 0 }, handled { 0 };

    // The host's view: the current program, whether a restored state still holds program
    // changes back, and the slots' names.
    std::atomic<int> current { 0 };
    std::atomic<bool> restoring { false };
    mutable juce::SpinLock namesLock;
    std::array<juce::String, numPrograms> names;

    JUCE_DECLARE_NON_COPYABLE (ProgramChangeProcessor)
};
}
