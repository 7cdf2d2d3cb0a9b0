#pragma once

// Every JACK client of the process opens and closes here.
//
// libjack keeps the clients of a process in one table. Once it has lost its server, the
// next jack_client_open anywhere in the process closes and frees every client still in
// that table, whoever holds it: a device whose server has just stopped, still waiting to
// close its client, would then close a freed client. So:
//  - opens and closes take one lock, and a close is skipped for a client libjack freed;
//  - libjack says when it frees them (an error message, "...clients are still
//    allocated, cleanup..."); the table counts those cleanups, so a held client knows
//    whether one happened since it opened;
//  - a held client whose server has shut down is closed by the next open, first, once it
//    may close (see HeldClient::mayCloseNow): the open that would free it in libjack's
//    cleanup closes it itself, and the device that holds it never touches it again;
//  - every open, close and call on a held client is made on the JACK thread, one after
//    another, so waiting for the lock costs only that thread (and the tests' own clients)
//    and never the message thread.
//
// A server has room for a limited number of clients. The program's device comes first: a
// client that only looks at the graph (the device type's) gives way when the server turns
// a device's client away. The open closes it and asks for the device's client once more,
// at once, so the place it held goes to the device. Should the server turn the device
// away all the same (it was not for want of room), the next looking client keeps its
// place, until the server turns a looking client away (then room is short again): a
// server that turns the device away every time does not close and open the looking
// client at every try.
//
// The JACK thread (JackThread.h), and the tests' own clients; the lock is never taken on
// JACK's real-time or notification threads.

#include "standalone/jack/JackLibrary.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>

namespace tessel::jack
{
// A client the program keeps open for a while (a device's), as the table knows it.
struct HeldClient
{
    jack_client_t* client = nullptr;
    std::atomic<bool> serverShutDown { false };   // its server said it shuts down
    std::atomic<bool> freed { false };            // libjack freed it: never touch it again
    int cleanupsAtOpen = 0;
    // A client that only looks at the graph, and gives way to a device's client (see above).
    bool looksOnly = false;
    bool keepsItsPlace = false;   // it opened after giving way did not let a device in

    virtual ~HeldClient() = default;
    // Called, under the table's lock, when libjack has freed the client. Any thread.
    virtual void lost() noexcept {}
    // Whether a client whose server shut down may be closed now (its server has done with
    // it). Any thread.
    virtual bool mayCloseNow() const noexcept { return true; }
};

namespace clients
{
    // Opens a client that does not start a server, after closing the held clients whose
    // server shut down; a held client that libjack freed on the way is marked freed. The
    // client becomes `toHold`'s and stays in the table until close(). Null when it could not
    // open; `turnedAway` then says whether a server runs and turned it away (a busy server
    // does now and then) rather than there being no server to reach. A device's client the
    // server turns away is asked for again once the looking clients have given way (and
    // are marked freed: closed).
    jack_client_t* open (const Library&, const juce::String& name, HeldClient* toHold, bool* turnedAway = nullptr);

    // Closes a held client unless libjack freed it, and takes it from the table. Waits
    // for the lock as long as it takes: call it on a thread that may wait.
    void close (const Library&, HeldClient&);

    // Takes the table's lock and marks the held clients that libjack has freed. Hold it
    // while calling libjack on a held client: no open anywhere in the process (which may
    // free clients) runs meanwhile.
    std::unique_lock<std::mutex> hold();

    // A device's client that the table holds and whose server has not shut down, to look
    // at the graph through rather than through a client of its own; null when there is
    // none. Call it while holding the table's lock (hold()).
    jack_client_t* deviceClientWhileHeld();

    // How many clients the table holds (not yet closed, nor freed by libjack).
    int numHeld();

    // The lock itself, for whoever else opens or closes clients of libjack in the process
    // (the tests' own clients).
    std::mutex& lock();
}
}
