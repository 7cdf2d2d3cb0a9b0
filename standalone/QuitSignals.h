#pragma once

// Turns the signals that end a terminal program (Ctrl-C, a closed terminal, a plain `kill`)
// into the program's orderly quit: the handler only writes a byte to a pipe, which is
// async-signal-safe; the message loop watches the pipe's other end and runs the given quit
// on the message thread, so the settings are written as when the window's close button is
// pressed. Should the message thread not get round to it (it is stuck), the third signal
// ends the program the default way.
//
// A guard thread keeps a quit within bounds where the message thread cannot answer:
// - While the start holds the message thread (between startBegins and startFinished: the
//   processor, the library and the editor being built), nothing the musician could lose
//   exists yet, and the files on disk are whole (every file is written through a
//   temporary sibling renamed over it). A quit signal then ends the program at once,
//   writing nothing, with the terminal's line saying so.
// - Once the quit has written everything it must (settingsWritten), the rest of the
//   shutdown (closing windows, the processor, the devices, a sound server's client) may
//   take at most teardownPatienceMs; the program then ends without waiting further.
// The guard only reads atomics and ends the process with _exit; the signal handler wakes
// it through a semaphore, which is async-signal-safe too.
//
// One instance at a time; the destructor puts the previous handlers back.

#include <atomic>
#include <functional>
#include <thread>

namespace tessel
{
class QuitSignals
{
public:
    // What may remain of a shutdown once the settings are written.
    static constexpr int teardownPatienceMs = 1000;

    explicit QuitSignals (std::function<void()> quitOnMessageThread);
    ~QuitSignals();

    // Whether the handlers are in place (the pipe could be opened).
    bool isActive() const noexcept { return active; }

    // The last quit signal that arrived (0: none), for the line that says why the program ends.
    static int lastSignal() noexcept;

    // The start holds the message thread from startBegins to startFinished; a quit signal
    // in between (or one that came before startBegins and was not answered) ends the
    // program at once.
    void startBegins();
    void startFinished();

    // The quit has written what it must: the rest of the shutdown is bounded from now.
    void settingsWritten();

    QuitSignals (const QuitSignals&) = delete;
    QuitSignals& operator= (const QuitSignals&) = delete;

private:
    enum class Phase { running, starting, ending };

    void drain();
    void guard();

    std::function<void()> quit;
    bool active = false;
    std::atomic<Phase> phase { Phase::running };
    std::atomic<bool> stopping { false };
    std::thread guardThread;
};
}
