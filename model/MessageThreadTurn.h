#pragma once

// MessageThreadTurn: a host's thread takes a turn on the plug-in's message thread.
//
// A host saves or activates an instance on a thread of its own, while the plug-in's message
// thread may be working (on Linux, with no editor open, that thread is the plug-in's own).
// What the call reads and does (the instance's trees, a program change's load) belongs to
// the message thread, so the call must not run beside it. The framework's lock on the
// message thread gets there by posting a message and waiting for the thread to reach it:
// behind everything queued before (new instances' libraries being taken in, other
// instances' loads), however little of it the call needs.
//
// A turn gets there sooner: the message thread stops at its next point between two pieces
// of its own work (giveWayIfAsked: before the poller serves a round, before each result a
// worker hands over), and waits there until the turn ends. Meanwhile the host's thread
// has the instance to itself, as with the framework's lock, and may serve the poller's
// round itself. What the message thread is doing (a round of the poller's work, a
// framework message, a timer) ends first; a message posted to its queue gives way too,
// should nothing else come sooner.
//
// A turn is nothing on the message thread itself, on a thread that holds the framework's
// lock, and inside another turn of the same thread. Host threads take turns one at a time.
// The framework's lock must not be asked for while holding a turn (the message thread
// cannot reach it): the holder does only the work of the call.
//
// Threads: a turn on any thread but the message thread; giveWayIfAsked on the message
// thread. Without a message manager (tests of the core alone) a turn is nothing.

namespace tessel
{
class MessageThreadTurn
{
public:
    // Returns once the message thread waits (or at once where nothing needs to wait).
    MessageThreadTurn();
    ~MessageThreadTurn();

    MessageThreadTurn (const MessageThreadTurn&) = delete;
    MessageThreadTurn& operator= (const MessageThreadTurn&) = delete;

    // Message thread, between two pieces of work: waits there while a host's thread takes
    // its turn. Lock-free and quick when none asks.
    static void giveWayIfAsked() noexcept;

    // Whether the calling thread holds a turn.
    static bool isHeldByThisThread() noexcept;

private:
    unsigned long long generation = 0;   // 0: this turn waited for nothing
};
}
