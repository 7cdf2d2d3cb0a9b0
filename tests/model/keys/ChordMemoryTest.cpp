/*
 * Exercises a chord store that holds its keys in a KeyboardDescriptor, mirrors them in a "chords"
 * ValueTree, and publishes a snapshot that another thread copies with readInto(). Edits enter
 * through single notes, clear(), loadChords() or a capture submitted from a second thread, and the
 * tests then compare the three views. The helpers turn each view into a plain vector, so one
 * comparison covers both content and order. Keys and tree may differ: after a repeated press,
 * after a clear without an undo manager, and after a clear made during an undo.
 */
#include "model/keys/ChordMemory.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace
{
using Keys = std::vector<int>;

// getPressOrder() fills the array and returns the count, which marks the end of the range. 128
// slots hold a full keyboard, notes 0 to 127.
Keys pressOrder (const KeyboardDescriptor& d)
{
    int keys[128];
    return { keys, keys + d.getPressOrder (keys, 128) };
}

// The mirror tree as (note, velocity, aftertouch) triples, in child order.
std::vector<std::array<int, 3>> mirror (const ChordMemory& memory)
{
    std::vector<std::array<int, 3>> out;
    for (const auto& child : memory.getState())
    {
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. A child of another type is reported and still adds a row.
        EXPECT_TRUE (child.hasType ("key"));
        out.push_back ({ (int) child["note"], (int) child["velocity"], (int) child["aftertouch"] });
    }
    return out;
}

juce::ValueTree treeFromXml (const char* xml)
{
    return juce::ValueTree::fromXml (xml);
}

// Goes through readInto() into a fresh descriptor, so the result shows what was published and not
// what getKeys() holds.
Keys audioView (const ChordMemory& memory)
{
    KeyboardDescriptor copy;
    memory.readInto (copy);
    return pressOrder (copy);
}
}

TEST (ChordMemory, MirrorsKeysIntoTheChordsTree)
{
    juce::UndoManager undo;
    ChordMemory memory (&undo);
    EXPECT_TRUE (memory.getState().hasType ("chords"));

    memory.addNote (60, 100, 0);
    memory.addNote (64, 90, 3);
    memory.addNote (67, 80, 0);
    using Row = std::array<int, 3>;
    EXPECT_EQ (mirror (memory), (std::vector<Row> { { 60, 100, 0 }, { 64, 90, 3 }, { 67, 80, 0 } }));

    // Pressed again: the keys move, the tree keeps its child and its values.
    memory.addNote (64, 10, 0);
    EXPECT_EQ (pressOrder (memory.getKeys()), (Keys { 60, 67, 64 }));
    EXPECT_EQ (mirror (memory), (std::vector<Row> { { 60, 100, 0 }, { 64, 90, 3 }, { 67, 80, 0 } }));

    // Separates the removal from the adds above. Without it the undo below would take back the
    // adds as well, and the count would not return to 3.
    undo.beginNewTransaction();
    memory.removeNote (60);
    // Note 61 is not held, so the call reports false and the tree loses only the child for 60.
    EXPECT_FALSE (memory.removeNote (61));
    EXPECT_EQ (mirror (memory), (std::vector<Row> { { 64, 90, 3 }, { 67, 80, 0 } }));

    // Every tree change went through the undo manager.
    undo.undo();
    EXPECT_EQ (memory.getState().getNumChildren(), 3);
}

