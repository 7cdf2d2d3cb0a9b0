#pragma once

// The one thread of the program that calls the JACK library.
//
// Every libjack call that may wait on the server (opening and closing clients, registering
// and connecting ports, activating, reading the graph) runs here, one job after another in
// the order they were given, so the message thread never waits on a server that has stopped
// answering or is restarting: it hands over a job and goes on, and the job's result comes
// back to it through the job's owner (see JackDevice and JackDeviceType). One thread for
// the whole process also keeps libjack's own locks out of each other's way: no two of our
// calls into it ever run at once. The only other threads in libjack are its own (the
// real-time process callback and the notifications), which it calls us from.
//
// A job that waits on a server that does not answer holds the jobs after it until it
// returns; `busyForMs` says how long that has been, so the interface can say what it waits
// for. The thread is never joined: a call into a server that never answers may never
// return, and the program must still end. `waitUntilIdle` lets the program's end give the
// clients a moment to close cleanly, bounded.
//
// Any thread may add jobs; the lock only guards the queue and is never held while a job runs.

#include <functional>

namespace tessel::jack
{
namespace thread
{
    // Runs the job on the JACK thread after every job given before it.
    void post (std::function<void()> job);

    // How long the job that runs now has been running, in ms (0 when the thread is idle).
    int busyForMs();

    // Waits until every job given so far has run, at most `timeoutMs`; false when some
    // still had not. For the program's end and for tests; never on a message thread that
    // must stay responsive.
    bool waitUntilIdle (int timeoutMs);
}
}
