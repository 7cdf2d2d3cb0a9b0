#pragma once

// The chord memory: the chord that ChordMemory plays, saved with patches and the host
// state as the tree "chords" (one child "key" per note, with "note", "velocity" and
// "aftertouch", in press order).
//
// Two threads, two copies:
//  - The message thread owns the editable copy: a KeyboardDescriptor and its "chords"
//    mirror tree, changed through the undo manager. Every edit publishes a new
//    immutable snapshot of the keys.
//  - The audio thread never touches the tree. It copies the newest snapshot into its
//    own descriptor (readInto) and works on that copy. When it captures a new chord
//    (chord memory switched on with keys latched) it hands the result back with
//    submitCapture; the message thread applies it to the tree shortly after, so the
//    captured chord is saved with the patch.
//
// Notes outside 0..127, from patches or anywhere else, are dropped.

#include "model/keys/KeyboardDescriptor.h"
#include "model/MessageThreadPoller.h"
#include "model/RealtimeHandoff.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>

class ChordMemory : private tessel::MessageThreadPoller::Client
{
public:
    // The immutable view the audio thread reads.
    struct Snapshot
    {
        KeyboardDescriptor keys;
        std::uint32_t generation = 0;
    };

    // Message thread. Without an undo manager, clear() leaves the mirror tree as it is.
    explicit ChordMemory (juce::UndoManager* undoManager = nullptr);
    ~ChordMemory() override;

    //==========================================================================
    // Message thread. Each edit keeps the mirror tree and publishes a snapshot.

    // Adds a key, or presses it again. The mirror gains a child only for a note it does
    // not have yet; an existing child keeps its values. False for notes outside 0..127.
    bool addNote (int key, int velocity, int aftertouch);

    // Releases a held key and removes its child; a key not held changes nothing.
    bool removeNote (int key);

    // Releases every key. The mirror's children and properties go (through the undo
    // manager) only when there is an undo manager that is not undoing or redoing.
    void clear();

    // Adds every key that the mirror tree describes, in its order.
    void setFromState();

    // Replaces the chord by a patch's "chords" tree: "key" children, or the older form
    // whose first "chord" child holds the keys (keys before it are dropped). Other
    // children are skipped. The order mode is set first.
    void loadChords (const juce::ValueTree& chords, int orderMode);

    void setOrderMode (int mode);

    // The live mirror tree ("chords"); a handle to the same data, not a copy.
    juce::ValueTree getState() const { return state; }

    // The message side's keys.
    const KeyboardDescriptor& getKeys() const noexcept { return keys; }

    // Applies chords the audio thread captured; the poller calls it after a capture.
    void applySubmittedCaptures();

    //==========================================================================
    // Audio thread: no allocation, no lock, no tree.

    // Copies the newest snapshot's keys and order mode into target; returns its
    // generation (it grows with every publish).
    std::uint32_t readInto (KeyboardDescriptor& target) const noexcept;

    std::uint32_t getPublishedGeneration() const noexcept { return publishedGeneration.load (std::memory_order_acquire); }

    // Hands a captured chord to the message thread. False when too many are waiting.
    bool submitCapture (const KeyboardDescriptor& captured) noexcept;

private:
    class Batch;

    void handlePendingWork() override { applySubmittedCaptures(); }
    juce::ValueTree findChild (int note) const;
    bool addKey (int key, int velocity, int aftertouch);
    void addFromTree (const juce::ValueTree& child);
    void publish();

    juce::UndoManager* undoManager;
    KeyboardDescriptor keys;
    juce::ValueTree state;

    tessel::SnapshotPublisher<Snapshot> snapshots;
    std::atomic<std::uint32_t> publishedGeneration { 0 };
    std::uint32_t generation = 0;
    int batchDepth = 0;

    tessel::SpscFifo<KeyboardDescriptor, 4> captures;
};