TEST (ChordMemory, ClearWithAndWithoutAnUndoManager)
{
    {
        SCOPED_TRACE ("with an undo manager");
        juce::UndoManager undo;
        ChordMemory memory (&undo);
        memory.addNote (60, 100, 0);
        // Set with no undo manager, so the history knows nothing of this property. It can return
        // after the undo only if clear() recorded its removal.
        memory.getState().setProperty ("extra", 1, nullptr);
        // Keeps addNote() out of the transaction being undone, so the undo restores one child
        // instead of removing it.
        undo.beginNewTransaction();

        memory.clear();
        EXPECT_TRUE (memory.getKeys().isEmpty());
        EXPECT_EQ (memory.getState().getNumChildren(), 0);
        EXPECT_EQ (memory.getState().getNumProperties(), 0);

        undo.undo();
        EXPECT_EQ (memory.getState().getNumChildren(), 1);
        EXPECT_TRUE (memory.getState().hasProperty ("extra"));
    }
    {
        SCOPED_TRACE ("without an undo manager");
        ChordMemory memory;
        memory.addNote (60, 100, 0);
        memory.addNote (64, 100, 0);
        memory.clear();
        EXPECT_TRUE (memory.getKeys().isEmpty());
        // With no undo manager, clear() empties the keys but leaves both children in the tree.
        EXPECT_EQ (memory.getState().getNumChildren(), 2);

        // A key that still has a child does not get another.
        memory.addNote (60, 50, 0);
        EXPECT_EQ (memory.getState().getNumChildren(), 2);

        // The tree brings the released keys back.
        memory.setFromState();
        // Only 60 was held before this reload. The keys are rebuilt in child order, giving 60 then
        // 64, and the velocity of 60 is the tree's 100, not the 50 of the last press.
        EXPECT_EQ (pressOrder (memory.getKeys()), (Keys { 60, 64 }));
        EXPECT_EQ (memory.getKeys().getVelocity (60), 100);
    }
}

TEST (ChordMemory, ClearDuringAnUndoLeavesTheTree)
{
    // An undo that clears the chord memory (as a patch change being undone may) must not
    // record further changes into the undo history it is walking.
    struct ClearOnUndo : juce::UndoableAction
    {
        explicit ClearOnUndo (ChordMemory& m) : memory (m) {}
        // Performing changes nothing, so it only puts the action into the history. The clear
        // happens when the action is undone.
        bool perform() override { return true; }
        bool undo() override { memory.clear(); return true; }
        // A reference, so the action may only be undone while the chord memory is alive.
        ChordMemory& memory;
    };

    juce::UndoManager undo;
    ChordMemory memory (&undo);
    memory.addNote (60, 100, 0);
    // The undo must run ClearOnUndo alone. In a shared transaction the add of 60 would be undone
    // too, and the child count would say nothing about clear().
    undo.beginNewTransaction();
    // The undo manager takes ownership of the action, so it is not deleted here.
    undo.perform (new ClearOnUndo (memory));
    undo.undo();

    EXPECT_TRUE (memory.getKeys().isEmpty());
    EXPECT_EQ (memory.getState().getNumChildren(), 1);
}

TEST (ChordMemory, LoadsBothFormsOfTheChordsTree)
{
    struct Case
    {
        const char* what;
        const char* xml;
        // Expected notes in press order, used for the descriptor, the tree and the published
        // snapshot alike.
        Keys keys;
    };

    // In the older form the nested chord wins over its siblings: 60 and 72 are dropped, 64 and 67
    // stay. The tree must then hold them as direct key children, since mirror() checks each
    // child's type.
    const Case cases[] {
        { "plain keys",
          R"(<chords><key note="67" velocity="90" aftertouch="0"/><key note="60" velocity="80" aftertouch="2"/></chords>)",
          { 67, 60 } },
        { "older chord form",
          R"(<chords><key note="60" velocity="1" aftertouch="0"/>
                     <chord><key note="64" velocity="100" aftertouch="0"/><key note="67" velocity="100" aftertouch="0"/></chord>
                     <key note="72" velocity="1" aftertouch="0"/></chords>)",
          { 64, 67 } },
        { "unknown children skipped",
          R"(<chords><pad note="61"/><key note="62" velocity="70" aftertouch="0"/></chords>)",
          { 62 } },
        { "notes outside the keyboard dropped",
          R"(<chords><key note="-1" velocity="90"/><key note="128" velocity="90"/><key note="300" velocity="90"/><key note="127" velocity="90"/></chords>)",
          { 127 } },
        { "empty", "<chords/>", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::UndoManager undo;
        ChordMemory memory (&undo);
        memory.addNote (50, 100, 0);   // replaced by the load

        memory.loadChords (treeFromXml (c.xml), KeyboardDescriptor::PitchOrder);

        // PitchOrder changes how the keys are walked, not the stored press order, so the first
        // case still reads 67, 60.
        EXPECT_EQ (pressOrder (memory.getKeys()), c.keys);
        EXPECT_EQ (memory.getKeys().getOrderMode(), KeyboardDescriptor::PitchOrder);
        Keys treeNotes;
        for (const auto& row : mirror (memory))
            treeNotes.push_back (row[0]);
        EXPECT_EQ (treeNotes, c.keys);
        EXPECT_EQ (audioView (memory), c.keys);
    }
}

