/*
 * Holds one chord in two forms: a key table for playing and a value tree whose edits go through
 * the undo manager. Edits change the key table first and the tree after it, inside a Batch that
 * publishes an immutable snapshot when the outermost one ends. Readers copy the newest snapshot
 * with readInto(). Captured chords travel the other way, through a queue that
 * applySubmittedCaptures() empties before replacing the chord.
 */
#include "model/keys/ChordMemory.h"

#include "model/StoredNumbers.h"
#include "model/settings/SettingsIds.h"

namespace
{
const juce::Identifier& chordsType = tessel::settings::ids::chords;
const juce::Identifier chordType ("chord");
const juce::Identifier keyType ("key");
const juce::Identifier noteProperty ("note");
const juce::Identifier velocityProperty ("velocity");
const juce::Identifier aftertouchProperty ("aftertouch");
}

// Several edits that form one change publish one snapshot at the end.
class ChordMemory::Batch
{
public:
    explicit Batch (ChordMemory& m) : memory (m) { ++memory.batchDepth; }
    ~Batch()
    {
        // Batches nest: loadChords() opens one and its call to clear() opens another. The depth
        // goes 1, 2, 1, 0 and only the 0 publishes, so readers never see the emptied chord in
        // between.
        if (--memory.batchDepth == 0)
            memory.publish();
    }

private:
    ChordMemory& memory;
};

ChordMemory::ChordMemory (juce::UndoManager* um)
    : undoManager (um), state (chordsType)
{
    // Publishing the empty chord here gives readInto() a snapshot before the first edit.
    keys.clear();
    publish();
}

ChordMemory::~ChordMemory()
{
    cancelMessageThreadWork();
}

juce::ValueTree ChordMemory::findChild (int note) const
{
    // A child whose note cannot be read counts as -1, which matches no key from 0 to 127.
    for (const auto& child : state)
        if (tessel::storedInt (child.getProperty (noteProperty), -1) == note)
            return child;
    return {};
}

bool ChordMemory::addKey (int key, int velocity, int aftertouch)
{
    // The key table decides first; a key it refuses leaves the tree untouched.
    if (! keys.addNote (key, velocity, aftertouch))
        return false;

    if (! findChild (key).isValid())
    {
        juce::ValueTree child (keyType);
        child.setProperty (noteProperty, key, nullptr);
        // Velocity and aftertouch are read back from the key table, so the tree records what was
        // kept. The child is filled without the undo manager because it is not in the tree yet;
        // appending it is the one undoable step.
        child.setProperty (velocityProperty, keys.getVelocity (key), nullptr);
        child.setProperty (aftertouchProperty, keys.getAftertouch (key), nullptr);
        state.appendChild (child, undoManager);
    }
    return true;
}

void ChordMemory::addFromTree (const juce::ValueTree& child)
{
    // A note that is no number is dropped with the other notes outside 0..127.
    addKey (tessel::storedInt (child.getProperty (noteProperty), -1),
            tessel::storedInt (child.getProperty (velocityProperty), 0),
            tessel::storedInt (child.getProperty (aftertouchProperty), 0));
}

bool ChordMemory::addNote (int key, int velocity, int aftertouch)
{
    Batch batch (*this);
    return addKey (key, velocity, aftertouch);
}

bool ChordMemory::removeNote (int key)
{
    Batch batch (*this);
    if (! keys.removeNote (key))
        return false;

    if (auto child = findChild (key); child.isValid())
        state.removeChild (child, undoManager);
    return true;
}

void ChordMemory::clear()
{
    Batch batch (*this);
    keys.clear();

    // During an undo or redo the undo manager is itself rewriting the tree, so only the key table
    // is emptied then.
    if (undoManager != nullptr && ! undoManager->isPerformingUndoRedo())
    {
        state.removeAllChildren (undoManager);
        state.removeAllProperties (undoManager);
    }
}

void ChordMemory::setFromState()
{
    Batch batch (*this);

    // Adding a key whose child exists leaves the tree as it is, so the walk is stable.
    for (int i = 0; i < state.getNumChildren(); ++i)
        addFromTree (state.getChild (i));
}

void ChordMemory::loadChords (const juce::ValueTree& chords, int orderMode)
{
    Batch batch (*this);

    // Loading the mirror into itself would clear what it is about to read.
    const auto source = chords == state ? chords.createCopy() : chords;

    keys.setOrderMode (orderMode);
    clear();

    for (const auto& child : source)
    {
        // Keys may sit directly under the source or inside a chord child. The first chord wins:
        // with key 60, a chord of 64 and 67, then key 72, the clear drops 60, the break skips 72,
        // and 64 and 67 remain.
        if (child.hasType (chordType))
        {
            clear();
            for (const auto& key : child)
                addFromTree (key);
            break;
        }

        if (child.hasType (keyType))
            addFromTree (child);
    }
}

void ChordMemory::setOrderMode (int mode)
{
    Batch batch (*this);
    keys.setOrderMode (mode);
}

void ChordMemory::publish()
{
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->keys = keys;
    snapshot->generation = ++generation;
    snapshots.publish (std::move (snapshot));
    // Stored after the snapshot is published, with release order, so a thread that acquires this
    // number can already find a snapshot at least as new.
    publishedGeneration.store (generation, std::memory_order_release);
}

std::uint32_t ChordMemory::readInto (KeyboardDescriptor& target) const noexcept
{
    // The scoped read keeps the snapshot in place while it is copied. With none to read, the
    // result is 0 and the target stays unchanged.
    const tessel::SnapshotPublisher<Snapshot>::ScopedRead read (snapshots);
    if (! read)
        return 0;
    target = read->keys;
    return read->generation;
}

bool ChordMemory::submitCapture (const KeyboardDescriptor& captured) noexcept
{
    // Work is requested only after the push succeeds, so the handler has a chord to find; a full
    // queue reports false and requests nothing.
    if (! captures.push (captured))
        return false;
    requestMessageThreadWork();
    return true;
}

void ChordMemory::applySubmittedCaptures()
{
    KeyboardDescriptor captured;
    bool any = false;
    while (captures.pop (captured))
        any = true;   // only the newest chord matters

    if (! any)
        return;

    // Opened only once a capture was found, so a call with an empty queue publishes no new
    // generation.
    Batch batch (*this);
    clear();

    int order[KeyboardDescriptor::numKeys];
    // Keys are added again in the order they were pressed, so the key table rebuilds the captured
    // press order.
    const int count = captured.getPressOrder (order, KeyboardDescriptor::numKeys);
    for (int i = 0; i < count; ++i)
        addKey (order[i], captured.getVelocity (order[i]), captured.getAftertouch (order[i]));

    keys.setOrderMode (captured.getOrderMode());
}

