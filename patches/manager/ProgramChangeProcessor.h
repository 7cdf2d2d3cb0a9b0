#pragma once

// Turns incoming MIDI program changes into patch loads through the 128 program-change
// slots of the browser state ("UPB_Props" › "ProgChangeSlots": program n is the slot at
// index n, Slot1 for program 0; a slot whose "assigned_patch" is "Empty" holds nothing).
//
// Two threads, and the browser state tree stays on one of them:
//  - Message thread: keeps `assigned`, a 128-bit mask of the slots that hold a patch,
//    in step with the tree (a tree listener rebuilds it on every change of the slots).
//    The shared message-thread poller takes the audio thread's request and runs
//    handleAsyncUpdate, which reads the chosen slot's "path" and hands it to loadCallback.
//  - Audio thread (processMidi): for each program change, on any channel, stores the
//    program number and, when its slot is assigned, raises the request. Atomics only: no
//    tree, no lock, no allocation, no message posted (posting a message allocates).
// Several program changes in one block leave only the last; one load follows. A change
// to an assigned slot followed by one to an empty slot loads nothing, since the last one
// decides.

#include "model/MessageThreadPoller.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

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

    // Audio thread: the program-change pass over one block. The events stay in the buffer.
    void processMidi (const juce::MidiBuffer& midi) noexcept;

    // Any thread: whether the slot of the program holds a patch, as the audio thread sees it.
    bool isAssigned (int program) const noexcept;

    // The slot chosen by the last program change that was handled (message thread).
    juce::ValueTree currentSlot;
    // Given a slot's "path"; the patch manager replaces it.
    std::function<void (const juce::String&)> loadCallback = [] (const juce::String&) {};

private:
    void handlePendingWork() override { handleAsyncUpdate(); }
    void rebuildAssignedMask();

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;
    void valueTreeRedirected (juce::ValueTree&) override;

    std::shared_ptr<juce::ValueTree> browserState;
    std::atomic<std::uint64_t> assigned[2] {};
    std::atomic<int> lastProgram { -1 };

    JUCE_DECLARE_NON_COPYABLE (ProgramChangeProcessor)
};
}