// A tree read from a binary file keeps its numbers' types: a note stored as a double that
// is no number, or far outside an int, is dropped like any note off the keyboard.
TEST (ChordMemory, NotesStoredAsNumbersThatAreNoKeysAreDropped)
{
    // Built in code because values parsed from XML arrive as text and would not exercise the
    // conversion from double.
    juce::ValueTree chords ("chords");
    for (const double note : { std::nan (""), 1.0e300, -1.0e300, std::numeric_limits<double>::infinity(), 64.0 })
        chords.appendChild (juce::ValueTree ("key", { { "note", note }, { "velocity", std::nan ("") }, { "aftertouch", 1.0e300 } }),
                            nullptr);

    ChordMemory memory (nullptr);
    memory.loadChords (chords, KeyboardDescriptor::PitchOrder);

    // Only 64.0 names a key. It is kept although its velocity is not a number and its aftertouch
    // is 1e300, so bad values there do not drop a note.
    EXPECT_EQ (pressOrder (memory.getKeys()), Keys { 64 });
}

TEST (ChordMemory, SavedTreeLoadsBackIntoAFreshMemory)
{
    juce::UndoManager undo;
    ChordMemory saved (&undo);
    saved.addNote (67, 90, 0);
    saved.addNote (60, 80, 5);
    // Going through text gives a separate tree that shares no data with the saved one.
    const auto copy = juce::ValueTree::fromXml (saved.getState().toXmlString());

    ChordMemory restored (&undo);
    restored.loadChords (copy, KeyboardDescriptor::PressOrder);
    EXPECT_EQ (pressOrder (restored.getKeys()), (Keys { 67, 60 }));
    EXPECT_EQ (restored.getKeys().getAftertouch (60), 5);

    // Its own tree as the source loads it unchanged.
    restored.loadChords (restored.getState(), KeyboardDescriptor::PressOrder);
    // A ValueTree is a reference to shared data, so source and destination are the same tree here.
    // A load that emptied its tree before reading the source would end with no keys.
    EXPECT_EQ (pressOrder (restored.getKeys()), (Keys { 67, 60 }));
}

TEST (ChordMemory, AudioThreadReadsAPublishedSnapshot)
{
    juce::UndoManager undo;
    ChordMemory memory (&undo);
    memory.addNote (60, 100, 0);
    memory.setOrderMode (KeyboardDescriptor::PitchOrder);

    KeyboardDescriptor audioCopy;
    // readInto() returns the generation of the snapshot it copied, which equals the published one
    // as long as no edit came in between.
    const auto first = memory.readInto (audioCopy);
    EXPECT_EQ (pressOrder (audioCopy), (Keys { 60 }));
    EXPECT_EQ (audioCopy.getOrderMode(), KeyboardDescriptor::PitchOrder);
    EXPECT_EQ (first, memory.getPublishedGeneration());

    // Later edits on the message thread leave the audio copy alone until it reads again.
    memory.addNote (64, 100, 0);
    EXPECT_EQ (pressOrder (audioCopy), (Keys { 60 }));
    EXPECT_GT (memory.getPublishedGeneration(), first);
    memory.readInto (audioCopy);
    EXPECT_EQ (pressOrder (audioCopy), (Keys { 60, 64 }));

    // A load publishes once, with the whole chord.
    const auto before = memory.getPublishedGeneration();
    memory.loadChords (treeFromXml (R"(<chords><key note="40" velocity="1"/><key note="43" velocity="1"/></chords>)"), 0);
    // Two keys raise the generation by one, so a reader cannot meet 40 without 43.
    EXPECT_EQ (memory.getPublishedGeneration(), before + 1);
}

TEST (ChordMemory, SnapshotsStayWholeWhileTheMessageThreadEdits)
{
    juce::UndoManager undo;
    ChordMemory memory (&undo);
    // The two chords share no note and differ in length, so a mixed, partial or empty snapshot
    // matches neither and counts as torn.
    const auto chordA = treeFromXml (R"(<chords><key note="60" velocity="1"/><key note="64" velocity="1"/><key note="67" velocity="1"/></chords>)");
    const auto chordB = treeFromXml (R"(<chords><key note="61" velocity="1"/><key note="65" velocity="1"/></chords>)");
    // Loaded before the reader starts, so its first read already finds a whole chord.
    memory.loadChords (chordA, 0);

    std::atomic<bool> stop { false };
    std::atomic<int> torn { 0 }, reads { 0 };
    std::thread audio ([&]
    {
        KeyboardDescriptor copy;
        int keys[128];
        while (! stop.load())
        {
            memory.readInto (copy);
            const Keys seen (keys, keys + copy.getPressOrder (keys, 128));
            if (seen != Keys { 60, 64, 67 } && seen != Keys { 61, 65 })
                torn.fetch_add (1);
            reads.fetch_add (1);
        }
    });

    // Goes on past 2000 loads until the reader has made 1000 reads, so a thread that starts late
    // still overlaps the edits. The first pass loads chordB, as chordA is already in place.
    for (int i = 0; i < 2000 || reads.load() < 1000; ++i)
        memory.loadChords ((i & 1) ? chordA : chordB, 0);
    stop.store (true);
    audio.join();
    EXPECT_EQ (torn.load(), 0);
}

TEST (ChordMemory, CapturedChordReachesTheTree)
{
    juce::UndoManager undo;
    ChordMemory memory (&undo);
    memory.addNote (50, 100, 0);

    KeyboardDescriptor latched;
    latched.clear();
    latched.setOrderMode (KeyboardDescriptor::PitchOrder);
    latched.addNote (55, 70, 0);
    latched.addNote (48, 90, 0);
    latched.addNote (52, 80, 0);

    std::thread audio ([&] { EXPECT_TRUE (memory.submitCapture (latched)); });
    audio.join();

    // The capture reaches the tree later, on the message thread, so the test pumps until it does.
    // The count starts at 1, from key 50, which the capture must replace.
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return memory.getState().getNumChildren() == 3; }));
    EXPECT_EQ (pressOrder (memory.getKeys()), (Keys { 55, 48, 52 }));
    EXPECT_EQ (memory.getKeys().getVelocity (48), 90);
    EXPECT_EQ (memory.getKeys().getOrderMode(), KeyboardDescriptor::PitchOrder);
    EXPECT_EQ (audioView (memory), (Keys { 55, 48, 52 }));
    using Row = std::array<int, 3>;
    EXPECT_EQ (mirror (memory), (std::vector<Row> { { 55, 70, 0 }, { 48, 90, 0 }, { 52, 80, 0 } }));
}

TEST (ChordMemory, AudioThreadCallsDoNotAllocate)
{
    juce::UndoManager undo;
    ChordMemory memory (&undo);
    memory.addNote (60, 100, 0);
    KeyboardDescriptor copy;

    // Created after the set-up, so the allocations made by addNote() and the tree are not counted.
    tessel::test::AllocationCounter counter;
    for (int i = 0; i < 100; ++i)
        memory.readInto (copy);
    memory.submitCapture (copy);
    EXPECT_EQ (counter.count(), 0);
}
